#include "JQWebViewKit/JQBaseWebView.h"

#include <any>
#include <map>
#include <mutex>
#include <utility>

#include "Dispatch/KVClock.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "JQWebViewKit/JQWKCallNativeMethodMessageHandler.h"
#include "JQWebViewKit/JQWKCustomProtocol.h"
#include "JQWebViewKit/JQWKNavigationDispatcher.h"
#include "Net/NSMutableURLRequest.h"
#include "WebKit/WKHTTPCookieStore.h"
#include "WebKit/WKURLSchemeTask.h"
#include "WebKit/WKUserContentController.h"
#include "WebKit/WKUserScript.h"
#include "WebKit/WKWebsiteDataStore.h"

OBJC_REGISTER(JQBaseWebView);

namespace {
const char* const kBridgeLibraryScript = "JQMessageBridge.js";
const char* const kPageBridgeScript = "OVJsbridge.js";

std::string lowerText(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The protocol handlers registered for the kit's schemes. Every kit web
// view sends these schemes to one router that asks here per request, so a
// registration reaches views made before it, as registering a protocol
// class with the URL loading system does.
std::mutex protocolsMutex;
std::map<std::string, std::shared_ptr<WKURLSchemeHandler>>& protocols() {
    static std::map<std::string, std::shared_ptr<WKURLSchemeHandler>> registered;
    return registered;
}

class SchemeRouter : public WKURLSchemeHandler {
public:
    void webViewStartURLSchemeTask(WKWebView* webView, const std::shared_ptr<WKURLSchemeTask>& task) override {
        const std::string scheme = task->request().URL() ? lowerText(task->request().URL()->scheme()) : std::string();
        if (auto handler = JQBaseWebView::registeredProtocolForScheme(scheme)) {
            handler->webViewStartURLSchemeTask(webView, task);
        } else {
            task->didFailWithError(NSError::errorWithDomain("NSURLErrorDomain", -1002, {}));
        }
    }
    void webViewStopURLSchemeTask(WKWebView* webView, const std::shared_ptr<WKURLSchemeTask>& task) override {
        const std::string scheme = task->request().URL() ? lowerText(task->request().URL()->scheme()) : std::string();
        if (auto handler = JQBaseWebView::registeredProtocolForScheme(scheme)) handler->webViewStopURLSchemeTask(webView, task);
    }
};

const std::shared_ptr<SchemeRouter>& schemeRouter() {
    static const auto router = std::make_shared<SchemeRouter>();
    return router;
}

// The bundle's page scripts, read once per file: every web view gets them.
std::optional<std::string> bundleScript(const std::string& path) {
    static std::mutex mutex;
    static auto* scripts = new std::map<std::string, std::optional<std::string>>;
    std::lock_guard lock(mutex);
    auto it = scripts->find(path);
    if (it == scripts->end()) {
        std::optional<std::string> text;
        if (auto data = NSFileManager::defaultManager()->contentsAtPath(path)) text = std::string(data->begin(), data->end());
        it = scripts->emplace(path, std::move(text)).first;
    }
    return it->second;
}

bool isReuseURL(const std::shared_ptr<NSURL>& url, bool ignoreCase) {
    if (!url) return false;
    return ignoreCase ? lowerText(url->absoluteString()) == lowerText(kJQReuseWebViewURL)
                      : url->absoluteString() == kJQReuseWebViewURL;
}
}  // namespace

std::string JQBaseWebView::resourceBundlePath() {
    return NSBundle::mainBundle()->pathForResource("JQWebViewKit", "bundle").value_or("");
}

std::shared_ptr<WKWebViewConfiguration> JQBaseWebView::defaultConfiguration() {
    auto configuration = std::make_shared<WKWebViewConfiguration>();
    const std::string bundle = resourceBundlePath();
    for (const char* name : {kBridgeLibraryScript, kPageBridgeScript}) {
        if (bundle.empty()) break;
        if (auto source = bundleScript(bundle + "/" + name)) {
            configuration->userContentController()->addUserScript(
                std::make_shared<WKUserScript>(*source, WKUserScriptInjectionTime::AtDocumentStart, false));
        }
    }
    configuration->setAllowsInlineMediaPlayback(true);
    configuration->setMediaTypesRequiringUserActionForPlayback(WKAudiovisualMediaTypeNone);
    configuration->userContentController()->addScriptMessageHandler(
        std::make_shared<JQWKCallNativeMethodMessageHandler>(), "WKNativeMethodMessage");
    std::vector<std::string> schemes{"post", "kwebkit"};
    {
        std::lock_guard guard(protocolsMutex);
        for (const auto& [scheme, handler] : protocols()) schemes.push_back(scheme);
    }
    for (const auto& scheme : schemes) configuration->setURLSchemeHandler(schemeRouter(), scheme);
    return configuration;
}

std::shared_ptr<JQBaseWebView> JQBaseWebView::webView() {
    return std::make_shared<JQBaseWebView>(CGRectZero, defaultConfiguration());
}

JQBaseWebView::JQBaseWebView(CGRect frame, const std::shared_ptr<WKWebViewConfiguration>& configuration)
    : WKWebView(frame, configuration), recycleDate_(KVClock::wallNow()) {
    setBackgroundColor(UIColor::clearColor());
    scrollView()->setBackgroundColor(UIColor::clearColor());
}

JQBaseWebView::~JQBaseWebView() {
    const auto& content = configuration()->userContentController();
    // The page bridge's handler lives in its relay's script world.
    content->removeAllScriptMessageHandlers();
    content->removeAllUserScripts();
    stopLoading();
    JQWKNavigationDispatcher::remove(*this);
    setUIDelegate(nullptr);
    setNavigationDelegate(nullptr);
    holderObject_.reset();
}

bool JQBaseWebView::canGoBack() const {
    auto item = backForwardList()->backItem();
    if (!item || isReuseURL(item->URL(), true) || isReuseURL(URL(), false)) return false;
    return WKWebView::canGoBack();
}

bool JQBaseWebView::canGoForward() const {
    auto item = backForwardList()->forwardItem();
    if (!item || isReuseURL(item->URL(), true) || isReuseURL(URL(), false)) return false;
    return WKWebView::canGoForward();
}

void JQBaseWebView::jq_loadRequestURLString(const std::string& urlString) {
    jq_loadRequestURL(NSURL::URLWithString(urlString));
}

void JQBaseWebView::jq_loadRequestURL(const std::shared_ptr<NSURL>& url) {
    jq_loadRequestURL(url, {});
}

void JQBaseWebView::jq_loadRequestURL(const std::shared_ptr<NSURL>& url,
                                      const std::map<std::string, std::string>& cookies) {
    NSMutableURLRequest request{url};
    std::string header;
    for (const auto& [name, value] : cookies) header += name + " = " + value + ";";
    if (header.size() > 1) header.pop_back();
    request.setValue(header, "Cookie");
    jq_loadRequest(request);
}

void JQBaseWebView::jq_loadRequest(const NSURLRequest& request) {
    pendingPost_ = JQWKCustomProtocol::pendingPostOfRequest(request);
    loadRequest(request);
}

std::optional<JQWKPendingPost> JQBaseWebView::jq_takePendingPost(const std::string& url) {
    if (!pendingPost_ || pendingPost_->url != url) return std::nullopt;
    return std::exchange(pendingPost_, std::nullopt);
}

void JQBaseWebView::jq_loadHTMLTemplate(const std::string& html) {
    loadHTMLString(html, nullptr);
}

void JQBaseWebView::jq_syncCustomUserAgentWithType(int type, const std::string& customUserAgent) {
    if (type == 0) {
        setCustomUserAgent(customUserAgent);
    } else {
        configuration()->setApplicationNameForUserAgent(customUserAgent);
    }
}

void JQBaseWebView::jq_registerProtocolWithHTTP(bool, const std::vector<std::string>& customSchemes,
                                                const std::shared_ptr<WKURLSchemeHandler>& protocol) {
    if (!protocol) return;
    std::lock_guard guard(protocolsMutex);
    for (const auto& scheme : customSchemes) protocols()[lowerText(scheme)] = protocol;
}

void JQBaseWebView::jq_unregisterProtocolWithHTTP(bool, const std::vector<std::string>& customSchemes,
                                                  const std::shared_ptr<WKURLSchemeHandler>& protocol) {
    if (!protocol) return;
    std::lock_guard guard(protocolsMutex);
    for (const auto& scheme : customSchemes) {
        auto it = protocols().find(lowerText(scheme));
        if (it != protocols().end() && it->second == protocol) protocols().erase(it);
    }
}

std::shared_ptr<WKURLSchemeHandler> JQBaseWebView::registeredProtocolForScheme(const std::string& scheme) {
    std::lock_guard guard(protocolsMutex);
    auto it = protocols().find(lowerText(scheme));
    return it == protocols().end() ? nullptr : it->second;
}

void JQBaseWebView::webViewWillReuse() {
    recycleDate_.reset();
    pendingPost_.reset();
    JQWKNavigationDispatcher::install(*this);
}

void JQBaseWebView::webViewEndReuse() {
    recycleDate_ = KVClock::wallNow();
    pendingPost_.reset();
    holderObject_.reset();
    scrollView()->setDelegate(nullptr);
    stopLoading();
    JQWKNavigationDispatcher::remove(*this);
    setUIDelegate(nullptr);
    loadRequest(NSURLRequest(NSURL::URLWithString(kJQReuseWebViewURL)));
    evaluateJavaScript("JSCallBackMethodManager.removeAllCallBacks();", nullptr);
}

void writeCookie(WKWebView& webView, const std::vector<NSHTTPCookie>& cookies, std::function<void()> completion) {
    if (cookies.empty()) {
        if (completion) completion();
        return;
    }
    auto store = webView.configuration()->websiteDataStore()->httpCookieStore();
    const size_t last = cookies.size() - 1;
    for (size_t index = 0; index < cookies.size(); ++index) {
        store->setCookie(cookies[index], [index, last, completion] {
            if (index == last && completion) completion();
        });
    }
}
