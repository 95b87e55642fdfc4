/*
 * Runs the mall screen: a bar of pools above a pager with one page per pool. viewDidLoad() builds
 * the fixed views and calls configData(), whose answer leads to configNormalView() or
 * configErrorView(); the error view's block calls configData() again. Bar and pager take their
 * count and items from the same segment model, so an index means the same pool in both. A tap on
 * the bar and a swipe of the pager arrive through different delegate methods, which both update
 * the segment model and the bar and end in mall_didSelectControllerAtIndex().
 */
#include "QVMall/Classes/Mall/QVMallController.h"

#include <cmath>

#include "Dispatch/Dispatch.h"
#include "Graphics/UIFont.h"
#include "JQFoundation/JQLayout.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "LWRouter/LWControllerRouter.h"
#include "LWUI/Segments/LWSublineSegmentViewAnimator.h"
#include "QVMall/Classes/CategoryMall/Controller/QVMallCategoryController.h"
#include "QVMall/Classes/Mall/LWMallCategorySegmentCellView.h"
#include "QVMall/Classes/QVMallFeedback.h"
#include "QVMall/Classes/QVMallStatistics.h"
#include "OVStatistics/Event/OVSPageScheme.h"
#include "OVStatistics/UIViewController+OVStatistics.h"
#include "QVReservation/IndexList/QVReservationIndexListController.h"

// The statistics engine records no automatic page view for the mall: the
// pages' own events count the tab against the page shown.
OBJC_REGISTER(QVMallController, [](objc::Class* c) {
    c->addProtocol(OVStatisticsVCProtocol);
    c->addMethod("statisticsViewLaunch", &QVMallController::statisticsViewLaunch);
    c->addMethod("pageScheme", &QVMallController::pageScheme);
});
LW_EXPORT_ROUTE(QVMallController);
JQ_EXPORT_URL_PATH(QVMallController);

namespace {

constexpr CGFloat kTabBarHeight = 49;
constexpr CGFloat kSegmentsHeight = 36;
constexpr CGFloat kLineWidth = 21, kLineHeight = 2;

// The key the reservation page's first selection is marked under.
const char kFirstTagKey = 0;

CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

}  // namespace

std::shared_ptr<LWControllerRouterConfig> QVMallController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

// Like any shared_from_this(), this needs a shared_ptr that already owns the controller, so it
// cannot be used from the constructor.
std::shared_ptr<QVMallController> QVMallController::self() {
    return std::dynamic_pointer_cast<QVMallController>(shared_from_this());
}

void QVMallController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    // The pointer form of any_cast gives null, not an exception, when the route carries something
    // other than JSON. The key is cleared before the lookup, so a route without a usable string
    // key does not keep the one of an earlier route; configData() turns the empty key into "0".
    const nlohmann::json* params = param ? std::any_cast<nlohmann::json>(&param->params) : nullptr;
    itemPoolSourceKey_.clear();
    if (params && params->is_object())
        if (auto it = params->find("itemPoolSourceKey"); it != params->end() && it->is_string())
            itemPoolSourceKey_ = it->get<std::string>();
}

CGFloat QVMallController::heightForNavigation() const { return JQNavigationBarHeight(); }

// All segments share the bar's width equally: a bar 200 wide with 2 pools gives 100 each. Without
// pools or a bar the answer is 0, which also avoids a division by zero. The const_cast is needed
// because the data source method is not const, though it only reads.
CGFloat QVMallController::widthForEverySegmentItem() const {
    const size_t count = const_cast<QVMallController*>(this)->numberOfControllersInPageControllerView();
    if (!count || !segmentsView_) return 0;
    return segmentsView_->frame().size.width / static_cast<CGFloat>(count);
}

// Answers null before a segment model exists and for an index past the end. A non-null answer
// therefore also proves that viewModel_ and its segment model are set, which the selection
// handlers rely on.
QVMallSegmentItemViewModelPtr QVMallController::itemAt(size_t index) const {
    if (!viewModel_ || !viewModel_->segmentViewModel()) return nullptr;
    const auto& items = viewModel_->segmentViewModel()->itemViewModels;
    return index < items.size() ? items[index] : nullptr;
}

