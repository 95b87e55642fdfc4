/*
 * Routes requests through the shared router against a live window and checks where the page ends
 * up, what it received and what was logged. Pages register a URL pattern through
 * configureRouter(); a route call matches the request by URL or class, makes or finds a page,
 * launches it and hands it the request. The fixtures stack a window, an LWNavigationController and
 * a root page, and collect log lines. Launches may animate, so tests settle the driver before they
 * look at the final stack. Router, log block and device profile are shared beyond a single test,
 * so changes to them are undone by hand.
 */
#include <gtest/gtest.h>

#include <any>
#include <map>

#include "UIKit/KVTestDriver.h"
#include "LWRouter/LWControllerRouter.h"
#include "LWUI/Log/LWUIAdditionalLogger.h"
#include "LWRouter/UIViewController+LWControllerTree.h"

namespace {

using Params = std::map<std::string, std::string>;

// A routable page that keeps the requests it received.
class RoutedPage : public UIViewController,
                   public LWRouteTargetProtocol,
                   public LWRouteTargetStatisticsProtocol,
                   public LWContainerViewControllerProtocol {
    OBJC_CLASS(RoutedPage, UIViewController)
public:
    // Sets nothing but the URL, so launch and instance modes stay at the config's defaults. A
    // request that names no launch mode is then pushed without a container.
    static std::shared_ptr<LWControllerRouterConfig> configureRouter() {
        return LWControllerRouterConfig::initWithUrlPath("zuderezado://routedpage");
    }
    // Keeps the shared pointer, so a received request, and whatever it refers to, lives as long as
    // the page or until the test clears the vector.
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override {
        received.push_back(param);
        // Sampled at delivery, because after settling a launched page has a parent whatever the
        // order was. A later request overwrites the value.
        hadParentWhenReceived = parentViewController() != nullptr;
    }
    // Counted apart from receiveRoute, so a test can tell that both callbacks ran, and ran once
    // each.
    void receiveRouteStatistics(const std::shared_ptr<LWControllerRouteParam>&) override { ++statistics; }
    std::vector<std::shared_ptr<LWControllerRouteParam>> received;
    bool hadParentWhenReceived = false;
    int statistics = 0;
};

// A page with a placeholder in its URL and two URLs.
class DetailPage : public RoutedPage {
    OBJC_CLASS(DetailPage, RoutedPage)
public:
    static std::shared_ptr<LWControllerRouterConfig> configureRouter() {
        // The pattern needs a segment after the host: orderdetail/A-77 gives orderId = A-77. The
        // bare orderdetail has no such segment, which is why the second URL is added.
        auto config = LWControllerRouterConfig::initWithUrlPath("zuderezado://orderdetail/{orderId}");
        config->addUrlPath("zuderezado://orderdetail");
        return config;
    }
};

// Registered with single-instance mode.
class SinglePage : public RoutedPage {
    OBJC_CLASS(SinglePage, RoutedPage)
public:
    static std::shared_ptr<LWControllerRouterConfig> configureRouter() {
        auto config = LWControllerRouterConfig::initWithUrlPath("zuderezado://single");
        // The mode sits on the registration, so plain requests for this URL get single-instance
        // treatment without setting instanceMode themselves.
        config->instanceMode = LWControllerInstanceModeSingleInstance;
        return config;
    }
};

// Answers no registration: listed but skipped.
class SilentPage : public UIViewController {
    OBJC_CLASS(SilentPage, UIViewController)
public:
    static std::shared_ptr<LWControllerRouterConfig> configureRouter() { return nullptr; }
};

// Registered under a pattern with unbalanced braces: refused by the matcher.
class BrokenPatternPage : public RoutedPage {
    OBJC_CLASS(BrokenPatternPage, RoutedPage)
public:
    static std::shared_ptr<LWControllerRouterConfig> configureRouter() {
        // The bad-request test routes this very string, so even a request equal to the pattern
        // letter for letter must not find the page.
        return LWControllerRouterConfig::initWithUrlPath("zuderezado://broken/{id");
    }
};

}  // namespace

