// The recommendation feed as the last section of a host's collection view:
// it pages through the popular goods (the code of the last item held is the
// cursor; the code list of the first page goes back with every later one),
// lays them out two to a row with equal heights, and answers the host's
// data-source and layout questions about that section.
//
// Loads are serialised: while a page is on its way the footer cannot ask
// for another, and a restart makes the answer of an earlier load stale (it
// is dropped). A failed page (or one of the wrong shape) shows nothing: the
// list stays as it was and the footer goes to no-more-data until the host
// starts over with refreshCommodityList. A page whose items give no new cursor ends the
// paging, so a reply without item codes can never load the same page again
// and again.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QVCommodity/QVCommodityModels.h"
#include "QVCommodity/QVStaticCollectionViewCellData.h"
#include "QVRefreshView/QVRefreshView.h"
#include "UIKit/UICollectionView.h"

class QVCommodityListDataManager : public std::enable_shared_from_this<QVCommodityListDataManager> {
public:
    static std::shared_ptr<QVCommodityListDataManager> initWithCollectionView(
        const std::shared_ptr<UICollectionView>& collectionView);

    void refreshCommodityList();
    void loadCartRecommendData();
    void loadMoreViewRefreshEnabled(bool enabled);

    long numberOfRowForCommodityItems() const { return static_cast<long>(cellDatas_.size()); }
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                              const NSIndexPath& indexPath);
    std::shared_ptr<UICollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        UICollectionView* collectionView, const std::string& kind, const NSIndexPath& indexPath);
    CGSize sizeForItemAtIndex(long row) const;
    CGFloat minimumInteritemSpacingForSection() const { return 0; }
    CGFloat minimumLineSpacingForSection() const { return 0; }
    UIEdgeInsets insetForSection() const { return UIEdgeInsetsMake(0, 0, 0, 0); }
    CGSize referenceSizeForHeaderInSection() const;

    const std::vector<QVCommodityItemModelPtr>& itemList() const { return itemList_; }
    const std::vector<QVStaticCollectionViewCellData>& cellDatas() const { return cellDatas_; }
    const std::vector<std::string>& allItemCodeList() const { return allItemCodeList_; }
    const std::optional<std::string>& lastItemCode() const { return lastItemCode_; }
    const QVCommodityQueryListModelPtr& model() const { return model_; }
    bool isLoading() const { return loading_; }
    bool hasMorePages() const { return hasMore_; }
    const std::shared_ptr<QVRefreshFooterView>& footer() const { return footer_; }

private:
    // A failed or malformed load answers no model.
    void handleReply(uint64_t generation, const QVCommodityQueryListModelPtr& model);
    void rebuildRows();

    std::shared_ptr<UICollectionView> collectionView_;
    std::shared_ptr<QVRefreshFooterView> footer_;
    std::vector<QVCommodityItemModelPtr> itemList_;
    std::vector<QVStaticCollectionViewCellData> cellDatas_;
    std::vector<std::string> allItemCodeList_;
    std::optional<std::string> lastItemCode_;
    QVCommodityQueryListModelPtr model_;
    uint64_t generation_ = 0;
    bool loading_ = false;
    bool hasMore_ = false;
};