// ------------------------------------------------------------ appearance

void QVMallController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    // The first load always starts from pool "0": a route's key arrives
    // after the view has loaded and is only used by a later retry.
    itemPoolSourceKey_ = "0";
    // The views come first because the load's callback uses errorView_ without a null check.
    configInitialView();
    configData();
}

// The pager is a plain view and gets no appearance calls from the system, so this method and the
// three after it pass them on by hand. The base class is called first in each, and the pager is
// checked because it does not exist before viewDidLoad().
void QVMallController::viewWillAppear(bool animated) {
    JQBaseController::viewWillAppear(animated);
    if (pageControllerView_) pageControllerView_->viewWillAppear(animated);
    if (shopCartView_) shopCartView_->updateCount();
}

void QVMallController::viewDidAppear(bool animated) {
    JQBaseController::viewDidAppear(animated);
    if (pageControllerView_) pageControllerView_->viewDidAppear(animated);
}

void QVMallController::viewWillDisappear(bool animated) {
    JQBaseController::viewWillDisappear(animated);
    if (pageControllerView_) pageControllerView_->viewWillDisappear(animated);
}

void QVMallController::viewDidDisappear(bool animated) {
    JQBaseController::viewDidDisappear(animated);
    if (pageControllerView_) pageControllerView_->viewDidDisappear(animated);
}

// ------------------------------------------------------------ building

void QVMallController::configInitialView() {
    setTitle("");
    view()->setBackgroundColor(UIColor::whiteColor());
    jq_applyClearBgBlackTitleStyle(*this);
    // The system bar is hidden because customNavigationView_ takes its place and carries the cart
    // and the pool bar.
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true, false);
    const CGRect b = view()->bounds();

    customNavigationView_ = std::make_shared<UIView>();
    customNavigationView_->setFrame(CGRectMake(0, 0, b.size.width, heightForNavigation()));
    view()->addSubview(customNavigationView_);

    shopCartView_ = QVMallShopCartView::create();
    // The cart's right edge lies 15 points from the screen's right side and its bottom edge 8.5
    // points above the lower end of the navigation area.
    shopCartView_->setFrame(CGRectMake(b.size.width - 15 - QVMallShopCartView::kSide,
                                       heightForNavigation() - 8.5 - QVMallShopCartView::kSide, QVMallShopCartView::kSide,
                                       QVMallShopCartView::kSide));
    customNavigationView_->addSubview(shopCartView_);

    // The controller owns errorView_, and the error view's block refers back to the controller; a
    // strong reference there would keep both alive for good.
    std::weak_ptr<QVMallController> weak = self();
    // The error view fills the space between status bar and tab bar: with a height of 812, a
    // status bar of 44 and a bottom inset of 34 it is 812 - 44 - 49 - 34 = 685 high.
    errorView_ = QVMallMakeErrorView(CGRectMake(0, JQStatusBarHeight(), b.size.width,
                                                b.size.height - JQStatusBarHeight() - kTabBarHeight - JQSafeAreaBottomHeight()),
                                     [weak] {
                                         if (auto s = weak.lock()) s->configData();
                                     });
    view()->addSubview(errorView_);
    makePageControllerView();
}

void QVMallController::makePageControllerView() {
    const CGRect b = view()->bounds();
    pageControllerView_ = std::make_shared<LWPageControllerView>(
        CGRectMake(0, heightForNavigation(), b.size.width, b.size.height - heightForNavigation()));
    pageControllerView_->setBounces(false);
    pageControllerView_->setAlwaysBounceHorizontal(false);
    pageControllerView_->setAlwaysBounceVertical(false);
    // Keeps the scroll view from adding safe area insets of its own; the frame already starts
    // below the navigation area, so an added inset would shift the pages.
    pageControllerView_->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::Never);
    // errorView_ must already be a subview here, so configInitialView() adds it before it makes
    // the pager. A pager rebuilt later also lands beneath it.
    view()->insertSubviewBelowSubview(pageControllerView_, errorView_);
    pageControllerView_->setPageDelegate(self());
    pageControllerView_->setPageDataSource(self());
}

