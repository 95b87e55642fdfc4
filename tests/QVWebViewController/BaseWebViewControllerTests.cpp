// The kit's own web page controller over real pages from the local server:
// history and the back and close buttons, the progress bar, the title and
// the page's script panels shown as the app's alerts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "JQWebViewKit/JQBaseWebViewController.h"
#include "JQWebViewKit/JQWKWebViewPool.h"
#include "LocalServer/KVBrandPagesServer.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIWindow.h"
#include "WebScreenSupport.h"

using namespace webtest;

namespace {

class BaseWebViewControllerTest : public WebScreenTest {
protected:
    void SetUp() override {
        WebScreenTest::SetUp();
        KVBrandPages::install(env().server());
        QVWebSettings::trustBrandCertificates();
        // The pool outlives a case: views an earlier case parked there would
        // be handed out before the ones this case parks.
        JQWKWebViewPool::sharedInstance()->cleanReusableViews();
        base = std::make_shared<UIViewController>();
        stack = std::make_shared<UINavigationController>(base);
        window->setRootViewController(stack);
        // The app's alerts show over the router's top screen.
        JQRouter::instance()->setRootNavigationController(stack);
        driver.settle();
    }

    void TearDown() override {
        stack.reset();
        base.reset();
        WebScreenTest::TearDown();
    }

    std::shared_ptr<UIViewController> base;
    std::shared_ptr<UINavigationController> stack;

    std::string page(const std::string& name) const { return KVBrandPages::pageURL(env().server(), name); }

    std::shared_ptr<JQBaseWebViewController> show(const std::string& url) {
        auto controller = JQBaseWebViewController::initWithURLString(url);
        stack->pushViewController(controller, false);
        driver.settle();
        return controller;
    }

    static std::string pageURL(const std::shared_ptr<JQBaseWebViewController>& controller) {
        auto url = controller->webView()->URL();
        return url ? url->absoluteString() : std::string();
    }

    // Alerts fade in on the test clock while the page waits in real time.
    bool shown(const std::string& text) {
        for (int i = 0; i < 300; ++i) {
            if (waitFor([&] { return driver.findByText(text) != nullptr; }, 0.1)) return true;
            driver.advance(0.1);
        }
        return false;
    }

