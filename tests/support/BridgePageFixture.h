// The fixture of the web page screen's bridge tests: the router's scheme
// registered as the app registers it ("zuderezado", web pages opened by the
// "jqwebview" target), a key window whose navigation (bar hidden) is the
// router's root, and the page screen the test opens through the router.
// A test derives from it, calls openPageWindow in SetUp (after its own
// environment is ready; or openRouter, then showRoot with its own first
// screen) and closePageWindow in TearDown. Tests of real pages take
// BridgePagesEnvironment: the local server with the bridge's test pages
// (KVBrandBridgePages), the app's page scripts in the bundle and the
// server's certificate trusted by the web engine. Include it only from tests
// that link QVWebViewController, QVRouter, JQRouter, LWRouter and
// KVLocalServer and define KV_SOURCE_DIR.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Foundation/NSBundle.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "JQRouter/JQLifecycleRouterScheme.h"
#include "LocalServer/KVBrandBridgePages.h"
#include "QVRouter/JQRouterConfig.h"
#include "UIKit/UIWindow.h"
#include "WebKit/WKWebsiteDataStore.h"
#include "certs/KVTestCertificates.h"
#include "support/AppServerEnvironment.h"
#include "support/BridgePage.h"
#include "support/TestSupport.h"

namespace kvtest {

class BridgePagesEnvironment : public AppServerEnvironment {
public:
    // The program's one environment, made at the first call under `name`,
    // with the app's built resource bundles its screens need.
    static BridgePagesEnvironment& shared(const std::string& name, const std::vector<std::string>& builtBundles = {}) {
        static BridgePagesEnvironment environment(name, builtBundles);
        return environment;
    }

private:
    BridgePagesEnvironment(const std::string& name, const std::vector<std::string>& builtBundles)
        : AppServerEnvironment(name) {
        for (const auto& bundle : builtBundles) copyBuiltBundle(bundle);
        // The web view kit's page scripts, as the app bundle carries them.
        const std::filesystem::path kit = std::filesystem::path(NSBundle::mainBundle()->bundlePath()) / "JQWebViewKit.bundle";
        for (const char* script : {"JQMessageBridge.js", "OVJsbridge.js"}) {
            writeFile(kit / script,
                      readFile(std::filesystem::path(KV_SOURCE_DIR) / "Library/JQWebViewKit/JQWebViewKit.bundle" / script));
        }
        KVBrandBridgePages::install(server());
        const std::string der = readFile(KVTestServerCertificateDER);
        WKWebsiteDataStore::kvSetTrustedCertificates({"127.0.0.1", "localhost"}, {NSData(der.begin(), der.end())});
    }
};

class BridgePageFixture : public ::testing::Test {
protected:
    void openPageWindow() {
        openRouter();
        showRoot(std::make_shared<UIViewController>());
    }
    // The scheme and the app's routes, and the key window (still empty).
    void openRouter() {
        JQLifecycleManager::instance()->registerModuleClass(JQLifecycleRouterScheme::class_(), "RouterScheme",
                                                            {{"scheme", "zuderezado"}, {"web_target", "jqwebview"}});
        JQRouterConfig::apply();
        window_ = std::make_shared<UIWindow>();
        window_->makeKeyAndVisible();
    }
    // The window's navigation on `first`, the router's root.
    void showRoot(const std::shared_ptr<UIViewController>& first) {
        nav_ = std::make_shared<LWNavigationController>(first);
        nav_->setNavigationBarHidden(true, false);
        window_->setRootViewController(nav_);
        JQRouter::instance()->setRootNavigationController(nav_);
        driver_.settle();
    }
    // Unroots the router, lets the screen go and lets what it left behind
    // run out for up to `settleSeconds`.
    void closePageWindow(double settleSeconds) {
        JQRouter::instance()->setRootNavigationController(nullptr);
        JQRouter::instance()->registerDelegate(nullptr);
        screen_.reset();
        KVTestDriver::resetUIState();
        driver_.settle(settleSeconds);
    }

    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<LWNavigationController> nav_;
    std::shared_ptr<QVWebViewController> screen_;
    KVTestDriver driver_;
};

}  // namespace kvtest