void QVMallController::makeSegmentsView() {
    // Measured at 20 points, the size of a selected title, not at the 18 of the others. The bar is
    // centred by its width: 160 on a view 375 wide starts at x = 107.5.
    const CGFloat width = viewModel_->segmentViewModel()->estimatedWidthForFont(UIFont::systemFontOfSize(20));
    segmentsView_ = std::make_shared<LWHorizontalSegmentsView>();
    segmentsView_->setFrame(CGRectMake((view()->bounds().size.width - width) / 2, heightForNavigation() - kSegmentsHeight,
                                       width, kSegmentsHeight));
    segmentsView_->setNeedAdjustToCenter(true);
    auto animator = std::make_shared<LWSublineSegmentViewAnimator>(segmentsView_, UIColor::whiteColor(),
                                                                   UIColor_colorWithHexString("CF2D26", 1), kLineHeight);
    animator->setLineWidthEqualToCellContent(true);
    segmentsView_->setAnimator(animator);
    segmentsView_->setSegmentsDataSource(self());
    segmentsView_->setSegmentsDelegate(self());
    customNavigationView_->addSubview(segmentsView_);
}

// ------------------------------------------------------------ loading

void QVMallController::configData() {
    // The key is empty after a route that brought none; sent as it is, it would leave an empty
    // segment in the request path.
    if (itemPoolSourceKey_.empty()) itemPoolSourceKey_ = "0";
    viewModel_ = std::make_shared<QVMallViewModel>(itemPoolSourceKey_);
    jq_showLoading(view());
    std::weak_ptr<QVMallController> weak = self();
    // The weak pointer lets the screen go away while a load is running; its answer is then
    // ignored.
    viewModel_->requestDataWithCallBack([weak](bool success, const std::optional<std::string>& message) {
        auto s = weak.lock();
        if (!s) return;
        jq_hideLoading(s->view());
        const auto& segments = s->viewModel_->segmentViewModel();
        // A negative selectedIndex() counts as a failed load even when the request succeeded.
        // configNormalView() casts the index to size_t, where -1 would become a huge page number.
        if (success && segments && segments->selectedIndex() >= 0)
            s->configNormalView();
        else
            s->configErrorView();
        QVMallToastWhenOffline(s->view(), message);
    });
}

void QVMallController::configNormalView() {
    preloadCount_ = 1;
    hasLoadCount_ = 0;
    // The make methods replace the pointers without taking the old views off the screen, so they
    // are removed here first. On the first load this discards the pager that configInitialView()
    // made before there were any pools.
    if (segmentsView_) segmentsView_->removeFromSuperview();
    if (pageControllerView_) pageControllerView_->removeFromSuperview();
    segmentsView_.reset();
    pageControllerView_.reset();
    makeSegmentsView();
    makePageControllerView();
    errorView_->setHidden(true);

    const auto index = static_cast<size_t>(viewModel_->segmentViewModel()->selectedIndex());
    // makeSegmentsView() has stored segmentsView_ by now, which the reload depends on:
    // widthForEverySegmentItem() reads its frame and would give 0 without a bar. The cells are
    // loaded before one is selected, and neither the bar nor the pager animates to the start page.
    segmentsView_->reloadData();
    segmentsView_->setSelectedIndexAnimated(index, false);
    pageControllerView_->scrollToPageIndex(index, false);
    // The pages are views of the pager, so a page built while the tab is on
    // screen gets no appearance of its own: the engine learns here that the
    // tab now shows it, and the bar's exposure events count against it.
    QVMallStatistics::refreshPage();
    statisticsCustom();
}

void QVMallController::configErrorView() {
    // A bar and pager from an earlier good load are left in place underneath. The error view
    // starts right below the status bar, so it also covers the rest of the navigation area.
    errorView_->setHidden(false);
    view()->bringSubviewToFront(errorView_);
}

// ------------------------------------------------------------ the pool bar

size_t QVMallController::numberOfCellsInSegementsView(LWSegmentsView*) { return numberOfControllersInPageControllerView(); }

