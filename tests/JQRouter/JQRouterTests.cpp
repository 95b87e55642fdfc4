/*
 * Drives JQRouter against a real window and navigation controller and checks which page ends up on
 * the stack. A URL or bare target becomes a route model, the delegate is asked first, and only
 * when it declines is the page registered for that URL pushed inside a container. The router and
 * the lifecycle manager are singletons, so the fixture connects them before each test and detaches
 * the navigation controller afterwards. Pushes and pops are followed by a settle of the driver
 * before the stack is read.
 */
#include <gtest/gtest.h>

#include "JQPlatform/JQLifecycleManager.h"
#include "JQRouter/JQLifecycleRouterScheme.h"
#include "JQRouter/JQRouter.h"
#include "UIKit/KVTestDriver.h"
#include "LWRouter/UIViewController+LWControllerTree.h"

namespace {

class LoginPage : public UIViewController, public LWRouteTargetProtocol, public LWContainerViewControllerProtocol {
    OBJC_CLASS(LoginPage, UIViewController)
public:
    static std::shared_ptr<LWControllerRouterConfig> configureRouter() {
        return LWControllerRouterConfig::initWithUrlPath("zuderezado://login");
    }
    // The cast throws std::bad_any_cast unless the parameters arrive as a json value, so it also
    // checks the type the router hands over.
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override {
        query = std::any_cast<nlohmann::json>(param->params);
    }
    nlohmann::json query;
};

// Deriving from LoginPage lets pushedPage() find either page with its one cast.
class WebPage : public LoginPage {
    OBJC_CLASS(WebPage, LoginPage)
public:
    static std::shared_ptr<LWControllerRouterConfig> configureRouter() {
        return LWControllerRouterConfig::initWithUrlPath("zuderezado://webview");
    }
};

// Takes over the "tab..." hosts, as the app's delegate does for tab switches.
class TabDelegate : public JQRouterActionDelegate {
public:
    // True means handled, and the router then pushes nothing. The model may be null, and rfind
    // from position 0 matches only a prefix: "tabstore" is taken, "login" is not.
    bool executeAction(const std::shared_ptr<JQRouteModel>& model) override {
        asked.push_back(model ? model->host : "<nil>");
        return model && model->host.rfind("tab", 0) == 0;
    }
    std::vector<std::string> asked;
};

}  // namespace

LW_EXPORT_ROUTE(LoginPage);
LW_EXPORT_ROUTE(WebPage);

namespace {

class JQRouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        // These values make "zuderezado" the scheme the router accepts and adds to bare targets,
        // and "webview" the host whose carried URL may be unwrapped.
        JQLifecycleManager::instance()->registerModuleClass(JQLifecycleRouterScheme::class_(), "RouterScheme",
                                                            {{"scheme", "zuderezado"}, {"web_target", "webview"}});
        root = std::make_shared<UIViewController>();
        nav = std::make_shared<LWNavigationController>(root);
        nav->setNavigationBarHidden(true, false);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        JQRouter::instance()->setRootNavigationController(nav);
        JQRouter::instance()->registerDelegate(delegate);
        driver.runUntilIdle();
    }
    // The router outlives the test, so it must let go of this navigation controller before the UI
    // state is reset.
    void TearDown() override {
        JQRouter::instance()->setRootNavigationController(nullptr);
        KVTestDriver::resetUIState();
        driver.settle(30);
    }
    // Looks through the container: its inner navigation controller holds the page as first entry.
    // Null when the top is no container, as when only the root is left.
    std::shared_ptr<LoginPage> pushedPage() const {
        auto container = std::dynamic_pointer_cast<LWContainerViewController>(nav->topViewController());
        return container ? std::dynamic_pointer_cast<LoginPage>(container->rootNavigationController()->viewControllers().front())
                         : nullptr;
    }

    // gtest makes a new fixture for each test, so the list of asked hosts starts empty.
    std::shared_ptr<TabDelegate> delegate = std::make_shared<TabDelegate>();
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<LWNavigationController> nav;
    std::shared_ptr<UIWindow> window;
    KVTestDriver driver;
};

TEST_F(JQRouterTest, PushByUrlWrapsThePageAndMergesCallerParameters) {
    // The blanks and the newline around the URL are dropped, and the number 2 replaces the query's
    // a=1.
    JQRouter::instance()->pushViewControllerByUrl(" zuderezado://login?from=mine&a=1\n", {{"a", 2}});
    driver.settle();
    auto page = pushedPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->query, (nlohmann::json{{"from", "mine"}, {"a", 2}})) << "the caller's value wins";
    EXPECT_EQ(JQRouter::instance()->topVisibleViewController(), page);
    // The top visible controller is the page inside the container, the topmost one is the
    // container itself.
    EXPECT_EQ(JQRouter::instance()->topMostViewController(), nav->topViewController());

    JQRouter::instance()->popViewControllerAnimated(false);
    driver.settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u) << "the container's root pops its container";
}

TEST_F(JQRouterTest, WrappedAppUrlsAreUnwrapped) {
    const auto login = std::string("zuderezado://login");
    auto model = JQRouter::routeModelWithUrl("zuderezado://subject?subjecturl=" +
                                             std::string("zuderezado%3A%2F%2Fwebview%3Furl%3Dzuderezado%253A%252F%252Flogin"));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->urlPath(), login);

    auto web = JQRouter::routeModelWithUrl("zuderezado://webview?url=https%3A%2F%2Fexample.test%2Fa");
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->urlPath(), "zuderezado://webview") << "a carried page of another scheme stays wrapped";
    EXPECT_EQ(web->query["url"], "https://example.test/a");
}

TEST_F(JQRouterTest, ForeignOrBrokenUrlsRouteNothing) {
    // Covers a foreign scheme, blank input, a scheme without a host, a scheme in the wrong case
    // and a page nobody registered. Settling inside the loop ties a wrong push to its URL.
    for (const std::string url : {"https://example.test/login", "", "   ", "zuderezado", "ZUDEREZADO://login", "zuderezado://nosuchpage"}) {
        JQRouter::instance()->pushViewControllerByUrl(url);
        driver.settle();
        EXPECT_EQ(nav->viewControllers().size(), 1u) << url;
    }
    EXPECT_EQ(delegate->asked.front(), "<nil>") << "the delegate is asked even without a model";
}

TEST_F(JQRouterTest, TabUrlsGoToTheDelegate) {
    JQRouter::instance()->pushViewControllerByTarget("tabstore");
    driver.settle();
    EXPECT_EQ(delegate->asked, (std::vector<std::string>{"tabstore"}));
    EXPECT_EQ(nav->viewControllers().size(), 1u) << "the delegate handled it";

    JQRouter::instance()->pushViewControllerByTarget("login");
    driver.settle();
    EXPECT_NE(pushedPage(), nullptr) << "the scheme prefix was added";
    // The class is matched against the page although a container wraps it; a null class matches
    // nothing.
    EXPECT_TRUE(JQRouter::instance()->popToViewControllerClass(LoginPage::class_(), false));
    EXPECT_FALSE(JQRouter::instance()->popToViewControllerClass(nullptr, false));
}

}  // namespace