// The export test expects the class names in the order of these lines and a count of five. Adding,
// removing or moving a line means changing that test too.
LW_EXPORT_ROUTE(RoutedPage);
LW_EXPORT_ROUTE(DetailPage);
LW_EXPORT_ROUTE(SinglePage);
LW_EXPORT_ROUTE(SilentPage);
LW_EXPORT_ROUTE(BrokenPatternPage);

namespace {

// Gives each test a fresh window > nav > root tree. Requests that name no fromViewController are
// launched onto this tree, so nav is where the tests look for the result.
class LWControllerRouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        // Joins level, prefix and message with spaces: level 2, prefix "LWUI" and message "launch
        // push navigation" become "2 LWUI launch push navigation". The lambda holds a raw this, so
        // it must be removed before the fixture is destroyed.
        LWUIAdditionalLogger::setBlock([this](int level, const char*, int, const char* prefix, const std::string& message) {
            logs.push_back(std::to_string(level) + " " + prefix + " " + message);
        });
        root = std::make_shared<UIViewController>();
        nav = std::make_shared<LWNavigationController>(root);
        // The hidden bar matters to the tree tests: it sets nav apart from a container's inner
        // stack, whose bar is shown, when they search for a stack by bar state.
        nav->setNavigationBarHidden(true, false);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        driver.runUntilIdle();
    }
    void TearDown() override {
        // Removed first, so that nothing logged during the reset and settling below reaches the
        // fixture's vector, and no block with a dangling this is left behind.
        LWUIAdditionalLogger::setBlock({});
        KVTestDriver::resetUIState();
        driver.settle(30);
    }
    // Finds a part of a line, so callers may include the level or leave it out. Lines pile up over
    // a test; clear logs first when the check is about one particular call.
    bool logged(const std::string& part) const {
        for (const auto& line : logs)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    // Launch mode 0 leaves the choice to the registration; a nonzero mode on the request takes its
    // place.
    static std::shared_ptr<LWControllerRouteParam> request(const std::string& url, int launchMode = 0) {
        return std::make_shared<LWControllerRouteParam>(url, launchMode);
    }

    std::vector<std::string> logs;
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<LWNavigationController> nav;
    std::shared_ptr<UIWindow> window;
    KVTestDriver driver;
};

TEST(LWExportSection, ListsTheRoutableClassesOnceInLinkOrder) {
    const auto& classes = LWExportedControllerClasses();
    std::vector<std::string> names;
    for (auto* cls : classes) names.push_back(cls->name());
    EXPECT_EQ(names, (std::vector<std::string>{"RoutedPage", "DetailPage", "SinglePage", "SilentPage", "BrokenPatternPage"}));
    // Compares addresses, not contents: repeated calls must return the same list object rather
    // than build a new one.
    EXPECT_EQ(&LWExportedControllerClasses(), &classes);

    auto router = LWControllerRouter::sharedRouter();
    // SilentPage counts among the five classes but has no entry in the info map, which is keyed by
    // class name. Code that goes from one to the other must expect a missing entry.
    EXPECT_EQ(router->routeControllerClasses.size(), 5u);
    EXPECT_EQ(router->routeControllerInfos.count("SilentPage"), 0u) << "no registration, skipped";
    ASSERT_EQ(router->routeControllerInfos.count("DetailPage"), 1u);
    EXPECT_EQ(router->routeControllerInfos.at("DetailPage")->viewControllerClass, DetailPage::class_());
    // One URL comes from initWithUrlPath and the other from addUrlPath; adding keeps the first.
    EXPECT_EQ(router->routeControllerInfos.at("DetailPage")->urls().size(), 2u);
}

