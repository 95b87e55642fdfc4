// The mall tab ("zuderezado://mall"; the tab bar makes it by class name). Its
// own navigation area holds the pool bar and the cart badge; below it a
// paged container holds one page per pool: the category page, or the
// reservation list for pool "10".
//
// One load feeds the screen: the start pool's list names every pool (the
// bar) and carries the start pool's content, which the page of that pool
// takes over instead of loading again. The first load starts from pool "0"
// (a route's "itemPoolSourceKey" is stored when it arrives, after the view
// has loaded, and only a retry starts from it), and the segment of the
// start pool is the one selected. Every category page knows its own pool,
// so the content it shows and what its pull to refresh reloads are the
// pool of its segment.
//
// A failed load shows the error view (its button loads again; the toast
// "未检测到网络信号" when offline). Pages are made lazily, one more of
// preload window per page made, and stay cached.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Feedback/JQErrorView.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "LWUI/Page/LWPageControllerView.h"
#include "LWUI/Segments/LWHorizontalSegmentsView.h"
#include "OVStatistics/OVStatisticsVCProtocol.h"
#include "QVMall/Classes/CategoryMall/Controller/QVMallShopCartView.h"
#include "QVMall/Classes/Mall/QVMallViewModel.h"

class QVMallController : public JQBaseController,
                         public LWRouteTargetProtocol,
                         public LWSegmentsViewDatasource,
                         public LWSegmentsViewDelegate,
                         public LWPageControllerViewDataSource,
                         public LWPageControllerViewDelegate {
    OBJC_CLASS(QVMallController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://mall";
    static constexpr const char* kReservationPoolKey = "10";
    static constexpr const char* kPageChildControllerFirstTag = "kPageChildControllerFirstTag";

    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Answered (through the method table) so that appearing records no page view.
    void statisticsViewLaunch() {}
    // Answered (through the method table) for the statistics engine: the tab
    // is no page of its own (its identity keeps no scheme, so it never becomes
    // the current page); the identity of the page shown is answered instead,
    // so the tab's events count against that page.
    std::shared_ptr<OVSPageScheme> pageScheme();

    // A new load (the first one and the error view's button).
    void configData();

    const std::string& itemPoolSourceKey() const { return itemPoolSourceKey_; }
    const QVMallViewModelPtr& viewModel() const { return viewModel_; }
    const std::shared_ptr<QVMallShopCartView>& shopCartView() const { return shopCartView_; }
    const std::shared_ptr<UIView>& customNavigationView() const { return customNavigationView_; }
    const std::shared_ptr<LWHorizontalSegmentsView>& segmentsView() const { return segmentsView_; }
    const std::shared_ptr<LWPageControllerView>& pageControllerView() const { return pageControllerView_; }
    const std::shared_ptr<JQErrorView>& errorView() const { return errorView_; }
    size_t preloadCount() const { return preloadCount_; }
    size_t hasLoadCount() const { return hasLoadCount_; }

    CGFloat heightForNavigation() const;
    CGFloat widthForEverySegmentItem() const;

    // ------------------------------------------------ the pool bar
    size_t numberOfCellsInSegementsView(LWSegmentsView* segmentsView) override;
    std::shared_ptr<LWSegmentsCellView> segmentsViewCellForIndex(LWSegmentsView* segmentsView, size_t index) override;
    CGSize segmentsViewCellSizeForIndex(LWSegmentsView* segmentsView, size_t index) override;
    std::optional<CGRect> segmentsViewCellContentRectForIndex(LWSegmentsView* segmentsView, size_t index) override;
    bool segmentsViewShouldSelectedAtIndex(LWSegmentsView*, size_t) override { return true; }
    void segmentsViewDidSelectedAtIndex(LWSegmentsView* segmentsView, size_t index) override;

    // ------------------------------------------------ the pages
    size_t numberOfControllersInPageControllerView() override;
    std::shared_ptr<UIViewController> pageControllerViewViewControllerForIndex(LWPageControllerView* view,
                                                                               size_t index) override;
    std::optional<size_t> preloadControllerCountInPageControllerView(LWPageControllerView*) override {
        return preloadCount_;
    }
    std::optional<size_t> maxCachedControllerCountInpageControllerView(LWPageControllerView*) override {
        return numberOfControllersInPageControllerView();
    }
    void pageControllerViewDidScroll(LWPageControllerView* view) override;
    void pageControllerViewDidSelectedIndex(size_t index) override;
    bool shouleControllerRemoveFromCache(size_t) override { return true; }

private:
    void configInitialView();
    void configNormalView();
    void configErrorView();
    void makeSegmentsView();
    void makePageControllerView();
    void mall_didSelectControllerAtIndex(size_t index);
    void statisticsView(size_t index);
    void statisticsCustom();
    QVMallSegmentItemViewModelPtr itemAt(size_t index) const;
    std::shared_ptr<QVMallController> self();

    std::string itemPoolSourceKey_;
    QVMallViewModelPtr viewModel_;
    std::shared_ptr<QVMallShopCartView> shopCartView_;
    std::shared_ptr<UIView> customNavigationView_;
    std::shared_ptr<LWHorizontalSegmentsView> segmentsView_;
    std::shared_ptr<LWPageControllerView> pageControllerView_;
    std::shared_ptr<JQErrorView> errorView_;
    size_t preloadCount_ = 1;
    size_t hasLoadCount_ = 0;
    bool isBeginReservationSta_ = false;
};
