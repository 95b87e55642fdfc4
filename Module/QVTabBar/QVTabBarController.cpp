/*
 * Runs a tab bar in which a custom segment bar lies inside the system bar and stands in for its
 * items, while the system controller still holds and switches the screens. The item
 * configurations, the root table and the segment cells are tied together by index alone, so their
 * order must agree. A tap is first put to the delegate and the login check, then switches the
 * screen. Selection by index in code moves the segment bar and the system controller together, and
 * both ways record the click.
 */
#include "QVTabBar/QVTabBarController.h"

#include "JQFoundation/JQLayout.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "LWRouter/LWControllerRouter.h"
#include "LWUI/Segments/LWHorizontalSegmentsView.h"
#include "LWCommonUtility/MCBlurView.h"
#include "Foundation/NSNotificationCenter.h"
#include "QVTabBar/QVTabBarIcons.h"
#include "QVTabBar/QVTabBarStatistics.h"
#include "QVTabBar/QVTabbarItem.h"
#include "QVUser/QVUserManager.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQFoundation/UIImage+JQColor.h"
#include "JQFoundation/UIView+JQUtil.h"

#include "JQUI/Base/JQBaseController.h"

namespace {

using PlaceholderBase = JQBaseController;

// Stands in the container of a tab whose root screen is not part of the
// program: an empty base screen that keeps its tab's route URL.
class QVTabRootPlaceholderController : public PlaceholderBase {
    OBJC_CLASS(QVTabRootPlaceholderController, PlaceholderBase)
public:
    std::string routeURL;
};

struct TabRoot {
    const char* className;
    const char* url;
};
// The order must match theTemplate: index 2, for example, joins QVStoreViewController to the title
// "发现". The names are looked up at run time, so they must equal the registered class names.
constexpr TabRoot kTabRoots[] = {
    {"QVHomePageViewController", "zuderezado://homepage"},
    {"QVMallController", "zuderezado://mall"},
    {"QVStoreViewController", "zuderezado://tabstore"},
    {"QVGameWebViewController", "zuderezado://tabgame"},
    {"QVMineController", "zuderezado://mine"},
};

CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }
CGFloat screenHeight() { return UIScreen::mainScreen()->bounds().size.height; }

}  // namespace

OBJC_REGISTER(QVTabRootPlaceholderController);
OBJC_REGISTER(QVTabBarController);

// Expects the root screen itself, not the container around it. A null pointer or another kind of
// controller gives an empty string.
std::string QVTabRootPlaceholderURL(const std::shared_ptr<UIViewController>& controller) {
    auto placeholder = std::dynamic_pointer_cast<QVTabRootPlaceholderController>(controller);
    return placeholder ? placeholder->routeURL : std::string();
}

// ------------------------------------------------------------ building

QVTabBarController::QVTabBarController() = default;

// init uses shared_from_this to make the controller the bar's delegate, so it has to run after
// make_shared and cannot move into the constructor.
std::shared_ptr<QVTabBarController> QVTabBarController::create() {
    auto controller = std::make_shared<QVTabBarController>();
    controller->init();
    return controller;
}

void QVTabBarController::init() {
    if (built_) return;
    // Set before the building starts, so that a call arriving meanwhile, such as the one in
    // viewDidLoad, returns at once instead of building a second bar.
    built_ = true;
    // Must come first: the segment bar takes its cell count, titles and icons from these
    // configurations.
    loadTabbarItemConfig();
    loadTabbar();
    loadViewControllers();
}

nlohmann::json QVTabBarController::theTemplate() {
    return nlohmann::json::array({
        {{"title", "首页"}, {"iconName", "home_normal_ic"}, {"selectedIconName", "home_click_ic"}},
        {{"title", "云购"}, {"iconName", "mall_normal_ic"}, {"selectedIconName", "mall_click_ic"}},
        {{"title", "发现"}, {"iconName", "store_normal_ic"}, {"selectedIconName", "store_click_ic"}},
        {{"title", "小岫运"}, {"iconName", "game_click_ic"}, {"selectedIconName", "game_click_ic"}},
        {{"title", "我的"}, {"iconName", "my_normal_ic"}, {"selectedIconName", "my_click_ic"}},
    });
}

const std::vector<std::string>& QVTabBarController::tabRootClassNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& root : kTabRoots) out.emplace_back(root.className);
        return out;
    }();
    return names;
}

const std::vector<std::string>& QVTabBarController::tabRootURLs() {
    static const std::vector<std::string> urls = [] {
        std::vector<std::string> out;
        for (const auto& root : kTabRoots) out.emplace_back(root.url);
        return out;
    }();
    return urls;
}

void QVTabBarController::loadTabbarItemConfig() { itemConfigs_ = QVTabBarItemConfig::modelArrayWithJSON(theTemplate()); }

void QVTabBarController::loadTabbar() { loadSegmentsView(); }

