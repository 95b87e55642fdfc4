// The web page screen on a window with the router, against the local
// server's pages, and waiting for what a page does.
#pragma once

#include <memory>
#include <string>

#include "Dispatch/RunLoop.h"
#include "JQFoundation/NSString+JQURL.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "JQRouter/JQLifecycleRouterScheme.h"
#include "JQRouter/JQRouter.h"
#include "LWRouter/LWContainerViewController.h"
#include "LWRouter/LWNavigationController.h"
#include "LocalServer/KVBrandWebServer.h"
#include "QVWebViewController/QVWebViewController.h"
#include "UIKit/UIWindow.h"
#include "WebTestSupport.h"
#include "support/PageMarker.h"

namespace webtest {

class WebScreenTest : public WebTest {
protected:
    void SetUp() override {
        WebTest::SetUp();
        KVBrandWeb::install(env().server());
        JQLifecycleManager::instance()->registerModuleClass(JQLifecycleRouterScheme::class_(), "RouterScheme",
                                                            {{"scheme", "zuderezado"}, {"web_target", "webview"}});
        root = std::make_shared<UIViewController>();
        nav = std::make_shared<LWNavigationController>(root);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        JQRouter::instance()->setRootNavigationController(nav);
        driver.runUntilIdle();
    }
    void TearDown() override {
        JQRouter::instance()->setRootNavigationController(nullptr);
        window.reset();
        nav.reset();
        driver.runUntilIdle();
        WebTest::TearDown();
    }

    std::string h5(const std::string& path) const { return env().server().baseURL(KVServerHost::H5) + path; }

    // Opens the screen through the router, as any link of the app does.
    std::shared_ptr<QVWebViewController> open(const std::string& address) {
        JQRouter::instance()->pushViewControllerByUrl("zuderezado://webview?url=" + urlEncode(address));
        driver.settle();
        auto container = std::dynamic_pointer_cast<LWContainerViewController>(nav->topViewController());
        if (!container) return nullptr;
        return std::dynamic_pointer_cast<QVWebViewController>(container->rootNavigationController()->viewControllers().front());
    }

    // Runs the loop (real time) until the condition holds.
    static bool waitFor(const std::function<bool()>& condition, double seconds = 40) {
        return RunLoop::main().runUntil(condition, seconds);
    }

    // Runs a script in the page and waits for its result.
    static nlohmann::json evaluate(WKWebView& webView, const std::string& script) {
        nlohmann::json result;
        bool done = false;
        webView.evaluateJavaScript(script, [&](const nlohmann::json& value, const NSErrorPtr&) {
            result = value;
            done = true;
        });
        waitFor([&] { return done; });
        return result;
    }

    // See kvtest::settlePage.
    static void settlePage(WKWebView& webView) { EXPECT_TRUE(kvtest::settlePage(webView)); }

    // The Cookie headers the server received for a path on the H5 host.
    std::vector<std::string> cookiesSentTo(const std::string& path) const {
        std::vector<std::string> cookies;
        for (const auto& request : env().server().requests(KVServerHost::H5, path)) cookies.push_back(request.header("Cookie"));
        return cookies;
    }

    KVTestDriver driver;
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<LWNavigationController> nav;
    std::shared_ptr<UIWindow> window;
};

}  // namespace webtest