TEST_F(LWControllerRouterTest, PushNavigationWrapsThePageInAContainerAndDeliversTheRequest) {
    auto param = request("zuderezado://routedpage", LWControllerLaunchModePushNavigation);
    param->fromViewController = nav;
    // The type is spelled out because params is a std::any. The any_cast below has to name exactly
    // the stored type and throws if it differs.
    param->params = Params{{"shopId", "42"}};
    auto routed = LWControllerRouter::sharedRouter()->route(param);
    auto page = std::dynamic_pointer_cast<RoutedPage>(routed);
    ASSERT_NE(page, nullptr);
    auto container = std::dynamic_pointer_cast<LWContainerViewController>(nav->topViewController());
    ASSERT_NE(container, nullptr) << "a container is pushed, not the bare page";
    EXPECT_EQ(container->rootNavigationController()->viewControllers().front(), page);
    EXPECT_EQ(page->containerController(), container);
    ASSERT_EQ(page->received.size(), 1u);
    EXPECT_TRUE(page->hadParentWhenReceived) << "the push has started before the request arrives";
    EXPECT_EQ(page->statistics, 1);
    EXPECT_EQ(std::any_cast<Params>(page->received[0]->params).at("shopId"), "42");
    EXPECT_EQ(page->received[0]->launchMode, LWControllerLaunchModePushNavigation);
    EXPECT_NE(page->received[0], param) << "the controller receives a copy";
    // The checks above hold as soon as route() returns. The visible path is checked after the
    // animated push has ended.
    driver.settle();
    EXPECT_EQ(page->navigationController(), container->rootNavigationController());
    EXPECT_TRUE(lw_isInControllerTreeVisiblePath(page));
    EXPECT_TRUE(logged("2 LWUI launch push navigation"));
    // Breaks a ring of shared pointers: nav owns the container, the container owns the page, the
    // page owns its requests, and they point back to nav.
    page->received.clear();  // the requests hold the navigation controller they came from
}

TEST_F(LWControllerRouterTest, DefaultLaunchModeTakesTheRegistrationsPushAndEachRouteMakesANewPage) {
    auto first = LWControllerRouter::sharedRouter()->route(request("zuderezado://routedpage"));
    // Routed without settling in between, so the second push arrives while the first is still
    // under way. The stack must still end as root, first, second.
    auto second = LWControllerRouter::sharedRouter()->route(request("zuderezado://routedpage"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    driver.settle();
    EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<UIViewController>>{root, first, second}))
        << "mode 2 pushes the bare controllers onto the innermost navigation controller";
}

TEST_F(LWControllerRouterTest, PlaceholdersAreCapturedIntoUrlParams) {
    // With NOAction the page is made and given its request but is not put on screen, so the
    // captured values can be checked on their own.
    auto param = request("zuderezado://orderdetail/A-77", LWControllerLaunchModeNOAction);
    auto page = std::dynamic_pointer_cast<DetailPage>(LWControllerRouter::sharedRouter()->route(param));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->received.size(), 1u);
    ASSERT_TRUE(page->received[0]->urlParams.has_value());
    EXPECT_EQ(page->received[0]->urlParams->at("orderId"), "A-77");
    EXPECT_EQ(page->parentViewController(), nullptr) << "NOAction launches nothing";
    EXPECT_TRUE(logged("4 LWUI do not need do normal launch"));

    // Matches the second, placeholder-free URL. urlParams is an optional that stays empty here, so
    // readers must test it before they use it.
    auto plain = std::dynamic_pointer_cast<DetailPage>(
        LWControllerRouter::sharedRouter()->route(request("zuderezado://orderdetail", LWControllerLaunchModeNOAction)));
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->received[0]->urlParams.has_value()) << "nothing captured: no dictionary";
}

// For each bad URL three things must agree: route() returns null, the reason is logged and
// didRegistered() says no.
TEST_F(LWControllerRouterTest, BadRequestsAreRefusedWithNilAndAReason) {
    const std::vector<std::string> bad = {
        "zuderezado://unknownhost",  // unregistered host
        "otherscheme://routedpage",  // unknown scheme
        "not a url",                 // malformed
        "",                          // empty and no class
        "zuderezado://broken/{id",   // pattern refused at registration
        "zuderezado://orderdetail/%zz/extra",
    };
    for (const auto& url : bad) {
        // Without this the line logged for the first URL would satisfy the check for the later
        // ones.
        logs.clear();
        EXPECT_EQ(LWControllerRouter::sharedRouter()->route(request(url)), nullptr) << url;
        EXPECT_TRUE(logged("4 LWUI Cannot find route config to param:")) << url;
        EXPECT_FALSE(LWControllerRouter::sharedRouter()->didRegistered(request(url))) << url;
    }
    EXPECT_EQ(LWControllerRouter::sharedRouter()->route(nullptr), nullptr);
    driver.settle();
    // The one controller left is root.
    EXPECT_EQ(nav->viewControllers().size(), 1u) << "nothing changed on screen";
}

