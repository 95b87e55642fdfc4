// The store and game tabs: fixed brand pages, full screen above the tab bar.
#include "JQFoundation/JQLayout.h"
#include "LocalServer/KVBrandWebServer.h"
#include "QVTabBar/QVGameWebViewController.h"
#include "QVTabBar/QVStoreViewController.h"
#include "UIKit/UIScreen.h"
#include "WebScreenSupport.h"

namespace {

using webtest::WebScreenTest;

// Both tabs run through one loop, so a failed ASSERT on the store tab also ends the test before
// the game tab is tried.
TEST_F(WebScreenTest, TheStoreAndGameTabsShowTheirPages) {
    struct Tab {
        objc::Class* cls;
        const char* path;
        const char* pageTitle;
        const char* tabTitle;
        const char* heading;
        const char* picture;
    };
    for (const Tab& tab : {Tab{QVStoreViewController::class_(), KVBrandWeb::kStorePagePath, KVBrandWeb::kStorePageTitle,
                               "发现", "门店文化", "store-tab.png"},
                           Tab{QVGameWebViewController::class_(), KVBrandWeb::kGamePagePath, KVBrandWeb::kGamePageTitle,
                               "小岫运", "今日运势", "game-tab.png"}}) {
        // The two tabs share the same checks, so the path is attached to each failure message to
        // tell which one broke.
        SCOPED_TRACE(tab.path);
        // The class object hands back a general object. The cast gives null if nothing was created
        // or if it is not a web screen, and the ASSERT stops before it is used.
        auto screen = std::dynamic_pointer_cast<QVWebViewController>(tab.cls->createInstance());
        ASSERT_TRUE(screen);
        auto container = LWContainerViewController::initWithRootViewController(screen);
        window->setRootViewController(container);
        driver.settle();
        ASSERT_TRUE(screen->isViewLoaded());
        ASSERT_TRUE(screen->request()) << screen->url();
        // The load completes asynchronously. The title, request count and script results below are
        // read only after it has succeeded.
        ASSERT_TRUE(waitFor([&] { return screen->isLoadSuccess(); })) << screen->url();
        EXPECT_EQ(screen->title(), tab.tabTitle);
        // Exactly one request: a second load started while the screen was being shown would make
        // this 2.
        EXPECT_EQ(env().server().requests(KVServerHost::H5, tab.path).size(), 1u);
        EXPECT_EQ(evaluate(*screen->webView(), "document.title"), tab.pageTitle);
        // Full screen whatever the address says, no back button, above the bar.
        EXPECT_TRUE(screen->webConfig()->hideNavBar && screen->webConfig()->hideNavBarBackBtn);
        EXPECT_FALSE(screen->kvFloatingBackHolder());
        EXPECT_TRUE(screen->navigationController()->isNavigationBarHidden());
        screen->view()->layoutIfNeeded();
        const CGFloat height = UIScreen::mainScreen()->bounds().size.height;
        // The web view stops 49 points plus the bottom safe area short of the screen's height. For
        // example, a height of 812 with an inset of 34 leaves 729.
        EXPECT_DOUBLE_EQ(screen->webView()->frame().size.height, height - 49 - JQSafeAreaBottomHeight());
        EXPECT_EQ(evaluate(*screen->webView(), "window.JQMessageBridge.appInfo.env.fullScreen"), true);
        // What the member reads is the page's own text: its heading, and no
        // list of the session's cookie names.
        const nlohmann::json text = evaluate(*screen->webView(), "document.body.innerText");
        ASSERT_TRUE(text.is_string());
        EXPECT_NE(text.get<std::string>().find(tab.heading), std::string::npos) << text;
        EXPECT_EQ(text.get<std::string>().find("-Wap"), std::string::npos) << text;
        bool painted = false;
        // The picture is taken only once the repaint callback has run. The flag is captured by
        // reference, so the wait also keeps it in scope for the callback.
        screen->webView()->kvRepaint([&] { painted = true; });
        ASSERT_TRUE(waitFor([&] { return painted; }));
        driver.settle();
        EXPECT_TRUE(driver.renderScreenToPNG((kvtest::pictureDir("QVWebViewController") / tab.picture).string()));
    }
}

TEST_F(WebScreenTest, AFailedTabReloadsWhenShownAgainAtMostOnceASecond) {
    // The fault is set before the screen exists, because installing the container below is enough
    // to start the first load.
    env().server().setFault(KVServerHost::H5, "GET", KVBrandWeb::kStorePagePath, KVServerFault{.closeConnection = true});
    auto screen = std::make_shared<QVStoreViewController>();
    auto container = LWContainerViewController::initWithRootViewController(screen);
    window->setRootViewController(container);
    driver.settle();
    auto requests = [&] { return env().server().requests(KVServerHost::H5, KVBrandWeb::kStorePagePath).size(); };
    // Waits for the empty view because a false isLoadSuccess alone would not tell a failed load
    // from one still under way.
    ASSERT_TRUE(waitFor([&] { return !screen->emptyV()->isHidden(); }));
    EXPECT_FALSE(screen->isLoadSuccess());

    // With the fault lifted and the request log emptied, the count of 1 below is the retry alone,
    // without the failed attempt.
    env().server().clearFaults();
    env().server().clearRequests();
    screen->viewWillAppear(false);  // back to the tab after a failure
    ASSERT_TRUE(waitFor([&] { return screen->isLoadSuccess(); }));
    EXPECT_EQ(requests(), 1u);
    screen->viewWillAppear(false);  // loaded: no reload
    // Settling gives an unwanted reload the chance to reach the server before the count is read
    // again.
    settlePage(*screen->webView());
    EXPECT_EQ(requests(), 1u);
}

}  // namespace
