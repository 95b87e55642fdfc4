// A debug screen that hosts the recommendation feed alone: "刷新" on the
// navigation bar restarts it. It is routed at "zuderezado://testCommodity"
// only in builds made with KV_DEBUG_SCREENS (off by default), so a shipped
// app has no such address.
#pragma once

#include <memory>
#include <string>

#include "JQUI/Base/JQBaseController.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVCommodity/QVCommodityListDataManager.h"
#include "UIKit/UICollectionViewDelegateFlowLayout.h"

// Acts as both data source and flow-layout delegate of the one collection view it owns. It keeps
// no feed state itself: items, sizes and paging live in the data manager.
class QVCommodityController : public JQBaseController,
                              public LWRouteTargetProtocol,
                              public UICollectionViewDataSource,
                              public UICollectionViewDelegateFlowLayout {
    OBJC_CLASS(QVCommodityController, JQBaseController)
public:
    // urlPath and configureRouter both read this constant, so the reported address and the
    // configured route cannot drift apart.
    static constexpr const char* kURLPath = "zuderezado://testCommodity";
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    // Route parameters are dropped; the screen takes no input.
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) override {}

    void viewDidLoad() override;
    void refreshCommodityList();
    // Both getters create their object on the first call. dataManager() calls collectionView() and
    // not the other way round, so either may be asked for first.
    const std::shared_ptr<UICollectionView>& collectionView();
    const std::shared_ptr<QVCommodityListDataManager>& dataManager();
    // Null until viewDidLoad has created the button.
    const std::shared_ptr<UIButton>& refreshButton() const { return refreshButton_; }

    // None of these callbacks looks at the section: cells and sizes are found by the item index
    // alone, so the screen relies on the feed being the only section.
    long collectionViewNumberOfItemsInSection(UICollectionView*, long) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                              const NSIndexPath& indexPath) override;
    std::shared_ptr<UICollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        UICollectionView* collectionView, const std::string& kind, const NSIndexPath& indexPath) override;
    CGSize collectionViewLayoutSizeForItemAtIndexPath(UICollectionView*, UICollectionViewLayout*,
                                                      const NSIndexPath& indexPath) override;
    UIEdgeInsets collectionViewLayoutInsetForSectionAtIndex(UICollectionView*, UICollectionViewLayout*, long) override;
    CGFloat collectionViewLayoutMinimumLineSpacingForSectionAtIndex(UICollectionView*, UICollectionViewLayout*, long) override;
    CGFloat collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(UICollectionView*, UICollectionViewLayout*,
                                                                         long) override;
    CGSize collectionViewLayoutReferenceSizeForHeaderInSection(UICollectionView*, UICollectionViewLayout*, long) override;

private:
    std::shared_ptr<UICollectionView> collectionView_;
    // Shares ownership of collectionView_, which it keeps in order to reload it after a page
    // arrives.
    std::shared_ptr<QVCommodityListDataManager> dataManager_;
    std::shared_ptr<UIButton> refreshButton_;
};