void QVTabBarController::loadSegmentsView() {
    auto self = std::dynamic_pointer_cast<QVTabBarController>(shared_from_this());
    auto bar = LWHorizontalSegmentsView::initWithSelectedIndex(0);
    segmentsTabbar_ = bar;
    bar->setSegmentsDelegate(self);
    bar->setSegmentsDataSource(self);
    bar->setAllowReSelected(true);
    bar->setScrollsToTop(false);
    bar->setBackgroundColor(JQStyleSpec::colorWithColorCode(JQStyleConfiguration::sharedInstance()->white()));
    const auto& tab = tabBar();
    tab->addSubview(bar);
    seperateView_ = UIView_jq_line();
    tab->addSubview(seperateView_);
    tab->setBackgroundImage(UIImage_imageWithColor(UIColor_colorWithHexString("FFFFFF", 0.99f)));
}

std::shared_ptr<UIViewController> QVTabBarController::makeTabRoot(size_t index) const {
    const auto& root = kTabRoots[index];
    // The placeholder is used when the class is not registered, when no instance comes back, or
    // when the instance is not a view controller. The index must be below the size of kTabRoots.
    if (auto* cls = objc::lookUpClass(root.className))
        if (auto controller = std::dynamic_pointer_cast<UIViewController>(cls->createInstance())) return controller;
    auto placeholder = std::make_shared<QVTabRootPlaceholderController>();
    placeholder->routeURL = root.url;
    return placeholder;
}

void QVTabBarController::loadViewControllers() {
    std::vector<std::shared_ptr<UIViewController>> containers;
    for (size_t i = 0; i < std::size(kTabRoots); ++i)
        containers.push_back(LWContainerViewController::initWithRootViewController(makeTabRoot(i)));
    setViewControllers(std::move(containers));
}

// ------------------------------------------------------------ appearance and layout

const std::shared_ptr<QVUnRealNameGuideView>& QVTabBarController::guideView() {
    if (!guideView_) {
        // Leaves 5 points between the bottom of the 52-point guide and the top of the bar. The x
        // of 0 is provisional, as arch2mine sets it once the cells have frames.
        const CGFloat y = screenHeight() - JQSafeAreaBottomHeight() - kBarHeight - 5 - 52;
        guideView_ = std::make_shared<QVUnRealNameGuideView>(CGRectMake(0, y, 147, 52));
        guideView_->setHidden(true);
    }
    return guideView_;
}

void QVTabBarController::viewDidLoad() {
    UITabBarController::viewDidLoad();
    // Does nothing after create(); it builds the tabs for a controller that was made without it.
    init();
    view()->addSubview(guideView());
}

void QVTabBarController::viewDidLayoutSubviews() {
    UITabBarController::viewDidLayoutSubviews();
    if (!segmentsTabbar_) return;
    CGRect frame = tabBar()->bounds();
    // The system bar can be taller than kBarHeight because it also covers the bottom safe area;
    // the cells are kept to the upper part.
    frame.size.height = kBarHeight;
    segmentsTabbar_->setFrame(frame);
    CGRect line = seperateView_->frame();
    // Puts the line one physical pixel above the bar's top edge: at scale 3 the y is about -0.33.
    line.origin.y = -1.0 / UIScreen::mainScreen()->scale();
    line.size.width = segmentsTabbar_->frame().size.width;
    seperateView_->setFrame(line);
    // The size has to be settled first, because arch2mine computes the position from the width.
    guideView()->sizeToFit();
    arch2mine();
}

void QVTabBarController::arch2mine() {
    if (!segmentsTabbar_ || segmentsTabbar_->segmentCells().empty()) return;
    const CGRect last = segmentsTabbar_->segmentCells().back()->frame();
    CGRect frame = guideView()->frame();
    // Sets the guide's right edge 24 points past the middle of the last cell. With five cells on a
    // width of 375 that middle is 337.5, so a guide 147 wide starts at 214.5 and ends at 361.5.
    frame.origin.x = CGRectGetMidX(last) - frame.size.width + 18 + 6;
    guideView()->setFrame(frame);
}

void QVTabBarController::viewWillAppear(bool animated) {
    UITabBarController::viewWillAppear(animated);
    clearUITabbarItem();
    // Decided anew at each appearance, so the guide goes away once the member has a verify status
    // and comes back to the tabs.
    guideView()->setHidden(QVUserManager::currentUser()->verifyStatus() != kQVVerifyStatusNone);
}

void QVTabBarController::viewDidAppear(bool animated) {
    UITabBarController::viewDidAppear(animated);
    // Later appearances, such as a return from a covering screen, must not post the notification
    // again.
    if (isDidAppear_) return;
    isDidAppear_ = true;
    NSNotificationCenter::defaultCenter()->postNotificationName(kShouldProcessPushNotification, nullptr);
}

