// The reserve screen's content: the shop, item, reserving member and rules
// cards above the confirm bar, which is live ("确定申购") exactly when the
// screen has an item and reads "不可申购" otherwise.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "QVReservation/Common/QVCollectionCellData.h"
#include "QVReservation/Common/QVItemModel.h"
#include "QVReservation/Detail/QVReservationDetailCells.h"
#include "QVReservation/Common/QVReservationShopInfo.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewDataSource.h"
#include "UIKit/UICollectionViewDelegateFlowLayout.h"

struct QVReserveViewModel {
    std::shared_ptr<QVReservationShopInfo> shopInfoModel;
    std::shared_ptr<QVItemModel> itemModel;
};

// The session's rules: the hollow dot and title, the rule text and the
// rules' logo (the built-in one until the cached logo's picture is in), the
// special session's kind when the flag is set.
class QVReservePolicyCell : public UICollectionViewCell {
    OBJC_CLASS(QVReservePolicyCell, UICollectionViewCell)
public:
    QVReservePolicyCell();
    static CGSize cellSize(bool special);
    static CGFloat cellWidth();
    static std::string title(bool special);
    void updateCellWithIsSpecial(bool special);
    const std::shared_ptr<UIView>& titleHoleView() const { return titleHoleView_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& contentLabel() const { return contentLabel_; }
    const std::shared_ptr<UIImageView>& xiaoxiuImageView() const { return xiaoxiuImageView_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<UIView> titleHoleView_;
    std::shared_ptr<UILabel> titleLabel_, contentLabel_;
    std::shared_ptr<UIImageView> xiaoxiuImageView_;
};

class QVReserveConfirmView : public UIView {
    OBJC_CLASS(QVReserveConfirmView, UIView)
public:
    QVReserveConfirmView();
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    const std::shared_ptr<UILabel>& confirmLabel() const { return confirmLabel_; }
    void layoutSubviews() override;

private:
    bool enabled_ = true;
    std::shared_ptr<UILabel> confirmLabel_;
};

class QVReserveView : public UIView, public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
    OBJC_CLASS(QVReserveView, UIView)
public:
    static std::shared_ptr<QVReserveView> create(CGRect frame);
    QVReserveView() = default;
    // Writes "dealloced." at the debug level.
    ~QVReserveView() override;

    void setIsSpecial(int special) { isSpecial_ = special; }
    void updateWithModel(const QVReserveViewModel& model);
    // Taps on the live confirm bar.
    void subscribeConfirmTap(std::function<void()> block) { confirmTapped_ = std::move(block); }

    const std::shared_ptr<QVReserveConfirmView>& confirmView() const { return confirmView_; }
    const std::shared_ptr<UICollectionView>& collectionView() const { return collectionView_; }
    const std::vector<std::shared_ptr<QVCollectionCellData>>& cellDatas() const { return cellDatas_; }

    long collectionViewNumberOfItemsInSection(UICollectionView* collectionView, long section) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                               const NSIndexPath& indexPath) override;
    CGSize collectionViewLayoutSizeForItemAtIndexPath(UICollectionView* collectionView, UICollectionViewLayout* layout,
                                                      const NSIndexPath& indexPath) override;

private:
    void setUp(CGRect frame);

    int isSpecial_ = 0;
    std::shared_ptr<UIView> bgView_;
    std::shared_ptr<UICollectionView> collectionView_;
    std::shared_ptr<QVReserveConfirmView> confirmView_;
    std::vector<std::shared_ptr<QVCollectionCellData>> cellDatas_;
    std::function<void()> confirmTapped_;
};
