// The mine tab's third and fourth rows, two white cards of the same build (a
// medium title at the top left, a collection view under it):
//
// QVMineUserCoinCell, "我的小岫运" (116 points): the coin balance (with an
// arrow; a tap opens the coin detail page) and the stamina value side by
// side, and at the title's right the link "获取更多小岫运", which switches to
// the game tab.
//
// QVMineServiceCell, "我的服务": the server's service entries four to a
// line (46-point lines, 15 apart, each entry a quarter of the card wide); a
// tap opens the entry's processedJumpUrl. Services record no events.
#pragma once

#include <memory>

#include "QVMine/Classes/Cells/QVMineCell.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UICollectionViewDelegateFlowLayout.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

class QVMineUserCoinItemCell : public UICollectionViewCell {
    OBJC_CLASS(QVMineUserCoinItemCell, UICollectionViewCell)
public:
    static CGFloat cellHeight() { return 36; }
    void layoutSubviews() override;
    const std::shared_ptr<QVMineUserCoinItemCellModel>& viewModel() const { return viewModel_; }
    void setViewModel(const std::shared_ptr<QVMineUserCoinItemCellModel>& model);
    // The figure's tap: opens its jumpUrl when it has one.
    void tapContentAreaAction();

    const std::shared_ptr<UIView>& bgView();
    const std::shared_ptr<UIImageView>& iconImageView();
    const std::shared_ptr<UILabel>& titleLabel();
    const std::shared_ptr<UILabel>& contentLabel();
    const std::shared_ptr<UIImageView>& rightArrowImageView();

private:
    std::shared_ptr<QVMineUserCoinItemCellModel> viewModel_;
    std::shared_ptr<UIView> bgView_;
    std::shared_ptr<UIImageView> iconImageView_, rightArrowImageView_;
    std::shared_ptr<UILabel> titleLabel_, contentLabel_;
};

class QVMineServiceItemCell : public UICollectionViewCell {
    OBJC_CLASS(QVMineServiceItemCell, UICollectionViewCell)
public:
    const std::shared_ptr<QVMineServiceItemCellModel>& viewModel() const { return viewModel_; }
    void setViewModel(const std::shared_ptr<QVMineServiceItemCellModel>& model);
    const std::shared_ptr<UIImageView>& iconImageView();
    const std::shared_ptr<UILabel>& titleLabel();

private:
    std::shared_ptr<QVMineServiceItemCellModel> viewModel_;
    std::shared_ptr<UIImageView> iconImageView_;
    std::shared_ptr<UILabel> titleLabel_;
};

// What both cards share: the clear row, the white card, its title and the
// collection view under the title.
class QVMineCardCell : public QVMineCell, public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
    OBJC_CLASS(QVMineCardCell, QVMineCell)
public:
    // Card top inset, title top, title height, gap to the collection, bottom gap.
    static constexpr CGFloat kChrome = 13 + 12 + 18 + 22 + 15;

    QVMineCardCell(UITableViewCellStyle style, std::string reuseIdentifier);
    // Items are sized from the card's width: once the card has its final
    // size (after a binding that changed the grid's height too), they are
    // laid out again.
    void layoutSubviews() override;
    const std::shared_ptr<UIView>& bgView();
    const std::shared_ptr<UILabel>& titleLabel();
    const std::shared_ptr<UICollectionView>& collectionView();

protected:
    virtual CGFloat lineSpacing() const = 0;
    virtual CGFloat initialCollectionHeight() const = 0;
    virtual void registerItemCell(UICollectionView& collectionView) = 0;

    std::shared_ptr<UIView> bgView_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UICollectionView> collectionView_;
    CGSize laidOutSize_{};
};

class QVMineUserCoinCell : public QVMineCardCell {
    OBJC_CLASS(QVMineUserCoinCell, QVMineCardCell)
public:
    static constexpr CGFloat kHeight = kChrome + 36;

    QVMineUserCoinCell() : QVMineUserCoinCell(UITableViewCellStyle::Default, "QVMineUserCoinCell") {}
    QVMineUserCoinCell(UITableViewCellStyle style, std::string reuseIdentifier)
        : QVMineCardCell(style, std::move(reuseIdentifier)) {}

    void setViewModel(const QVMineCellModelPtr& model) override;
    std::shared_ptr<QVMineUserCoinCellModel> coinModel() const;
    // The link's tap: the game tab.
    void tapRightAreaAction();

    const std::shared_ptr<UIView>& rightAreaBgView();
    const std::shared_ptr<UILabel>& subtitleLabel();
    const std::shared_ptr<UIImageView>& rightArrowImageView();

    long collectionViewNumberOfItemsInSection(UICollectionView*, long) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                              const NSIndexPath& indexPath) override;
    CGSize collectionViewLayoutSizeForItemAtIndexPath(UICollectionView*, UICollectionViewLayout*,
                                                      const NSIndexPath& indexPath) override;
    void collectionViewDidSelectItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) override;

protected:
    CGFloat lineSpacing() const override { return 0; }
    CGFloat initialCollectionHeight() const override { return QVMineUserCoinItemCell::cellHeight(); }
    void registerItemCell(UICollectionView& collectionView) override;

private:
    std::shared_ptr<UIView> rightAreaBgView_;
    std::shared_ptr<UILabel> subtitleLabel_;
    std::shared_ptr<UIImageView> rightArrowImageView_;
};

class QVMineServiceCell : public QVMineCardCell {
    OBJC_CLASS(QVMineServiceCell, QVMineCardCell)
public:
    QVMineServiceCell() : QVMineServiceCell(UITableViewCellStyle::Default, "QVMineServiceCell") {}
    QVMineServiceCell(UITableViewCellStyle style, std::string reuseIdentifier)
        : QVMineCardCell(style, std::move(reuseIdentifier)) {}
    static CGFloat heightFor(const QVMineServiceCellModel* model) {
        return kChrome + (model ? model->collectionViewHeight : 0);
    }

    void setViewModel(const QVMineCellModelPtr& model) override;
    std::shared_ptr<QVMineServiceCellModel> serviceModel() const;

    long collectionViewNumberOfItemsInSection(UICollectionView*, long) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                              const NSIndexPath& indexPath) override;
    CGSize collectionViewLayoutSizeForItemAtIndexPath(UICollectionView*, UICollectionViewLayout*,
                                                      const NSIndexPath& indexPath) override;
    void collectionViewDidSelectItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) override;

protected:
    CGFloat lineSpacing() const override { return QVMineServiceCellModel::kLineSpacing; }
    CGFloat initialCollectionHeight() const override { return 0; }
    void registerItemCell(UICollectionView& collectionView) override;
};