void QVTabBarController::clearUITabbarItem() {
    const auto& bar = tabBar();
    // The system bar builds its item views at its first layout: build them
    // now so that they are hidden too.
    bar->layoutIfNeeded();
    const CGFloat width = screenWidth();
    for (const auto& sub : bar->subviews()) {
        // Keeps the blur view, the segment bar, image views and anything at most 1 point high,
        // which spares the separator line.
        if (std::dynamic_pointer_cast<MCBlurView>(sub) || std::dynamic_pointer_cast<LWHorizontalSegmentsView>(sub) ||
            std::dynamic_pointer_cast<UIImageView>(sub) || sub->frame().size.height <= 1)
            continue;
        const CGRect f = sub->frame();
        // A view that fills the bar exactly is kept as well; what remains, such as the system's
        // item views, is hidden.
        if (f.origin.x == 0 && f.origin.y == 0 && f.size.width == width && f.size.height == kBarHeight) continue;
        sub->setHidden(true);
        sub->setAlpha(0);
    }
    bar->setBackgroundImage(UIImage_imageWithColor(UIColor_colorWithHexString("FFFFFF", 0.99f)));
    bar->setShadowImage(UIImage_imageWithColorPixSize(UIColor_colorWithHexAlphaColor("D9D9D9"), CGSizeMake(width, 1)));
}

// ------------------------------------------------------------ selection

void QVTabBarController::setSelectedIndex(size_t index) {
    // Moves the segment bar to match, without animation. The last step names the base class
    // because a plain setSelectedIndex would call this override again without end.
    if (segmentsTabbar_) segmentsTabbar_->setSelectedIndexAnimated(index, false);
    didCustomSelectIndex(index);
    UITabBarController::setSelectedIndex(index);
}

void QVTabBarController::setSelectedViewController(const std::shared_ptr<UIViewController>& controller) {
    const auto& list = viewControllers();
    auto it = std::find(list.begin(), list.end(), controller);
    // The list holds the containers, so a tab's inner root screen is not found here, and a
    // controller not in the list changes nothing.
    if (it != list.end() && segmentsTabbar_)
        segmentsTabbar_->setSelectedIndexAnimated(static_cast<size_t>(it - list.begin()), false);
}

void QVTabBarController::didCustomSelectIndex(size_t index) { selectStatisticsIndex(index); }

void QVTabBarController::selectStatisticsIndex(size_t index) {
    // An index past the end or an empty configuration records nothing, as there is no title to
    // read.
    if (index >= itemConfigs_.size() || !itemConfigs_[index]) return;
    QVTabBarStatistics::recordNTK("click_homepage_tab", {{"name", itemConfigs_[index]->title}});
}

// ------------------------------------------------------------ segment bar

size_t QVTabBarController::numberOfCellsInSegementsView(LWSegmentsView*) { return itemConfigs_.size(); }

std::shared_ptr<LWSegmentsCellView> QVTabBarController::segmentsViewCellForIndex(LWSegmentsView*, size_t index) {
    const auto& config = itemConfigs_.at(index);
    auto item = QVTabbarItem::initWithTitle(config->title, QVTabBarIconNamed(config->iconName, false),
                                            QVTabBarIconNamed(config->selectedIconName, true));
    // Recorded whenever a cell is made, so building the cells again counts the tabs again.
    QVTabBarStatistics::recordNTK("show_homepage_tab", {{"name", config->title}});
    return item;
}

CGSize QVTabBarController::segmentsViewCellSizeForIndex(LWSegmentsView*, size_t) {
    // At least 1, so that an empty list does not divide by zero. Five tabs on a width of 375 get
    // 75 each.
    const auto count = std::max<size_t>(1, itemConfigs_.size());
    return CGSizeMake(screenWidth() / static_cast<CGFloat>(count), kBarHeight);
}

bool QVTabBarController::segmentsViewShouldSelectedAtIndex(LWSegmentsView*, size_t index) {
    bool result = true;
    // The delegate is asked even when nobody is logged in, but its answer counts only for a
    // logged-in member.
    if (auto d = delegate(); d && index < viewControllers().size())
        result = d->tabBarControllerShouldSelectViewController(this, viewControllers()[index]);
    if (QVUserManager::isUserLoggedIn()) return result;
    // Without a login the tap opens the login screen and the current tab stays selected.
    JQRouter::instance()->pushViewControllerByUrl(kQVLoginRouteURL);
    return false;
}

void QVTabBarController::segmentsViewDidSelectedAtIndex(LWSegmentsView*, size_t index) {
    // Holds the controller until the method ends, in case the delegate releases the last other
    // reference.
    auto keep = shared_from_this();
    // Calls the base class directly: the override would set the segment bar once more and record
    // the click a second time.
    UITabBarController::setSelectedIndex(index);
    if (auto d = delegate(); d && index < viewControllers().size())
        d->tabBarControllerDidSelectViewController(this, viewControllers()[index]);
    didCustomSelectIndex(index);
}
