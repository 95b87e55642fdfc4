/*
 * Turns one reservation record into a vertical list of cards. updateWithModel stores the record,
 * rebuilds a list of cell descriptions and reloads the collection, which then asks this view, as
 * its data source and layout delegate, for counts, cells and sizes. Each description names a cell
 * class, a size and, where needed, a closure that fills the cell when it is dequeued. Taps come
 * back from the cells through their delegates and are passed on to the subscribed blocks.
 */
#include "QVReservation/Detail/QVReservationDetailView.h"

#include "JQFoundation/JQLayout.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "UIKit/UICollectionViewFlowLayout.h"

OBJC_REGISTER(QVReservationDetailView);

// Setup is a separate step after construction because it hands out a shared pointer to the view
// itself, and no shared pointer owns the object until make_shared has returned.
std::shared_ptr<QVReservationDetailView> QVReservationDetailView::create(CGRect frame) {
    auto view = std::make_shared<QVReservationDetailView>();
    view->setUp(frame);
    return view;
}

void QVReservationDetailView::setUp(CGRect frame) {
    setFrame(frame);
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->setScrollDirection(UICollectionViewScrollDirection::Vertical);
    layout->setMinimumLineSpacing(12);
    layout->setMinimumInteritemSpacing(12);
    collectionView_ = std::make_shared<UICollectionView>(bounds(), layout);
    // The identifiers registered here must match the class names given in prepareCellDatas, since
    // those strings are used to dequeue the cells.
    collectionView_->registerClassForCellWithReuseIdentifier<QVReservationDetailInfoCell>("QVReservationDetailInfoCell");
    collectionView_->registerClassForCellWithReuseIdentifier<QVReserveShopInfoCell>("QVReserveShopInfoCell");
    collectionView_->registerClassForCellWithReuseIdentifier<QVReservationDetailItemCell>("QVReservationDetailItemCell");
    collectionView_->registerClassForCellWithReuseIdentifier<QVReserveUserInfoCell>("QVReserveUserInfoCell");
    collectionView_->registerClassForCellWithReuseIdentifier<QVReservationShareCell>("QVReservationShareCell");
    const UIColor clear = JQStylePaletteColor(&JQStyleConfiguration::clear);
    setBackgroundColor(clear);
    collectionView_->setBackgroundColor(clear);
    // The side insets of 15 add up to the 30 that the share card leaves off the screen width. At
    // the bottom, a safe area of 34 would give an inset of 46.
    collectionView_->setContentInset(UIEdgeInsetsMake(0, 15, JQSafeAreaBottomHeight() + 12, 15));
    collectionView_->setShowsVerticalScrollIndicator(false);
    collectionView_->setShowsHorizontalScrollIndicator(false);
    auto self = self_as<QVReservationDetailView>();
    collectionView_->setDataSource(self);
    collectionView_->setDelegate(self);
    addSubview(collectionView_);
}

void QVReservationDetailView::layoutSubviews() {
    UIView::layoutSubviews();
    collectionView_->setFrame(bounds());
}

void QVReservationDetailView::updateWithModel(const std::shared_ptr<QVReservationDetailModel>& model) {
    viewModel_ = model;
    prepareCellDatas();
    // The descriptions must be rebuilt before this reload, because the data source methods read
    // them. The layout call that follows applies the new content now instead of at the next layout
    // pass.
    collectionView_->reloadData();
    collectionView_->layoutIfNeeded();
}

