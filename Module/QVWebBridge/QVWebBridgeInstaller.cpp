/*
 * Decides by origin which pages may reach the app, and wires a bridge into a screen's web view. An
 * origin is compared as lower-case scheme, lower-case host and an explicit port. Code run at load
 * time hands the functions below to the web screen and bridge classes as callbacks. The network
 * hosts are read afresh on each check, while added origins sit in one set guarded by a mutex.
 */
#include "QVWebBridge/QVWebBridgeInstaller.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <tuple>

#include "Foundation/NSURL.h"
#include "NRPC/JQNativeBridgeJS.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVWebViewController/QVWebViewController.h"
#include "UIKit/UINavigationController.h"
#include "WebKit/WKNavigationAction.h"
#include "WebKit/WKUserContentController.h"
#include "WebKit/WKWebViewConfiguration.h"

namespace {

using Origin = std::tuple<std::string, std::string, long>;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

long effectivePort(const std::string& scheme, long port) {
    if (port != 0) return port;
    if (scheme == "https") return 443;
    if (scheme == "http") return 80;
    return 0;
}

// Gives nothing for text that does not parse or lacks a scheme or host; path and query play no
// part in the result.
std::optional<Origin> originOf(const std::string& address) {
    auto url = NSURL::URLWithString(address);
    if (!url || url->scheme().empty() || url->host().empty()) return std::nullopt;
    const std::string scheme = lower(url->scheme());
    return Origin{scheme, lower(url->host()), effectivePort(scheme, url->port().value_or(0))};
}

std::mutex& addedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::set<Origin>& added() {
    // Allocated once and not deleted, so the set can still be used while other static objects are
    // being destroyed at exit. Callers hold addedMutex() for as long as they use the reference.
    static std::set<Origin>* origins = new std::set<Origin>;
    return *origins;
}

const bool kInstalled = [] {
    QVWebViewController::setBridgeInstaller(&QVWebBridgeInstaller::installBridge);
    QVWebViewController::setAppLinkPolicy(&QVWebBridgeInstaller::mayOpenAppLink);
    JQNativeBridgeJS::setTrustedOriginPolicy(&QVWebBridgeInstaller::isTrustedOrigin);
    return true;
}();

}  // namespace

namespace QVWebBridgeInstaller {

// Normalises its arguments just as originOf does; a change to one must be made in the other, or
// equal origins stop matching.
bool isTrustedOrigin(const std::string& scheme, const std::string& host, long port) {
    const std::string s = lower(scheme);
    const Origin origin{s, lower(host), effectivePort(s, port)};
    if (std::get<1>(origin).empty()) return false;
    const auto hosts = QVNetConfig::hosts();
    for (const std::string& address : {hosts.h5, hosts.api}) {
        // An address that yields no origin compares unequal here, so an empty or malformed host
        // setting matches no page.
        if (originOf(address) == origin) return true;
    }
    std::lock_guard lock(addedMutex());
    return added().count(origin) > 0;
}

void addTrustedOrigin(const std::string& address) {
    if (auto origin = originOf(address)) {
        std::lock_guard lock(addedMutex());
        added().insert(*origin);
    }
}

void removeAllAddedOrigins() {
    std::lock_guard lock(addedMutex());
    added().clear();
}

std::shared_ptr<NSObject> installBridge(QVWebViewController& screen) {
    (void)kInstalled;
    auto webView = screen.webView();
    if (!webView) return nullptr;
    auto controller = std::static_pointer_cast<UIViewController>(screen.shared_from_this());
    auto context = JQNativeBridgeContext::contextWithBridgeType(2, "", controller, webView, screen.navigationController());
    auto bridge = JQNativeBridgeJS::bridgeForContext(context);
    // The message object is set before the handler is registered, so the first script message
    // finds the bridge complete.
    bridge->setJsBridge(JQJSMessageBridge::bridgeForWebView(webView));
    webView->configuration()->userContentController()->addScriptMessageHandler(bridge, JQJSMessageBridge::contentWorld(),
                                                                                kJQScriptHandlerName);
    return bridge;
}

bool mayOpenAppLink(QVWebViewController& screen, const WKNavigationAction& action) {
    auto bridge = std::dynamic_pointer_cast<JQNativeBridgeJS>(screen.bridge());
    auto webView = screen.webView();
    const auto& url = action.request().URL();
    if (!bridge || !webView || !url) return false;
    // Taken before anything can refuse: a report serves the one navigation
    // its click started, opened or not, and is never left for a later one.
    const bool reported = bridge->takeMainFrameLink(url->absoluteString());
    // The engine counts a script the app runs in the page as a user gesture,
    // and does not say which frame navigates: the relay's report of the
    // member's own (trusted) click in the trusted main frame says both.
    if (!action.kvIsUserInitiated()) return false;
    // Checks the page showing now, not the link's target: the question is who asks, and the
    // target's own scheme says nothing about that.
    auto page = webView->URL();
    if (!page || !isTrustedOrigin(page->scheme(), page->host(), page->port().value_or(0))) return false;
    return reported;
}

}  // namespace QVWebBridgeInstaller