TEST_F(LWControllerRouterTest, InstanceModeWrapContainerReturnsTheContainer) {
    auto param = request("zuderezado://routedpage", LWControllerLaunchModePush);
    // Changes what route() returns: the caller gets the container and has to reach the page
    // through its inner stack. The page still receives the request and the statistics call once
    // each.
    param->instanceMode = LWControllerInstanceModeWrapContainer;
    auto container = std::dynamic_pointer_cast<LWContainerViewController>(LWControllerRouter::sharedRouter()->route(param));
    ASSERT_NE(container, nullptr);
    auto page = std::dynamic_pointer_cast<RoutedPage>(container->rootNavigationController()->viewControllers().front());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->received.size(), 1u);
    EXPECT_EQ(page->statistics, 1);
    driver.settle();
    EXPECT_EQ(nav->topViewController(), container);
}

TEST_F(LWControllerRouterTest, RouteByUnregisteredClassAddsARegistration) {
    auto param = std::make_shared<LWControllerRouteParam>();
    // UIViewController has no export line here and the request carries no URL, so the class alone
    // has to be enough. didRegistered() already answers true before the first route; routing then
    // adds the map entry under the class name.
    param->controllerClass = UIViewController::class_();
    param->launchMode = LWControllerLaunchModePresent;
    EXPECT_TRUE(LWControllerRouter::sharedRouter()->didRegistered(param));
    auto routed = LWControllerRouter::sharedRouter()->route(param);
    ASSERT_NE(routed, nullptr);
    EXPECT_EQ(LWControllerRouter::sharedRouter()->routeControllerInfos.count("UIViewController"), 1u);
    EXPECT_NE(routed->presentingViewController(), nullptr);
    EXPECT_EQ(routed->modalPresentationStyle(), static_cast<UIModalPresentationStyle>(0));
    driver.settle();
    // The page was presented, not pushed, so going back means dismissing it; nav then presents
    // nothing.
    EXPECT_TRUE(lw_back(routed));
    driver.settle();
    EXPECT_EQ(nav->presentedViewController(), nullptr);

    // The same request still carries its class. An unknown URL makes the route fail instead of
    // falling back to that class.
    param->url = "zuderezado://nothere";
    EXPECT_EQ(LWControllerRouter::sharedRouter()->route(param), nullptr) << "the URL decides over the class";
}

TEST_F(LWControllerRouterTest, SingleInstanceOnScreenIsLeftInPlaceButGetsTheRequest) {
    auto first = std::dynamic_pointer_cast<SinglePage>(LWControllerRouter::sharedRouter()->route(request("zuderezado://single")));
    ASSERT_NE(first, nullptr);
    driver.settle();
    // Drops the lines of the first launch, so the next check sees what the second route logged.
    logs.clear();
    auto again = LWControllerRouter::sharedRouter()->route(request("zuderezado://single"));
    EXPECT_EQ(again, first);
    EXPECT_TRUE(logged("4 LWUI do not need do single instance launch"));
    // One request per route call: leaving the page where it is does not skip delivery.
    EXPECT_EQ(first->received.size(), 2u);
    driver.settle();
    EXPECT_EQ(nav->viewControllers().size(), 2u);

    // Pushed over, then routed with clear-to-top: what covers it is popped.
    auto cover = LWControllerRouter::sharedRouter()->route(request("zuderezado://routedpage"));
    driver.settle();
    ASSERT_EQ(nav->topViewController(), cover);
    auto clear = request("zuderezado://single");
    // The show mode belongs to this request, while the single-instance mode still comes from the
    // registration. The stack goes from root, first, cover to root, first.
    clear->singleInstanceShowMode = LWControllerInstanceShowModeClearToTop;
    clear->bAnimate = false;
    EXPECT_EQ(LWControllerRouter::sharedRouter()->route(clear), first);
    driver.settle();
    EXPECT_EQ(nav->topViewController(), first);
    // The instance is recorded per class, outside the fixture. Setting it to null keeps this page
    // from being carried into a later test.
    lw_setSingleInstance(SinglePage::class_(), nullptr);
}