// Builds the descriptions in display order. A record with two items and a share picture gives six:
// status, shop, member, two items, share. Without a record the list stays empty and no card is
// shown.
void QVReservationDetailView::prepareCellDatas() {
    cellDatas_.clear();
    if (!viewModel_) return;
    // The closures are stored in cellDatas_, which this view owns, so a strong pointer here would
    // form a cycle and keep the view alive forever.
    std::weak_ptr<QVReservationDetailView> weakSelf = self_as<QVReservationDetailView>();
    auto add = [this](std::string cls, CGSize size, id model, QVCollectionCellCustomizer customize) {
        auto data = std::make_shared<QVCollectionCellData>();
        data->cellClass = std::move(cls);
        data->cellSize = size;
        data->model = std::move(model);
        data->cellCustomSEL = std::move(customize);
        cellDatas_.push_back(data);
    };
    auto model = viewModel_;
    add("QVReservationDetailInfoCell", QVReservationDetailInfoCell::cellSize(), model,
        [weakSelf, model](const std::shared_ptr<UICollectionViewCell>& cell, const QVCollectionCellData&) {
            auto info = std::dynamic_pointer_cast<QVReservationDetailInfoCell>(cell);
            if (!info) return;
            info->setDelegate(weakSelf);
            info->updateWithModel(model);
        });
    auto shop = viewModel_->shopVO;
    // This sets the flag on the record's own shop object, not on a copy, so other holders of the
    // record see it too.
    if (shop) shop->supportOpenMap = true;
    // The shop card is added even when the record has no shop; its closure then passes null to the
    // cell.
    add("QVReserveShopInfoCell", QVReserveShopInfoCell::cellSize(), nullptr,
        [shop](const std::shared_ptr<UICollectionViewCell>& cell, const QVCollectionCellData&) {
            if (auto c = std::dynamic_pointer_cast<QVReserveShopInfoCell>(cell)) c->updateWithModel(shop);
        });
    // The member card gets no closure because it reads its data when it is made.
    add("QVReserveUserInfoCell", QVReserveUserInfoCell::cellSize(), nullptr, nullptr);
    for (const auto& item : viewModel_->itemVOList) {
        // The size without inventory goes together with the false passed as hasInventory below;
        // change both or neither.
        add("QVReservationDetailItemCell", QVReservationDetailItemCell::cellSizeWithoutInventory(), item,
            [item](const std::shared_ptr<UICollectionViewCell>& cell, const QVCollectionCellData&) {
                if (auto c = std::dynamic_pointer_cast<QVReservationDetailItemCell>(cell))
                    c->updateWithModel({item, false});
            });
    }
    // A missing and an empty picture address are treated alike: no share card.
    if (viewModel_->sharePic && !viewModel_->sharePic->empty()) {
        add("QVReservationShareCell", QVReservationShareCell::cellSize(), nullptr,
            [weakSelf](const std::shared_ptr<UICollectionViewCell>& cell, const QVCollectionCellData&) {
                if (auto c = std::dynamic_pointer_cast<QVReservationShareCell>(cell)) c->setDelegate(weakSelf);
            });
    }
}

// Searches only the visible cells, so the result is null while the status card is scrolled off
// screen or before it is first laid out.
std::shared_ptr<QVReservationDetailInfoCell> QVReservationDetailView::infoCell() const {
    for (const auto& cell : collectionView_->visibleCells())
        if (auto info = std::dynamic_pointer_cast<QVReservationDetailInfoCell>(cell)) return info;
    return nullptr;
}

// Nothing is lost when the status card is off screen: its closure hands it the model again the
// next time it is dequeued.
void QVReservationDetailView::countdownChanged() {
    if (auto info = infoCell()) info->countdownChanged();
}

void QVReservationDetailView::reservationDetailInfoCellGoBtnTapped(QVReservationDetailInfoCell&, UIButton&) {
    if (goBtnTapped_) goBtnTapped_();
}

void QVReservationDetailView::shareImageTapped(QVReservationShareCell&) {
    if (shareImageTapped_) shareImageTapped_();
}

long QVReservationDetailView::collectionViewNumberOfItemsInSection(UICollectionView*, long) {
    return static_cast<long>(cellDatas_.size());
}

std::shared_ptr<UICollectionViewCell> QVReservationDetailView::collectionViewCellForItemAtIndexPath(
    UICollectionView* collectionView, const NSIndexPath& indexPath) {
    // An index past the end throws here, whereas the size method below answers it with a zero
    // size.
    const auto& data = cellDatas_.at(static_cast<size_t>(indexPath.item()));
    auto cell = collectionView->dequeueReusableCellWithReuseIdentifier(data->cellClass, indexPath);
    // The closure runs on every dequeue, so a reused cell is given the data of its new position
    // before it is shown.
    if (data->cellCustomSEL) data->cellCustomSEL(cell, *data);
    return cell;
}

CGSize QVReservationDetailView::collectionViewLayoutSizeForItemAtIndexPath(UICollectionView*, UICollectionViewLayout*,
                                                                          const NSIndexPath& indexPath) {
    const size_t i = static_cast<size_t>(indexPath.item());
    return i < cellDatas_.size() ? cellDatas_[i]->cellSize : CGSizeMake(0, 0);
}
