// Table view cells: a content view for the row's own views, the standard
// labels and image of the platform's cell styles, an accessory, selection
// backgrounds and the separator under the row.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class UITableView;

enum class UITableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class UITableViewCellAccessoryType { None = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2, Checkmark = 3, DetailButton = 4 };
enum class UITableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };

class UITableViewCell : public UIView {
    OBJC_CLASS(UITableViewCell, UIView)
public:
    UITableViewCell();
    UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);
    explicit UITableViewCell(CGRect frame);
    ~UITableViewCell() override;

    UITableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void kvSetReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
    // Called before the table hands the cell out again; reset state here.
    virtual void prepareForReuse() {}

    // Subviews of custom cells go into the content view; it fills the cell
    // except the accessory.
    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    // The standard parts, made (and added to the content view) when first
    // asked for. detailTextLabel is nullptr in the Default style.
    const std::shared_ptr<UILabel>& textLabel();
    const std::shared_ptr<UILabel>& detailTextLabel();
    const std::shared_ptr<UIImageView>& imageView();

    UITableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    // A view of the caller's own in place of the standard accessory.
    std::shared_ptr<UIView> accessoryView() const { return accessoryView_; }
    void setAccessoryView(const std::shared_ptr<UIView>& view);
    UITableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(UITableViewCellSelectionStyle style) { selectionStyle_ = style; }
    // Behind the content; the selected background shows (over it) only
    // while the cell is highlighted or selected.
    std::shared_ptr<UIView> backgroundView() const { return backgroundView_; }
    void setBackgroundView(const std::shared_ptr<UIView>& view);
    std::shared_ptr<UIView> selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(const std::shared_ptr<UIView>& view);
    // Insets of the separator under the cell (left and right count); the
    // table's until the cell is given its own.
    UIEdgeInsets separatorInset() const { return ownSeparatorInset_.value_or(tableSeparatorInset_); }
    void setSeparatorInset(UIEdgeInsets insets);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { setSelected(selected, false); }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
    virtual void setHighlighted(bool highlighted, bool animated);

    // The height the cell's content needs at `targetSize.width` (the
    // self-sizing row height): the least height at which, laid out by its
    // constraints, no view of the content view is lower than its required
    // fixed height or its intrinsic height and none reaches past the
    // bottom; 44 for an empty content view or content that never fits.
    virtual CGSize systemLayoutSizeFittingSize(CGSize targetSize);

    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    // The table the cell is shown in (nullptr in the reuse pool).
    UITableView* kvTableView() const;
    // The hairline under the cell (an ordinary subview, drawn by the renderer).
    const std::shared_ptr<UIView>& kvSeparatorView() const { return separatorView_; }
    void kvSetSeparator(bool shown, std::optional<UIColor> color, UIEdgeInsets tableInset);

private:
    void setUpCell();
    void updateSelectionBackground();

    UITableViewCellStyle style_ = UITableViewCellStyle::Default;
    std::string reuseIdentifier_;
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UILabel> textLabel_;
    std::shared_ptr<UILabel> detailTextLabel_;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UIView> accessoryView_;
    std::shared_ptr<UIView> standardAccessory_;
    std::shared_ptr<UIView> backgroundView_;
    std::shared_ptr<UIView> selectedBackgroundView_;
    std::shared_ptr<UIView> separatorView_;
    UITableViewCellAccessoryType accessoryType_ = UITableViewCellAccessoryType::None;
    UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyle::Default;
    std::optional<UIEdgeInsets> ownSeparatorInset_;
    UIEdgeInsets tableSeparatorInset_{0, 15, 0, 0};
    bool separatorShown_ = false;
    bool selected_ = false;
    bool highlighted_ = false;
    bool touchInside_ = false;
};
