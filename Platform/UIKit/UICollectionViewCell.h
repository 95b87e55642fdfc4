// Collection view cells: a content view for the item's own views and
// selection backgrounds.
#pragma once

#include <memory>

#include "UIKit/UICollectionReusableView.h"

class UICollectionView;

class UICollectionViewCell : public UICollectionReusableView {
    OBJC_CLASS(UICollectionViewCell, UICollectionReusableView)
public:
    UICollectionViewCell();
    explicit UICollectionViewCell(CGRect frame);
    ~UICollectionViewCell() override;

    // Subviews go here; it fills the cell.
    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    // Null until a background is set. It is returned by value, so the caller shares ownership of
    // the view.
    std::shared_ptr<UIView> backgroundView() const { return backgroundView_; }
    void setBackgroundView(const std::shared_ptr<UIView>& view);
    // Shown over the background while selected or highlighted.
    std::shared_ptr<UIView> selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(const std::shared_ptr<UIView>& view);

    bool isSelected() const { return selected_; }
    // Virtual so that a subclass can react to the state. isSelected() reads the private selected_,
    // so an override that doesn't call this version leaves the old answer in place.
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    // Kept apart from the selected state, so a cell can be both at once. An override has to call
    // this version for the same reason as with setSelected().
    virtual void setHighlighted(bool highlighted);

    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    // A raw pointer, so holding it does not keep the collection view alive.
    UICollectionView* kvCollectionView() const;

private:
    void setUpCell();
    void updateSelectionBackground();
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UIView> backgroundView_;
    std::shared_ptr<UIView> selectedBackgroundView_;
    bool selected_ = false;
    bool highlighted_ = false;
};
