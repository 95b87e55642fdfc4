/*
 * Drives the app's router end to end against a real window: a test hands over an address, lets the
 * driver run the UI, then looks at the navigation stacks. A pushed page sits two levels down,
 * since the outer stack holds a container whose own stack holds the page. The router, the user,
 * the reachability state and the window are shared by the tests, so set-up and tear-down bring
 * them back to a known start. showRoot or showTabBar has to run before topPage, which reads the
 * outer stack.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "JQPlatform/JQLifecycleManager.h"
#include "QVRouter/JQLifecycleRouter.h"
#include "JQRouter/JQLifecycleRouterScheme.h"
#include "QVRouter/JQRouterConfig.h"
#include "Net/KVReachability.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVWebResource/QVWebResourceManager.h"
#include "UIKit/KVTestDriver.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSPathUtilities.h"
#include "JQFoundation/NSString+JQURL.h"
#include "QVTabBar/QVTabBarController.h"
#include "QVUser/QVUserManager.h"
#include "support/TestSupport.h"
#include "LWRouter/UIViewController+LWControllerTree.h"

namespace {

// A routed page that keeps what it was routed with.
class OrderPage : public UIViewController, public LWRouteTargetProtocol, public LWContainerViewControllerProtocol {
    OBJC_CLASS(OrderPage, UIViewController)
public:
    static std::string urlPath() { return "zuderezado://orderdetail"; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter() {
        return LWControllerRouterConfig::initWithUrlPath(urlPath());
    }
    // Keeps the parameters and the container as they are at the moment of delivery. Looking the
    // container up later would not show whether the page was already inside it when its parameters
    // came.
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override {
        // The cast throws std::bad_any_cast if the parameters hold anything but a JSON value, so a
        // change of type in the router fails the test here.
        query = std::any_cast<nlohmann::json>(param->params);
        containerWhenReceived = containerController();
    }
    nlohmann::json query;
    // Weak, because the container's stack already owns the page: a strong pointer back would keep
    // both alive after a pop.
    std::weak_ptr<LWContainerViewController> containerWhenReceived;
};

// Static methods are not virtual. An inherited configureRouter would call OrderPage's urlPath and
// register the order address again, so each subclass repeats both methods; the receiving code and
// the two fields are inherited as they are.
class WebPage : public OrderPage {
    OBJC_CLASS(WebPage, OrderPage)
public:
    static std::string urlPath() { return "zuderezado://webview"; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter() {
        return LWControllerRouterConfig::initWithUrlPath(urlPath());
    }
};

// Answers the home tab's route while the tab bar is not the root.
class HomeStandIn : public OrderPage {
    OBJC_CLASS(HomeStandIn, OrderPage)
public:
    static std::string urlPath() { return "zuderezado://homepage"; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter() {
        return LWControllerRouterConfig::initWithUrlPath(urlPath());
    }
};

class LoginPage : public OrderPage {
    OBJC_CLASS(LoginPage, OrderPage)
public:
    static std::string urlPath() { return "zuderezado://login"; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter() {
        return LWControllerRouterConfig::initWithUrlPath(urlPath());
    }
};

}  // namespace

LW_EXPORT_ROUTE(OrderPage);
LW_EXPORT_ROUTE(WebPage);
LW_EXPORT_ROUTE(HomeStandIn);
LW_EXPORT_ROUTE(LoginPage);

namespace {

class QVRouterTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The directory is a static local, so it lives
    // until the program ends and the keychain and container paths below it stay valid for each
    // test.
    static void SetUpTestSuite() {
        static kvtest::TempDir dir("kv-qvrouter");
        ::setenv("KV_KEYCHAIN", (dir.path() / "keychain.json").c_str(), 1);
        KVAppContainer::setRoot((dir.path() / "container").string());
    }
    // Starts each test online and with a fresh key window. A test that needs another network state
    // sets it after this, usually once its root is shown.
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        JQLifecycleManager::instance()->registerModuleClass(JQLifecycleRouterScheme::class_(), "RouterScheme",
                                                            {{"scheme", "zuderezado"}, {"web_target", "jqwebview"}});
        KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::ReachableViaWiFi);
        JQRouterConfig::apply();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
    }
    // Takes back what a test may have left in the shared objects. Without this an offline state or
    // a logged-in user would carry over into the next test, and the router would keep the old
    // stack as its root.
    void TearDown() override {
        KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::ReachableViaWiFi);
        JQRouter::instance()->setRootNavigationController(nullptr);
        JQRouter::instance()->registerDelegate(nullptr);
        auto user = QVUserManager::currentUser();
        user->setUserId(std::nullopt);
        user->setToken(std::nullopt);
        KVTestDriver::resetUIState();
        driver.settle(30);
    }
    // The window's root navigation stack, headed by `first`.
    void showRoot(const std::shared_ptr<UIViewController>& first) {
        // The outer bar is hidden because a routed page shows the bar of its own container. The
        // stack becomes the window's root before the router gets it, and the wait lets the first
        // layout finish before a test routes anything.
        nav = std::make_shared<LWNavigationController>(first);
        nav->setNavigationBarHidden(true, false);
        window->setRootViewController(nav);
        JQRouter::instance()->setRootNavigationController(nav);
        driver.settle();
    }
    void showTabBar() {
        tab = QVTabBarController::create();
        showRoot(tab);
    }
    // Goes from the outer stack's top to the container and on to the top of the container's own
    // stack. The result is null when the top is the tab bar or another plain controller, or when
    // the page is of a different class, so a test can use it to check that nothing opened.
    template <class T>
    std::shared_ptr<T> topPage() const {
        auto container = std::dynamic_pointer_cast<LWContainerViewController>(nav->topViewController());
        return container ? std::dynamic_pointer_cast<T>(container->rootNavigationController()->topViewController()) : nullptr;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<LWNavigationController> nav;
    std::shared_ptr<QVTabBarController> tab;
    KVTestDriver driver;
};

TEST_F(QVRouterTest, AUrlWithAQueryPushesItsPageInAContainerWithTheParameters) {
    showTabBar();
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://orderdetail?orderId=42&from=push");
    driver.settle();
    auto page = topPage<OrderPage>();
    ASSERT_TRUE(page);
    // Query values stay texts: orderId arrives as "42", not as the number 42.
    EXPECT_EQ(page->query, (nlohmann::json{{"orderId", "42"}, {"from", "push"}}));
    // The container has to be in place before receiveRoute runs; a page pushed first and wrapped
    // later would have stored an empty pointer.
    EXPECT_EQ(page->containerWhenReceived.lock(), nav->topViewController());
    // The tab bar is the first entry and the container the second. The page itself does not count
    // here.
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(LWClassURLPath(OrderPage::class_()), "zuderezado://orderdetail");
    // A class without an exported route has no address, and the lookup gives nullopt rather than
    // an empty text.
    EXPECT_EQ(LWClassURLPath(UIViewController::class_()), std::nullopt);
}

TEST_F(QVRouterTest, ATabUrlSelectsItsTabAndClearsWhatCoversTheTabBar) {
    showTabBar();
    EXPECT_EQ(JQRouterConfig::tabUrls(),
              (std::vector<std::string>{"zuderezado://homepage", "zuderezado://mall", "zuderezado://tabstore",
                                        "zuderezado://tabgame", "zuderezado://mine"}));
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://orderdetail?orderId=1");
    driver.settle();
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://orderdetail?orderId=2");
    driver.settle();
    JQRouter::instance()->presentViewControllerByUrl("zuderezado://orderdetail?orderId=3");
    driver.settle();
    // Three entries are the tab bar and two containers. The third order page is presented over the
    // stack and so is not counted.
    ASSERT_EQ(nav->viewControllers().size(), 3u);
    ASSERT_TRUE(nav->presentedViewController());

    // Logged out, too: a routed tab switch skips the login rule.
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://mine");
    driver.settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_FALSE(nav->presentedViewController());
    // A tab's index is its place in the list above: mine is the fifth address, so index 4, and
    // tabstore below is the third, so index 2.
    EXPECT_EQ(tab->selectedIndex(), 4u);
    EXPECT_TRUE(tab->segmentsTabbar()->segmentCells()[4]->isSelected());
    EXPECT_TRUE(lw_isInControllerTreeVisiblePath(tab->viewControllers()[4]));

    JQRouter::instance()->route("zuderezado://tabstore");
    driver.settle();
    EXPECT_EQ(tab->selectedIndex(), 2u);
}

TEST_F(QVRouterTest, BeforeTheTabBarIsTheRootTabUrlsRouteLikeAnyOther) {
    showRoot(std::make_shared<UIViewController>());
    // The list of tab addresses depends on the current root. With a plain controller as root it is
    // empty, so the homepage address is looked up among the exported pages and finds HomeStandIn.
    EXPECT_TRUE(JQRouterConfig::tabUrls().empty());
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://homepage");
    driver.settle();
    EXPECT_TRUE(topPage<HomeStandIn>());
}

TEST_F(QVRouterTest, WebPagesWaitForTheNetwork) {
    showTabBar();
    struct Case {
        KVReachabilityStatus status;
        bool opens;
    };
    // NotReachable alone blocks the page. Unknown counts as online, so a start before the first
    // network report does not refuse web pages.
    for (const auto& c : {Case{KVReachabilityStatus::NotReachable, false}, Case{KVReachabilityStatus::Unknown, true},
                          Case{KVReachabilityStatus::ReachableViaWWAN, true}}) {
        SCOPED_TRACE(static_cast<long>(c.status));
        KVReachability::sharedReachability()->setStatus(c.status);
        // Drops the page of the case before; otherwise topPage could find that one and a refused
        // push would look as if it had opened.
        nav->popToRootViewControllerAnimated(false);
        driver.settle(3);
        JQRouter::instance()->pushViewControllerByUrl("zuderezado://webview?url=https%3A%2F%2Fexample.com");
        // Runs just until the UI is idle, because the toast has to be still on screen for the
        // check below. The longer wait after the checks lets it run out, so that it is gone before
        // the next case.
        driver.runUntilIdle();
        EXPECT_EQ(static_cast<bool>(topPage<WebPage>()), c.opens);
        EXPECT_EQ(static_cast<bool>(driver.findByText(kQVRouterOfflineToast)), !c.opens);
        driver.settle(3);
        EXPECT_FALSE(driver.findByText(kQVRouterOfflineToast)) << "the toast goes after 2 s";
    }
}

// Offline, a page of the H5 host that ships as an offline resource is refused
// like any other: the member hears that the network is down.
TEST_F(QVRouterTest, OfflineEvenAPageWithAnOfflineCopyIsRefused) {
    kvtest::TempDir bundle("kv-qvrouter-bundle");
    kvtest::writeFile(bundle.path() / "QVWebResource.bundle" / "qvshops.json", "{}");
    const auto previous = NSBundle::mainBundle()->bundlePath();
    // The bundle path is shared by the whole program, so the path from before is kept and put back
    // at the end of the test.
    NSBundle::setMainBundlePath(bundle.str());
    QVWebResourceManager::sharedManager()->updateVerion(0, "qvshops");
    const std::string page = QVNetConfig::sharedInstance()->getH5Host() + "/qvshops.json";
    // Shows first that the offline copy can be found. The refusal below then cannot come from a
    // missing resource.
    ASSERT_TRUE(QVWebResourceManager::sharedManager()->resourcePathWithKey("qvshops")) << "the copy is there";

    showTabBar();
    KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::NotReachable);
    // The page's address travels as one value of the outer query, so its own separators have to be
    // percent-encoded.
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://webview?url=" + urlEncode(page));
    driver.runUntilIdle();
    EXPECT_FALSE(topPage<WebPage>());
    EXPECT_TRUE(driver.findByText(kQVRouterOfflineToast));
    NSBundle::setMainBundlePath(previous);
}

TEST_F(QVRouterTest, BackAndTreeOperationsWorkAcrossNestedNavigationControllers) {
    showTabBar();
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://orderdetail?orderId=1");
    driver.settle();
    auto page = topPage<OrderPage>();
    ASSERT_TRUE(page);
    auto container = page->containerController();
    auto inner = container->rootNavigationController();
    // From the topmost controller the search goes down to the container's own stack, which is
    // where a further page would be pushed.
    EXPECT_EQ(lw_innerMostNavigationController(lw_topMostController()), inner);
    // With the hidden-bar condition the inner stack does not qualify and the outer one, whose bar
    // showRoot hid, is returned.
    EXPECT_EQ(lw_innerMostNavigationControllerWithNavigationBarHidden(nav, true), nav)
        << "the container's own bar shows";

    // A second page inside the container's own stack.
    auto second = std::make_shared<OrderPage>();
    inner->pushViewController(second, true);
    driver.settle();
    EXPECT_TRUE(lw_isInControllerTreeVisiblePath(second));
    EXPECT_FALSE(lw_isInControllerTreeVisiblePath(page));
    // Starts as true, so the false checked below can only have been set by the callback.
    bool removed = true;
    lw_removeFromControllerTree(page, [&](bool r) { removed = r; });
    EXPECT_FALSE(removed) << "its container holds two pages";

    // With two pages in the inner stack, going back pops one of them and leaves the container
    // where it is.
    EXPECT_TRUE(lw_back(second));
    driver.settle();
    EXPECT_EQ(inner->topViewController(), page);
    // On the container's root page, going back pops the container.
    EXPECT_TRUE(lw_back(page));
    driver.settle();
    EXPECT_EQ(nav->topViewController(), tab);

    // A page presented with its own stack is dismissed.
    JQRouter::instance()->presentViewControllerByUrl("zuderezado://orderdetail?orderId=9");
    driver.settle();
    // Presenting builds one more level than pushing: a navigation controller is presented, it
    // holds the container, and the container's stack holds the page. Going back from that page has
    // to close the whole presentation.
    auto presented = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
    ASSERT_TRUE(presented);
    auto presentedContainer = std::dynamic_pointer_cast<LWContainerViewController>(presented->topViewController());
    auto presentedPage = presentedContainer->rootNavigationController()->topViewController();
    EXPECT_TRUE(lw_back(presentedPage));
    driver.settle();
    EXPECT_FALSE(nav->presentedViewController());
}

TEST_F(QVRouterTest, TheBackSwipeOfARoutedPagePopsItsContainer) {
    showTabBar();
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://orderdetail?orderId=1");
    driver.settle();
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    // The page is alone in its container's stack, so there is nothing to pop inside; the swipe has
    // to move the outer stack.
    driver.edgeSwipeBack(0.6, 0.2);
    driver.settle();
    EXPECT_EQ(nav->topViewController(), tab);
}

TEST_F(QVRouterTest, TheLifecycleModuleInstallsTheDelegateAndLoginIsNeverIntercepted) {
    // Cleared first, so that the delegate found below can only have been installed by the module's
    // launch call.
    JQRouter::instance()->registerDelegate(nullptr);
    auto module = std::make_shared<JQLifecycleRouter>();
    EXPECT_EQ(module->initWithConfig(nlohmann::json::object()), module);
    EXPECT_TRUE(module->applicationDidFinishLaunchingWithOptions(nullptr, {}));
    EXPECT_EQ(JQRouter::instance()->routerDelegate(), JQRouterConfig::instance());
    EXPECT_FALSE(JQRouterConfig::instance()->loginInterceptor(nullptr, [] {}));
    EXPECT_FALSE(JQRouterConfig::instance()->executeAction(nullptr)) << "a URL of a foreign scheme";
}

TEST_F(QVRouterTest, ATabTouchedWhileLoggedOutOpensLoginThroughTheRouter) {
    showTabBar();
    // The user has neither id nor token at this point. A touch on the tab follows the login rule,
    // unlike the routed switch to a tab in the earlier test, and the selection stays on the first
    // tab.
    driver.tap(tab->segmentsTabbar()->segmentCells()[1]);
    driver.settle();
    EXPECT_TRUE(topPage<LoginPage>());
    EXPECT_EQ(tab->selectedIndex(), 0u);

    nav->popToRootViewControllerAnimated(false);
    driver.settle();
    auto user = QVUserManager::currentUser();
    // Id and token are both set before the same tab is tapped again; now the tab changes and
    // nothing is pushed over the tab bar.
    user->setUserId("8812");
    user->setToken("tok-8812");
    driver.tap(tab->segmentsTabbar()->segmentCells()[1]);
    driver.settle();
    EXPECT_EQ(tab->selectedIndex(), 1u);
    EXPECT_EQ(nav->topViewController(), tab);
}

}  // namespace
