// The detail's card list: status, shop, reserving member, one card per item
// and, when the record has a share picture, the share card, in one vertical
// collection. Taps on the status card's button and on the share picture go
// to the two subscribers.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "QVReservation/Common/QVCollectionCellData.h"
#include "QVReservation/Detail/QVReservationDetailCells.h"
#include "QVReservation/Detail/QVReservationDetailModel.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewDataSource.h"
#include "UIKit/UICollectionViewDelegateFlowLayout.h"

// Acts as data source, layout delegate and tap delegate for its own cards, so the owner deals only
// with updateWithModel, countdownChanged and the two subscriptions.
class QVReservationDetailView : public UIView,
                                public UICollectionViewDataSource,
                                public UICollectionViewDelegateFlowLayout,
                                public QVReservationDetailInfoCellDelegate,
                                public QVReservationShareCellDelegate {
    OBJC_CLASS(QVReservationDetailView, UIView)
public:
    // Use this rather than the constructor: the collection is created in setUp, and the other
    // methods dereference it without a check.
    static std::shared_ptr<QVReservationDetailView> create(CGRect frame);
    QVReservationDetailView() = default;

    void updateWithModel(const std::shared_ptr<QVReservationDetailModel>& model);
    // Holds a single block, so a second call replaces the first. The view keeps the block for its
    // lifetime; an owner that holds the view should be captured weakly.
    void subscribeGoBtnTapped(std::function<void()> block) { goBtnTapped_ = std::move(block); }
    void subscribeShareImageTapped(std::function<void()> block) { shareImageTapped_ = std::move(block); }
    // The shown model's countdown changed.
    void countdownChanged();

    const std::vector<std::shared_ptr<QVCollectionCellData>>& cellDatas() const { return cellDatas_; }
    const std::shared_ptr<UICollectionView>& collectionView() const { return collectionView_; }
    // Null unless the status card is currently visible.
    std::shared_ptr<QVReservationDetailInfoCell> infoCell() const;

    void reservationDetailInfoCellGoBtnTapped(QVReservationDetailInfoCell& cell, UIButton& button) override;
    void shareImageTapped(QVReservationShareCell& cell) override;

    // The section number is ignored, as the cards form one section.
    long collectionViewNumberOfItemsInSection(UICollectionView* collectionView, long section) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                               const NSIndexPath& indexPath) override;
    CGSize collectionViewLayoutSizeForItemAtIndexPath(UICollectionView* collectionView, UICollectionViewLayout* layout,
                                                      const NSIndexPath& indexPath) override;
    void layoutSubviews() override;

private:
    void setUp(CGRect frame);
    // Replaces cellDatas_ from viewModel_; a reload has to follow so that the collection and the
    // list agree.
    void prepareCellDatas();

    std::shared_ptr<UICollectionView> collectionView_;
    // One entry per card, where the position in the vector is the item index in the collection.
    std::vector<std::shared_ptr<QVCollectionCellData>> cellDatas_;
    // Shared with the caller, not copied; null until the first update.
    std::shared_ptr<QVReservationDetailModel> viewModel_;
    // Either may be empty, in which case the tap is ignored.
    std::function<void()> goBtnTapped_, shareImageTapped_;
};