std::shared_ptr<LWSegmentsCellView> QVMallController::segmentsViewCellForIndex(LWSegmentsView*, size_t index) {
    auto cell = LWMallCategorySegmentCellView::create(CGRectZero);
    // An index without an item gives a cell without text, not null. The font is chosen here from
    // the item's state, with the same two fonts as the cell's own setup, so a new cell shows the
    // right size at once.
    if (auto item = itemAt(index)) {
        cell->label()->setText(item->title);
        cell->label()->setFont(item->isSelected() ? UIFont::systemFontOfSizeWeight(20, UIFontWeightSemibold)
                                                  : UIFont::systemFontOfSize(18));
    }
    return cell;
}

CGSize QVMallController::segmentsViewCellSizeForIndex(LWSegmentsView* segmentsView, size_t) {
    return CGSizeMake(widthForEverySegmentItem(), segmentsView ? segmentsView->frame().size.height : kSegmentsHeight);
}

std::optional<CGRect> QVMallController::segmentsViewCellContentRectForIndex(LWSegmentsView*, size_t) {
    // Centres the line's rectangle in its segment: for a segment 100 wide it starts at (100 - 21)
    // / 2 = 39.5.
    return CGRectMake((widthForEverySegmentItem() - kLineWidth) / 2, 0, kLineWidth, kLineHeight);
}

// The path of a tap: the model takes the selection first, then bar and pager animate to it, and
// the common selection step follows. The click event comes last, after that step has refreshed the
// statistics page.
void QVMallController::segmentsViewDidSelectedAtIndex(LWSegmentsView*, size_t index) {
    auto item = itemAt(index);
    if (!item) return;
    viewModel_->segmentViewModel()->selectIndex(index);
    segmentsView_->setSelectedIndexAnimated(index, true);
    pageControllerView_->scrollToPageIndex(index, true);
    mall_didSelectControllerAtIndex(index);
    QVMallStatistics::recordEvent(item->itemPoolSourceKey == kReservationPoolKey
                                      ? "click_reservationentrance_reservationentrancetab"
                                      : "click_categorymall_onlinesales");
}

// ------------------------------------------------------------ the pages

size_t QVMallController::numberOfControllersInPageControllerView() {
    if (!viewModel_ || !viewModel_->segmentViewModel()) return 0;
    return viewModel_->segmentViewModel()->itemViewModels.size();
}

std::shared_ptr<UIViewController> QVMallController::pageControllerViewViewControllerForIndex(LWPageControllerView*,
                                                                                             size_t index) {
    hasLoadCount_ += 1;
    preloadCount_ = hasLoadCount_;
    auto item = itemAt(index);
    // The reservation pool has a controller of its own and returns early, so it leaves the
    // preloaded category content untouched.
    if (item && item->itemPoolSourceKey == kReservationPoolKey) return std::make_shared<QVReservationIndexListController>();

    auto page = std::make_shared<QVMallCategoryController>();
    page->setType(1);
    const std::string key = item ? item->itemPoolSourceKey : std::string("0");
    page->setItemPoolSourceKey(key);
    // The preloaded content is the start pool's: only that pool's page takes
    // it over (a copy sharing the rows), once; every other page loads its own.
    if (!viewModel_->isCategoryViewModelConsumed() && key == viewModel_->itemPoolSourceKey()) {
        viewModel_->setIsCategoryViewModelConsumed(true);
        // The copy is a separate object, so the page's later loads replace the lists of the copy
        // and not those of the original. make_shared gives it an owner of its own, which its
        // weak_from_this() needs.
        page->setViewModel(std::make_shared<QVMallCategoryViewModel>(*viewModel_->categoryViewModel()));
    }
    return page;
}

