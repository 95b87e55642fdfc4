// The web page screen on one of the bridge's test pages (KVBrandBridgePages),
// driven as the bridge tests do: opened through the router, a script run in
// the page, and what the page recorded in window.bridgeResults read back.
// Include it only from tests that link QVWebViewController, JQRouter and
// LWRouter, with a router scheme registered for "zuderezado".
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Dispatch/KVClock.h"
#include "JQRouter/JQRouter.h"
#include "LWRouter/LWContainerViewController.h"
#include "LWRouter/LWNavigationController.h"
#include "QVWebViewController/QVWebViewController.h"
#include "UIKit/KVTestDriver.h"
#include "WebKit/WKWebView.h"

namespace kvtest {

// The URL as the value of an app link's "url" (unreserved characters kept,
// every other byte percent-encoded).
inline std::string encodeLinkValue(const std::string& text) {
    std::string out;
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
        else out += std::string("%") + hex[c >> 4] + hex[c & 15];
    }
    return out;
}

// Pushes the web page screen for the page on `nav` through the router and
// answers it once the push has settled (the page may still be loading);
// nullptr (with a test failure) when no screen came.
inline std::shared_ptr<QVWebViewController> pushWebPageScreen(const std::shared_ptr<LWNavigationController>& nav,
                                                             KVTestDriver& driver, const std::string& url) {
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://webview?url=" + encodeLinkValue(url));
    driver.settle();
    auto container = std::dynamic_pointer_cast<LWContainerViewController>(nav->topViewController());
    auto screen = container ? std::dynamic_pointer_cast<QVWebViewController>(
                                  container->rootNavigationController()->topViewController())
                            : nullptr;
    EXPECT_TRUE(screen) << "no web page screen for " << url;
    return screen;
}

// Opens the page in the web page screen pushed on `nav` through the router
// and waits until it has finished loading; nullptr (with a test failure)
// when no screen came or it did not load.
inline std::shared_ptr<QVWebViewController> openBridgePage(const std::shared_ptr<LWNavigationController>& nav,
                                                          KVTestDriver& driver, const std::string& url) {
    auto screen = pushWebPageScreen(nav, driver, url);
    if (!screen) return nullptr;
    const bool loaded = KVTestDriver::runUntil([&] { return screen->isLoadSuccess(); }, 30);
    EXPECT_TRUE(loaded) << url;
    return loaded ? screen : nullptr;
}

// The script's value ("error: ..." when it threw).
inline nlohmann::json evaluateInPage(const std::shared_ptr<QVWebViewController>& screen, const std::string& script) {
    bool done = false;
    nlohmann::json value;
    screen->webView()->evaluateJavaScript(script, [&](const nlohmann::json& result, const NSErrorPtr& error) {
        done = true;
        value = error ? nlohmann::json("error: " + error->localizedDescription()) : result;
    });
    EXPECT_TRUE(KVTestDriver::runUntil([&] { return done; }, 20)) << script.substr(0, 200);
    return value;
}

// What the page recorded under key, waiting up to `seconds` (real time) for
// it; null when nothing came. The test clock moves on by `step` between
// looks, so answers timed on it (a fix, a panel's fade) arrive.
inline nlohmann::json bridgeResult(const std::shared_ptr<QVWebViewController>& screen, const std::string& key,
                                   double seconds = 10, double step = 0.5) {
    nlohmann::json value;
    KVTestDriver::runUntil(
        [&] {
            value = evaluateInPage(screen, "JSON.stringify(window.bridgeResults && window.bridgeResults['" + key + "'])");
            if (!value.is_string()) KVClock::advance(step);
            return value.is_string();
        },
        seconds);
    return value.is_string() ? nlohmann::json::parse(value.get<std::string>()) : nlohmann::json();
}

}  // namespace kvtest
