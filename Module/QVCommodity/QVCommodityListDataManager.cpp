/*
 * Pages through the goods and turns them into cell data for a collection view. A load sends the
 * held cursor and code list; while the manager lives, its answer, good or bad, ends in
 * handleReply, which appends the items, moves the cursor, rebuilds the rows and reloads the view.
 * The cell and size methods read cellDatas_ and not itemList_, so new items count only once
 * rebuildRows has run. The generation counter ties an answer to the list it was asked for.
 */
#include "QVCommodity/QVCommodityListDataManager.h"

#include <algorithm>

#include "Kits/Bugly/Bugly.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "QVCommodity/QVCommodityCell.h"
#include "QVCommodity/QVCommodityQueryRequest.h"
#include "QVCommodity/QVCommodityReusableView.h"
#include "QVNetworking/QVRequestError.h"
#include "UIKit/UIScreen.h"

namespace {
constexpr const char* kPlainCell = "UICollectionViewCell";
constexpr const char* kPlainView = "UICollectionReusableView";
constexpr const char* kHeaderKind = "UICollectionElementKindSectionHeader";
CGFloat feedScreenWidth() { return UIScreen::mainScreen()->bounds().size.width; }
}  // namespace

std::shared_ptr<QVCommodityListDataManager> QVCommodityListDataManager::initWithCollectionView(
    const std::shared_ptr<UICollectionView>& collectionView) {
    auto manager = std::make_shared<QVCommodityListDataManager>();
    manager->collectionView_ = collectionView;
    collectionView->registerClassForCellWithReuseIdentifier(QVCommodityCell::class_(), "QVCommodityCell");
    collectionView->registerClassForSupplementaryViewOfKindWithReuseIdentifier(
        QVCommodityReusableView::class_(), kHeaderKind, "QVCommodityReusableView");
    collectionView->registerClassForCellWithReuseIdentifier(UICollectionViewCell::class_(), kPlainCell);
    collectionView->registerClassForSupplementaryViewOfKindWithReuseIdentifier(UICollectionReusableView::class_(),
                                                                              kHeaderKind, kPlainView);
    // The manager owns the footer and the footer owns this block, so a strong pointer here would
    // form a cycle and neither would be freed.
    std::weak_ptr<QVCommodityListDataManager> weak = manager;
    manager->footer_ = QVRefreshFooterView::footerWithRefreshingBlock([weak] {
        if (auto self = weak.lock()) self->loadCartRecommendData();
    });
    // The footer shows only its spinner: a blank title in every state but loading.
    setStyleCode(manager->footer_->stateLabel(), "14_gray2_regular");
    manager->footer_->setLabelLeftInset(14);
    for (QVRefreshState state : {QVRefreshStateIdle, QVRefreshStatePulling, QVRefreshStateNoMoreData})
        manager->footer_->setTitleForState(" ", state);
    manager->footer_->setTitleForState("加载更多...", QVRefreshStateRefreshing);
    manager->footer_->attachToScrollView(collectionView);
    // Paging starts switched off: the footer has nothing to continue until an answer with hasMore
    // turns it on.
    manager->loadMoreViewRefreshEnabled(false);
    return manager;
}

void QVCommodityListDataManager::loadMoreViewRefreshEnabled(bool enabled) {
    if (!footer_) return;
    if (enabled) footer_->resetNoMoreData();
    else footer_->endRefreshingWithNoMoreData();
}

void QVCommodityListDataManager::refreshCommodityList() {
    itemList_.clear();
    cellDatas_.clear();
    allItemCodeList_.clear();
    lastItemCode_.reset();
    ++generation_;  // an answer still on its way belongs to the old list
    // Must be cleared before the call below, which returns at once while a load is marked as
    // running; otherwise a restart during a load would fetch nothing.
    loading_ = false;
    loadCartRecommendData();
}

void QVCommodityListDataManager::loadCartRecommendData() {
    if (loading_) return;
    // Set before the request starts, so that even an answer delivered at once finds the flag set
    // and clears it.
    loading_ = true;
    auto request = std::make_shared<QVCommodityQueryRequest>();
    if (!allItemCodeList_.empty()) request->allItemCodeList = allItemCodeList_;
    request->lastItemCode = lastItemCode_;
    // Captured by value: the handlers compare the number at the time of asking with the one
    // current when the answer comes.
    const uint64_t generation = generation_;
    std::weak_ptr<QVCommodityListDataManager> weak = weak_from_this();
    request->startWithSuccess(
        [weak, generation](const auto&, const auto&, const std::any& data) {
            auto self = weak.lock();
            if (!self) return;
            auto model = QVDataObject<QVCommodityQueryListModel>(data);
            // Only a failure of the current list is reported; a bad answer to an abandoned load
            // passes silently.
            if (!model && generation == self->generation_)
                Bugly::reportError(NSError::errorWithDomain(
                    "错误信息：data error \n url =" + kQVCommodityQueryPath, 200));
            self->handleReply(generation, model);
        },
        [weak, generation](const auto&, const NSErrorPtr& error) {
            auto self = weak.lock();
            if (!self) return;
            if (generation == self->generation_ && error)
                Bugly::reportError(NSError::errorWithDomain(
                    "requestPath=" + kQVCommodityQueryPath + "; error.domain=" + error->domain, error->code,
                    error->userInfo));
            self->handleReply(generation, nullptr);
        });
}