void QVMallController::pageControllerViewDidScroll(LWPageControllerView* view) {
    // Just a finger's drag and the glide after it move the bar's line here. A scroll started by
    // code sets neither flag in UIKit, so the animation that setSelectedIndexAnimated() started
    // after a tap is not disturbed.
    if (!view || !(view->isDragging() || view->isDecelerating()) || !segmentsView_) return;
    const CGFloat width = screenWidth();
    const CGFloat x = view->contentOffset().x;
    if (x < 0 || x > width * static_cast<CGFloat>(numberOfControllersInPageControllerView()) || width <= 0) return;
    // With pages 375 wide, an offset of 450 gives from = 1 and (450 - 375) / 375 = 0.2: the line
    // stands a fifth of the way from segment 1 to 2. The division takes the screen's width as the
    // page width, so the pager has to span the whole screen.
    const auto from = static_cast<size_t>(std::floor(x / width));
    segmentsView_->moveFromToPercent(from, from + 1, (x - width * static_cast<CGFloat>(from)) / width);
}

// The path of a swipe: the same steps as for a tap, but without scrolling the pager, which is
// already there, and without a click event.
void QVMallController::pageControllerViewDidSelectedIndex(size_t index) {
    if (!itemAt(index)) return;
    viewModel_->segmentViewModel()->selectIndex(index);
    segmentsView_->setSelectedIndexAnimated(index, true);
    mall_didSelectControllerAtIndex(index);
}

void QVMallController::mall_didSelectControllerAtIndex(size_t index) {
    if (auto reservation = std::dynamic_pointer_cast<QVReservationIndexListController>(
            pageControllerView_ ? pageControllerView_->pageControllerView(index) : nullptr)) {
        // The first selection after the page was made only marks it (it is
        // loading already); every later one asks it to fetch again.
        const std::any mark = reservation->associatedObject(&kFirstTagKey);
        // A page without the mark gives an empty any, so any_cast answers null and the else branch
        // sets it. The mark sits on the page itself, so a page made by a rebuilt pager starts
        // unmarked. It is found by the address of kFirstTagKey, whose value plays no part.
        if (const bool* first = std::any_cast<bool>(&mark); first && *first)
            reservation->viewWillAppear(true);
        else
            reservation->setAssociatedObject(&kFirstTagKey, true);
    }
    statisticsView(index);
}

// ------------------------------------------------------------ statistics

void QVMallController::statisticsView(size_t index) {
    QVMallStatistics::refreshPage();
    // The choice goes by index, not by pool key. The first selection of a later index only sets
    // the flag and records nothing: selecting 1, 0, 1 records nothing, then view_categorymall,
    // then view_reservationIndexentrance.
    if (index == 0) {
        QVMallStatistics::recordEvent("view_categorymall");
    } else if (isBeginReservationSta_) {
        QVMallStatistics::recordEvent("view_reservationIndexentrance");
    } else {
        isBeginReservationSta_ = true;
    }
}

std::shared_ptr<OVSPageScheme> QVMallController::pageScheme() {
    // The identity UIViewController answers for this screen.
    const objc::IMP own = JQBaseController::class_()->instanceMethod("pageScheme");
    // The inherited implementation is called directly because this class registers its own
    // pageScheme; sending the message to itself would end up here again.
    auto scheme = own ? objc::callIMP<OVSPageSchemeSig>(own, this) : nullptr;
    if (scheme) scheme->setScheme(std::nullopt);
    // The shown page's identity wins over the controller's own, which is the answer only while
    // there is no page. The index is signed and checked before the cast, since a negative one
    // means no current page.
    if (pageControllerView_ && pageControllerView_->currentPageIndex() >= 0) {
        if (auto page = pageControllerView_->pageControllerView(static_cast<size_t>(pageControllerView_->currentPageIndex())))
            return ovs_pageScheme(*page);
    }
    return scheme;
}

// Records one exposure event per segment, not just for the selected one. It runs each time
// configNormalView() builds the bar, so a successful retry counts as well.
void QVMallController::statisticsCustom() {
    if (!viewModel_ || !viewModel_->segmentViewModel()) return;
    for (const auto& item : viewModel_->segmentViewModel()->itemViewModels)
        QVMallStatistics::recordEvent(item->itemPoolSourceKey == kReservationPoolKey
                                          ? "show_reservationentrance_reservationentrancetab"
                                          : "show_categorymall_onlinesales");
}