TEST_F(LWControllerRouterTest, SingleTaskMovesAHiddenInstanceToTheTop) {
    auto page = LWControllerRouter::sharedRouter()->route(request("zuderezado://routedpage"));
    auto cover = std::make_shared<UIViewController>();  // not of the routed class
    nav->pushViewController(cover, false);
    driver.settle();
    ASSERT_EQ(nav->topViewController(), cover);

    auto param = request("zuderezado://routedpage");
    // Set on the request, since RoutedPage's registration asks for no instance mode. The existing
    // page is then looked up in the controller tree by its class.
    param->instanceMode = LWControllerInstanceModeSingleTask;
    param->bAnimate = false;
    EXPECT_EQ(LWControllerRouter::sharedRouter()->route(param), page);
    driver.settle();
    // The stack was root, page, cover. The same object is taken out and launched again on top, and
    // the cover stays in place instead of being popped.
    EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<UIViewController>>{root, cover, page}));
    EXPECT_TRUE(logged("single instance after remove from controller tree, call normal launch"));

    // Second round with the same request: the page is now on top, so it is returned without being
    // moved.
    logs.clear();
    EXPECT_EQ(LWControllerRouter::sharedRouter()->route(param), page);
    EXPECT_TRUE(logged("single instance is at visible path,do not need move to top"));
}

TEST(LWControllerRouteParamTest, DescriptionAndCopy) {
    LWControllerRouteParam param("zuderezado://about", 4);
    // 9 has no name of its own: description() prints it as the default mode, while copy() keeps
    // the raw number.
    param.instanceMode = 9;
    EXPECT_EQ(param.description(),
              "LWControllerRouteParam url:zuderezado://about launchMode:LWControllerLaunchModePushNavigation "
              "singleInstanceShowMode:LWControllerInstanceShowModeDefault instanceMode:LWControllerInstanceModeDefault");
    auto copy = param.copy();
    EXPECT_EQ(copy->url, param.url);
    EXPECT_EQ(copy->launchMode, 4);
    EXPECT_EQ(copy->instanceMode, 9);
    EXPECT_TRUE(copy->bAnimate);
}

}  // namespace