void QVCommodityListDataManager::handleReply(uint64_t generation, const QVCommodityQueryListModelPtr& model) {
    // This test has to come before loading_ is cleared. If load 1 is running and a restart starts
    // load 2, the late answer to load 1 would otherwise mark load 2 as finished and let a third
    // request start beside it.
    if (generation != generation_) return;  // a restart came after this load
    loading_ = false;
    model_ = model;
    // A load begun by a restart does not come from the footer, so the footer may not be spinning
    // here.
    if (footer_ && footer_->isRefreshing()) footer_->endRefreshing();
    // A failed page shows nothing: the list stays as it was and the paging
    // ends until the host starts over.
    hasMore_ = model && model->hasMore;
    loadMoreViewRefreshEnabled(hasMore_);
    if (!model) return;
    // A page without codes leaves the held list in place, so it still goes out with the next
    // request; a non-empty one replaces it.
    if (!model->allItemCodeList.empty()) allItemCodeList_ = model->allItemCodeList;
    if (!model->itemList) return;
    // A copy, taken before the cursor moves. An empty item list, or a last item without a code,
    // leaves the cursor equal to it, which ends the paging below.
    const auto previousCursor = lastItemCode_;
    for (const auto& item : *model->itemList) itemList_.push_back(item);
    if (!itemList_.empty()) {
        if (!itemList_.back()->itemCode.empty()) lastItemCode_ = itemList_.back()->itemCode;
        rebuildRows();
    }
    if (hasMore_ && lastItemCode_ == previousCursor) {
        // No new cursor: asking again would bring the same page.
        hasMore_ = false;
        loadMoreViewRefreshEnabled(false);
    }
    if (collectionView_) collectionView_->reloadData();
}

void QVCommodityListDataManager::rebuildRows() {
    // Built anew from the whole list, because a new page can change the old last row: with 3 items
    // the third stands alone, and when 2 more arrive it is paired with the fourth.
    cellDatas_.clear();
    // Half the screen each; with the section's zero insets and spacing, two cells fill a row
    // exactly, as 187.5 twice on a width of 375.
    const CGFloat width = feedScreenWidth() / 2;
    for (size_t i = 0; i < itemList_.size(); i += 2) {
        const auto& first = itemList_[i];
        const QVCommodityItemModelPtr second = i + 1 < itemList_.size() ? itemList_[i + 1] : nullptr;
        // Both cells of a row take the taller height. A lone last item is measured against an
        // empty model, since there is no second one to pass.
        const CGFloat height =
            std::max(QVCommodityCell::cellHeightWithModel(first),
                     QVCommodityCell::cellHeightWithModel(second ? second : std::make_shared<QVCommodityItemModel>()));
        // Overwrites whatever the reply held for isLeft, through the pointer shared with
        // itemList_.
        first->isLeft = true;
        QVStaticCollectionViewCellData data;
        data.cellClass = QVCommodityCell::class_();
        data.cellIdentifier = "QVCommodityCell";
        data.cellSize = CGSizeMake(width, height);
        data.model = first;
        cellDatas_.push_back(data);
        if (second) {
            second->isLeft = false;
            data.model = second;
            cellDatas_.push_back(data);
        }
    }
}

std::shared_ptr<UICollectionViewCell> QVCommodityListDataManager::collectionViewCellForItemAtIndexPath(
    UICollectionView* collectionView, const NSIndexPath& indexPath) {
    const long row = indexPath.item();
    // The range tests come first, so cellDatas_ is not indexed with a row it lacks.
    if (row >= 0 && row < static_cast<long>(cellDatas_.size()) && cellDatas_[row].cellClass == QVCommodityCell::class_()) {
        auto cell = std::dynamic_pointer_cast<QVCommodityCell>(
            collectionView->dequeueReusableCellWithReuseIdentifier("QVCommodityCell", indexPath));
        if (cell) {
            cell->setModel(cellDatas_[row].model);
            return cell;
        }
    }
    // A row out of range still gets a cell, the plain one registered at creation.
    return collectionView->dequeueReusableCellWithReuseIdentifier(kPlainCell, indexPath);
}

std::shared_ptr<UICollectionReusableView> QVCommodityListDataManager::collectionViewViewForSupplementaryElementOfKindAtIndexPath(
    UICollectionView* collectionView, const std::string&, const NSIndexPath& indexPath) {
    // The requested kind is ignored, as only the header kind is registered.
    auto view = collectionView->dequeueReusableSupplementaryViewOfKind(kHeaderKind, "QVCommodityReusableView", indexPath);
    return view;
}

CGSize QVCommodityListDataManager::sizeForItemAtIndex(long row) const {
    if (row < 0 || row >= static_cast<long>(cellDatas_.size())) return CGSizeMake(0, 0);
    return cellDatas_[row].cellSize;
}

// An empty feed keeps its header at a height of 0.01, where clipping hides the title; the first
// rows raise it to 54.
CGSize QVCommodityListDataManager::referenceSizeForHeaderInSection() const {
    return CGSizeMake(feedScreenWidth(), cellDatas_.empty() ? 0.01 : 54);
}
