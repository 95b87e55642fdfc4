// The mine tab's order row (127 points): a white card with rounded top
// corners titled "我的订单" over one line of order shortcuts, each an icon
// with a label and a red count badge. The items share the row 178 : 216,
// the all-orders entry (type -1) the wider one, set off by a thin line at its
// left. A tap records "click_mine_myorder" and opens the entry's
// processedJumpUrl; each entry of a new row model records
// "show_mine_myorder" once when it is shown.
#pragma once

#include <memory>

#include "QVMine/Classes/Cells/QVMineCell.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UICollectionViewDelegateFlowLayout.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

class QVMineOrderItemCell : public UICollectionViewCell {
    OBJC_CLASS(QVMineOrderItemCell, UICollectionViewCell)
public:
    static constexpr CGFloat kBadgeHeight = 14;
    QVMineOrderItemCell();
    static CGFloat cellHeight() { return 50; }

    const std::shared_ptr<QVMineOrderItemCellModel>& viewModel() const { return viewModel_; }
    void setViewModel(const std::shared_ptr<QVMineOrderItemCellModel>& model);

    const std::shared_ptr<UIImageView>& iconImageView();
    const std::shared_ptr<UILabel>& titleLabel();
    const std::shared_ptr<UILabel>& countLabel();
    const std::shared_ptr<UIView>& verticalSeperatedLine();
    // A badge never reaches past its own item: a count too long for it is cut.
    void layoutSubviews() override;

private:
    void applyBadgeWidth();
    CGFloat badgeWidth_ = kBadgeHeight;
    std::shared_ptr<QVMineOrderItemCellModel> viewModel_;
    std::shared_ptr<UIImageView> iconImageView_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> countLabel_;
    std::shared_ptr<UIView> verticalSeperatedLine_;
};

class QVMineOrderCell : public QVMineCell, public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
    OBJC_CLASS(QVMineOrderCell, QVMineCell)
public:
    static constexpr CGFloat kHeight = 10 + 24 + 23 + 50 + 20;

    QVMineOrderCell() : QVMineOrderCell(UITableViewCellStyle::Default, "QVMineOrderCell") {}
    QVMineOrderCell(UITableViewCellStyle style, std::string reuseIdentifier);

    void setViewModel(const QVMineCellModelPtr& model) override;
    std::shared_ptr<QVMineOrderCellModel> orderModel() const;
    const std::shared_ptr<UILabel>& titleLabel();
    const std::shared_ptr<UICollectionView>& collectionView();

    void layoutSubviews() override;

    long collectionViewNumberOfItemsInSection(UICollectionView*, long) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                              const NSIndexPath& indexPath) override;
    CGSize collectionViewLayoutSizeForItemAtIndexPath(UICollectionView*, UICollectionViewLayout*,
                                                      const NSIndexPath& indexPath) override;
    void collectionViewDidSelectItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) override;

private:
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UICollectionView> collectionView_;
};