namespace {

// Controller-tree operations across nested navigation controllers.
class LWControllerTreeTest : public LWControllerRouterTest {
protected:
    // Puts a page inside a container on nav, without animation, and returns the page, not the
    // container. The result is null if the route fails, so callers check it first.
    std::shared_ptr<RoutedPage> pushWrapped() {
        auto param = request("zuderezado://routedpage", LWControllerLaunchModePushNavigation);
        param->bAnimate = false;
        auto page = std::dynamic_pointer_cast<RoutedPage>(LWControllerRouter::sharedRouter()->route(param));
        driver.settle();
        return page;
    }
};

TEST_F(LWControllerTreeTest, BackPopsTheInnerStackThenTheContainer) {
    auto page = pushWrapped();
    ASSERT_NE(page, nullptr);
    auto container = page->containerController();
    // The tree is now nav [root, container [page, inner]], with two stacks to go back through.
    auto inner = std::make_shared<UIViewController>();
    container->rootNavigationController()->pushViewController(inner, false);
    driver.settle();
    EXPECT_TRUE(lw_isInControllerTreeVisiblePath(inner));
    EXPECT_FALSE(lw_isInControllerTreeVisiblePath(page)) << "below the top of its stack";
    EXPECT_EQ(lw_innerMostNavigationController(nav), container->rootNavigationController());
    EXPECT_EQ(lw_innerMostNavigationControllerWithNavigationBarHidden(nav, true), nav)
        << "the container's own bar is shown, so the outer hidden-bar stack is the one";
    EXPECT_EQ(lw_findInstanceAtChildrenByClass(nav, RoutedPage::class_()), page);

    // Starts as true so that the check below fails unless the callback has run, and run before
    // lw_removeFromControllerTree returns.
    bool removed = true;
    lw_removeFromControllerTree(page, [&removed](bool r) { removed = r; });
    EXPECT_FALSE(removed) << "its container holds a further page";

    // Going back works from the inside out: the first call pops inner, the second finds page at
    // the bottom of its stack and pops the container from nav, and the third has nothing left and
    // returns false.
    EXPECT_TRUE(lw_back(inner));
    driver.settle();
    EXPECT_EQ(container->rootNavigationController()->topViewController(), page);
    EXPECT_TRUE(lw_back(page)) << "the root of a container pops the container";
    driver.settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_FALSE(lw_back(root)) << "nothing to go back to";
    page->received.clear();
}

TEST_F(LWControllerTreeTest, PresentedContainerGoesBackByDismissal) {
    // This mode presents a new LWNavigationController with a hidden bar over nav. Going back from
    // the page inside has to end in dismissing that controller, not in popping a stack.
    auto param = request("zuderezado://routedpage", LWControllerLaunchModePresentNavigation);
    param->bAnimate = false;
    auto page = std::dynamic_pointer_cast<RoutedPage>(LWControllerRouter::sharedRouter()->route(param));
    driver.settle();
    ASSERT_NE(page, nullptr);
    auto presented = std::dynamic_pointer_cast<LWNavigationController>(nav->presentedViewController());
    ASSERT_NE(presented, nullptr);
    EXPECT_TRUE(presented->isNavigationBarHidden());
    EXPECT_EQ(lw_topMostController(), presented);
    EXPECT_TRUE(lw_isInControllerTreeVisiblePath(page));
    EXPECT_TRUE(lw_back(page));
    driver.settle();
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    page->received.clear();
}

TEST_F(LWControllerTreeTest, ClearToTopSwitchesTabAndStack) {
    auto first = std::make_shared<UIViewController>();
    auto below = std::make_shared<UIViewController>();
    auto above = std::make_shared<UIViewController>();
    auto stack = std::make_shared<UINavigationController>(below);
    stack->pushViewController(above, false);
    auto tab = std::make_shared<UITabBarController>();
    // The first tab stays selected. Reaching below takes a tab switch and a pop; above is already
    // on top of its stack and takes the tab switch alone.
    tab->setViewControllers({first, stack});
    nav->pushViewController(tab, false);
    driver.settle();
    ASSERT_EQ(tab->selectedViewController(), first);

    EXPECT_FALSE(lw_canClearToTopUseAnimation(below)) << "two switches: stack and tab";
    EXPECT_TRUE(lw_canClearToTopUseAnimation(above));
    // Animation is requested although two switches are needed; the end state must be right all the
    // same.
    EXPECT_TRUE(lw_clearToTop(below, true));
    driver.settle();
    EXPECT_EQ(tab->selectedViewController(), stack);
    EXPECT_EQ(stack->topViewController(), below);
    EXPECT_TRUE(lw_isInControllerTreeVisiblePath(below));
}

TEST_F(LWControllerTreeTest, ContainerMovesUnderADoubleHeightStatusBarOnlyOnSystem10) {
    // A container at y 20 under a 40-point status bar moves to 0 on 10.3 and stays at 20 on both
    // 9.0 and 11.0, so the rule is tied to major version 10 and is not an upper or lower bound.
    for (const auto& [version, expectedY] : std::vector<std::pair<std::string, double>>{{"10.3", 0}, {"11.0", 20}, {"9.0", 20}}) {
        // A copy: the changes take effect with setCurrent().
        auto profile = KVDeviceProfile::current();
        profile.systemVersion = version;
        profile.statusBarHeight = 40;
        KVDeviceProfile::setCurrent(profile);
        auto container = LWContainerViewController::initWithRootViewController(std::make_shared<UIViewController>());
        container->view()->setFrame(CGRectMake(0, 20, 375, 792));
        // Called directly, as the container is in no window and no layout pass would reach it.
        container->viewWillLayoutSubviews();
        EXPECT_EQ(container->view()->frame().origin.y, expectedY) << version;
        EXPECT_EQ(container->rootNavigationController()->view()->frame().size.height, 792) << version;
    }
    // The profile is global. The loop uses EXPECT rather than ASSERT, so a failed check does not
    // skip this reset.
    KVDeviceProfile::resetCurrent();
}

}  // namespace