    static size_t leftItems(const std::shared_ptr<JQBaseWebViewController>& controller) {
        return controller->navigationItem()->leftBarButtonItems().size();
    }
};

TEST_F(BaseWebViewControllerTest, BackWalksThePageHistoryThenLeavesAndTheTitleFollowsThePage) {
    auto controller = show(page("links.html"));
    ASSERT_TRUE(waitFor([&] { return controller->navigationItem()->title() == "Links"; }));
    EXPECT_EQ(leftItems(controller), 1u) << "only back while the page has no history";

    controller->webView()->evaluateJavaScript("document.getElementById('first').click()", nullptr);
    ASSERT_TRUE(waitFor([&] { return controller->navigationItem()->title() == "Korvane Pages" && !controller->isLoading(); }));
    EXPECT_EQ(pageURL(controller), page("title.html"));
    ASSERT_TRUE(waitFor([&] { return leftItems(controller) == 2u; })) << "back and close once there is history";
    EXPECT_EQ(controller->navigationItem()->leftBarButtonItems()[1], controller->closeItem());

    // Back through the button's own action: the page history first.
    ASSERT_TRUE(driver.tap(controller->backItem()->kvView()));
    ASSERT_TRUE(waitFor([&] { return pageURL(controller) == page("links.html") && !controller->isLoading(); }));
    driver.settle();
    EXPECT_EQ(stack->topViewController(), controller) << "a step back in the page stays on the screen";
    EXPECT_TRUE(waitFor([&] { return controller->navigationItem()->title() == "Links"; }));

    // Nothing left to walk back: the screen goes.
    ASSERT_TRUE(driver.tap(controller->backItem()->kvView()));
    driver.settle();
    EXPECT_EQ(stack->topViewController(), base);

    // Close leaves at once, whatever the history.
    auto second = show(page("links.html"));
    ASSERT_TRUE(waitFor([&] { return second->navigationItem()->title() == "Links"; }));
    second->webView()->evaluateJavaScript("document.getElementById('second').click()", nullptr);
    ASSERT_TRUE(waitFor([&] { return pageURL(second) == page("blank.html") && leftItems(second) == 2u; }));
    ASSERT_TRUE(driver.tap(second->closeItem()->kvView()));
    driver.settle();
    EXPECT_EQ(stack->topViewController(), base);
}

TEST_F(BaseWebViewControllerTest, BackOnAPooledViewLeavesRatherThanShowingTheParkedPage) {
    // A view handed back to the pool is parked on the blank reuse page; the
    // next screen that gets it must not walk back onto it.
    std::shared_ptr<JQBaseWebView> parked;
    {
        auto first = show(page("title.html"));
        ASSERT_TRUE(waitFor([&] { return first->navigationItem()->title() == "Korvane Pages"; }));
        parked = first->webView();
        stack->popViewControllerAnimated(false);
        driver.settle();
    }
    ASSERT_TRUE(waitFor([&] {
        auto url = parked->URL();
        return url && url->scheme() == "kwebkit" && !parked->isLoading();
    }));
    driver.advance(2.5);
    driver.runUntilIdle();
    auto controller = show(page("links.html"));
    ASSERT_EQ(controller->webView(), parked);
    parked.reset();
    ASSERT_TRUE(waitFor([&] { return controller->navigationItem()->title() == "Links" && !controller->isLoading(); }));
    ASSERT_TRUE(controller->webView()->WKWebView::canGoBack()) << "the reuse page is in the engine's history";
    EXPECT_FALSE(controller->canGoBack());
    ASSERT_TRUE(driver.tap(controller->backItem()->kvView()));
    driver.settle();
    EXPECT_EQ(stack->topViewController(), base);
    EXPECT_EQ(pageURL(controller), page("links.html")) << "the parked page was never shown";
}

TEST_F(BaseWebViewControllerTest, TheProgressBarRunsUnderTheBarGoesAfterALoadAndStaysAtNineTenthsAfterAFailure) {
    auto controller = show(page("title.html"));
    const auto& bar = controller->progressView();
    ASSERT_TRUE(waitFor([&] { return bar->superview() != nullptr && !controller->isLoading(); }));
    EXPECT_EQ(bar->superview(), stack->navigationBar());
    EXPECT_DOUBLE_EQ(bar->frame().origin.y, stack->navigationBar()->bounds().size.height);
    driver.advance(0.6);
    driver.runUntilIdle();
    EXPECT_FLOAT_EQ(bar->progress(), 0.0f) << "faded out after the load and emptied";
    EXPECT_FALSE(bar->isHidden());
    EXPECT_FLOAT_EQ(bar->alpha(), 1.0f);

    // A load that the engine reports as failed shows the bar at 0.9, and
    // it stays there (only a load that reaches its end takes the bar away).
    const std::string refused = "https://127.0.0.1:1/h5/pages/title.html";
    auto failing = show(refused);
    ASSERT_TRUE(waitFor([&] { return !failing->isLoading(); }));
    driver.advance(0.6);
    driver.runUntilIdle();
    failing->webViewDidFailNavigation(failing->webView().get(), nullptr,
                                      NSError::errorWithDomain("NSURLErrorDomain", -1004));
    driver.advance(0.6);
    driver.runUntilIdle();
    EXPECT_FLOAT_EQ(failing->progressView()->progress(), 0.9f);
    EXPECT_FLOAT_EQ(failing->progressView()->alpha(), 1.0f);

    // With the bar hidden on a tall screen, the bar sits 44 points down the page.
    stack->setNavigationBarHidden(true);
    auto hidden = show(page("blank.html"));
    ASSERT_TRUE(waitFor([&] { return hidden->progressView()->superview() != nullptr; }));
    EXPECT_EQ(hidden->progressView()->superview(), hidden->webView());
    EXPECT_DOUBLE_EQ(hidden->progressView()->frame().origin.y, 44);
}

namespace {
class NoAnswerHandler : public WKURLSchemeHandler {
public:
    void webViewStartURLSchemeTask(WKWebView*, const std::shared_ptr<WKURLSchemeTask>&) override {}
    void webViewStopURLSchemeTask(WKWebView*, const std::shared_ptr<WKURLSchemeTask>&) override {}
};
}  // namespace

TEST_F(BaseWebViewControllerTest, KitOperationsReachTheWebViewsAndTheInterceptHookCancels) {
    auto handler = std::make_shared<NoAnswerHandler>();
    JQBaseWebViewController::registerSupportProtocolWithHTTP(false, {"kvtestscheme"}, handler);
    EXPECT_EQ(JQBaseWebView::registeredProtocolForScheme("kvtestscheme"), handler);
    JQBaseWebViewController::unregisterSupportProtocolWithHTTP(false, {"kvtestscheme"}, handler);
    EXPECT_EQ(JQBaseWebView::registeredProtocolForScheme("kvtestscheme"), nullptr);

    auto controller = show(page("blank.html"));
    controller->syncCustomUserAgentWithType(0, "KVTestAgent/1");
    EXPECT_EQ(controller->webView()->customUserAgent().value_or(""), "KVTestAgent/1");

    std::optional<WKNavigationActionPolicy> decided;
    controller->interceptRequestWithNavigationAction(nullptr, [&](WKNavigationActionPolicy p) { decided = p; });
    ASSERT_TRUE(decided);
    EXPECT_EQ(*decided, WKNavigationActionPolicy::Cancel);
}

TEST_F(BaseWebViewControllerTest, ScriptPanelsAreTheAppsAlertsAndThePageGetsTheAnswers) {
    auto controller = show(page("panels.html"));
    ASSERT_TRUE(shown("Hello from the page"));
    ASSERT_TRUE(driver.tapText("确定"));
    ASSERT_TRUE(shown("Go on?"));
    ASSERT_TRUE(driver.tapText("确定"));
    ASSERT_TRUE(shown("Your name?"));
    ASSERT_TRUE(driver.typeText("Ann"));
    ASSERT_TRUE(driver.tapText("确定"));
    EXPECT_TRUE(waitFor([&] { return controller->navigationItem()->title() == "answers:true:Ann"; }))
        << controller->navigationItem()->title();

    // Declined panels: cancel answers false and null.
    controller->reload();
    ASSERT_TRUE(shown("Hello from the page"));
    ASSERT_TRUE(driver.tapText("确定"));
    ASSERT_TRUE(shown("Go on?"));
    ASSERT_TRUE(driver.tapText("取消"));
    ASSERT_TRUE(shown("Your name?"));
    ASSERT_TRUE(driver.tapText("取消"));
    EXPECT_TRUE(waitFor([&] { return controller->navigationItem()->title() == "answers:false:null"; }))
        << controller->navigationItem()->title();
}

}  // namespace
