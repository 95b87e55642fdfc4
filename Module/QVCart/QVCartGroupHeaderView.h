// The header of a store group: a white plane with rounded top corners, the
// group's check-all box, its title and an optional red notice of up to two
// lines. The box asks the screen to check or uncheck every line of the
// group (even when the group has none).
#pragma once

#include <memory>

#include "QVCart/QVCartCellDelegate.h"
#include "QVCart/QVCartModel.h"
#include "UIKit/UIButton.h"
#include "UIKit/UICollectionReusableView.h"
#include "UIKit/UILabel.h"

class QVCartGroupHeaderView : public UICollectionReusableView {
    OBJC_CLASS(QVCartGroupHeaderView, UICollectionReusableView)
public:
    QVCartGroupHeaderView();
    const QVCartGroupModelPtr& model() const { return model_; }
    void setModel(const QVCartGroupModelPtr& model);
    void setDelegate(const std::shared_ptr<QVCartCellDelegate>& delegate) { delegate_ = delegate; }
    void checkClicked();
    // Masks the plane's top corners with the radius, from its current bounds.
    void setupRoundCorner(CGFloat radius);

    const std::shared_ptr<UIView>& materView() const { return materView_; }
    const std::shared_ptr<UIButton>& check() const { return check_; }
    const std::shared_ptr<UILabel>& title() const { return title_; }
    const std::shared_ptr<UILabel>& detailLabel() const { return detailLabel_; }
    void layoutSubviews() override;

private:
    QVCartGroupModelPtr model_;
    std::weak_ptr<QVCartCellDelegate> delegate_;
    std::shared_ptr<UIView> materView_;
    std::shared_ptr<UIButton> check_;
    std::shared_ptr<UILabel> title_;
    std::shared_ptr<UILabel> detailLabel_;
};

// The header of the group of lines that can no longer be bought: its title
// and "全部删除", which asks "确定删除所有失效商品吗?" before asking the screen
// to delete every line of the group.
class QVCartInvalidatedHeaderView : public UICollectionReusableView {
    OBJC_CLASS(QVCartInvalidatedHeaderView, UICollectionReusableView)
public:
    QVCartInvalidatedHeaderView();
    const QVCartGroupModelPtr& model() const { return model_; }
    void setModel(const QVCartGroupModelPtr& model);
    void setDelegate(const std::shared_ptr<QVCartCellDelegate>& delegate) { delegate_ = delegate; }
    void deleteAllClicked();
    void setupRoundCorner(CGFloat radius);

    const std::shared_ptr<UIView>& materView() const { return materView_; }
    const std::shared_ptr<UILabel>& title() const { return title_; }
    const std::shared_ptr<UIButton>& deleteAll() const { return deleteAll_; }
    void layoutSubviews() override;

private:
    QVCartGroupModelPtr model_;
    std::weak_ptr<QVCartCellDelegate> delegate_;
    std::shared_ptr<UIView> materView_;
    std::shared_ptr<UILabel> title_;
    std::shared_ptr<UIButton> deleteAll_;
};
