// Placeholder engine: replaced by the WebKitGTK implementation.
#include "WebKit/WKBackForwardList.h"
#include "WebKit/WKHTTPCookieStore.h"
#include "WebKit/WKURLSchemeTask.h"
#include "WebKit/WKUserContentController.h"
#include "WebKit/WKWebView.h"
#include "WebKit/WKWebsiteDataStore.h"
#include "Dispatch/Dispatch.h"

OBJC_REGISTER(WKWebView);
OBJC_REGISTER(WKUserContentController);
OBJC_REGISTER(WKWebsiteDataStore);
OBJC_REGISTER(WKHTTPCookieStore);

// These empty definitions complete the nested Engine types, which make_unique and the destructors
// below need in full.
struct WKUserContentController::Engine {};
struct WKWebsiteDataStore::Engine {};
struct WKURLSchemeTask::Engine {};
struct WKWebView::Engine {};

WKUserContentController::WKUserContentController() : engine_(std::make_unique<Engine>()) {}
// Defaulted here and not in the class, because deleting an Engine through a unique_ptr needs the
// complete type.
WKUserContentController::~WKUserContentController() = default;
// A null script is dropped. The same script added twice is kept twice, in the order of the calls.
void WKUserContentController::addUserScript(const std::shared_ptr<WKUserScript>& s) { if (s) scripts_.push_back(s); }
void WKUserContentController::removeAllUserScripts() { scripts_.clear(); }
bool WKUserContentController::addScriptMessageHandler(const std::shared_ptr<WKScriptMessageHandler>& h, const std::string& n) {
    // emplace does not overwrite: adding "log" twice answers true, then false, and the first
    // handler stays. To change a handler, remove its name first.
    return handlers_.emplace(n, h).second;
}
// An unknown name is ignored. After a removal the name is free to be added again.
void WKUserContentController::removeScriptMessageHandlerForName(const std::string& n) { handlers_.erase(n); }
void WKUserContentController::removeAllScriptMessageHandlers() { handlers_.clear(); }
// nullptr means that nothing is stored under the name, or that a null handler was added, since
// addScriptMessageHandler does not check for one.
std::shared_ptr<WKScriptMessageHandler> WKUserContentController::kvScriptMessageHandlerForName(const std::string& n) const {
    auto it = handlers_.find(n);
    return it == handlers_.end() ? nullptr : it->second;
}

WKWebsiteDataStore::WKWebsiteDataStore() : engine_(std::make_unique<Engine>()) {}
WKWebsiteDataStore::~WKWebsiteDataStore() = default;
std::shared_ptr<WKWebsiteDataStore> WKWebsiteDataStore::defaultDataStore() {
    // Built on the first call and shared by all callers until exit. The language makes this
    // initialisation happen once even with several threads.
    static auto s = std::make_shared<WKWebsiteDataStore>();
    return s;
}
// Each call makes a separate store, so a caller that wants two views to share one must pass the
// same pointer to both.
std::shared_ptr<WKWebsiteDataStore> WKWebsiteDataStore::nonPersistentDataStore() { return std::make_shared<WKWebsiteDataStore>(); }
std::shared_ptr<WKHTTPCookieStore> WKWebsiteDataStore::httpCookieStore() {
    // Made on first use and then kept, so repeated calls give the same object. shared_from_this()
    // throws unless a shared_ptr already owns this data store. The cookie store keeps only a weak
    // pointer back, so the two do not keep each other alive.
    if (!cookieStore_) cookieStore_ = std::make_shared<WKHTTPCookieStore>(std::static_pointer_cast<WKWebsiteDataStore>(shared_from_this()));
    return cookieStore_;
}
void WKWebsiteDataStore::kvSetTrustedCertificates(const std::vector<std::string>&, const std::vector<NSData>&) {}
WKWebsiteDataStore::Engine& WKWebsiteDataStore::kvEngine() { return *engine_; }

// The answer is an empty list, posted to the main queue so that the handler does not run inside
// the call. An empty handler is accepted.
void WKHTTPCookieStore::getAllCookies(std::function<void(const std::vector<NSHTTPCookie>&)> c) { dispatch_async(dispatch_get_main_queue(), [c] { if (c) c({}); }); }
// Reports completion without keeping the cookie: a getAllCookies() afterwards still gives an empty
// list.
void WKHTTPCookieStore::setCookie(const NSHTTPCookie&, std::function<void()> c) { dispatch_async(dispatch_get_main_queue(), [c] { if (c) c(); }); }
void WKHTTPCookieStore::deleteCookie(const NSHTTPCookie&, std::function<void()> c) { dispatch_async(dispatch_get_main_queue(), [c] { if (c) c(); }); }

WKURLSchemeTask::WKURLSchemeTask(NSURLRequest r, std::shared_ptr<Engine> e) : request_(std::move(r)), engine_(std::move(e)) {}
WKURLSchemeTask::~WKURLSchemeTask() = default;
void WKURLSchemeTask::didReceiveResponse(const std::shared_ptr<NSURLResponse>&) {}
void WKURLSchemeTask::didReceiveData(const NSData&) {}
void WKURLSchemeTask::didFinish() {}
void WKURLSchemeTask::didFailWithError(const NSErrorPtr&) {}
bool WKURLSchemeTask::kvIsActive() const { return false; }

// The history is empty here: single items are nullptr, whatever the index, and the lists have no
// elements.
std::shared_ptr<WKBackForwardListItem> WKBackForwardList::currentItem() const { return nullptr; }
std::shared_ptr<WKBackForwardListItem> WKBackForwardList::backItem() const { return nullptr; }
std::shared_ptr<WKBackForwardListItem> WKBackForwardList::forwardItem() const { return nullptr; }
std::shared_ptr<WKBackForwardListItem> WKBackForwardList::itemAtIndex(long) const { return nullptr; }
std::vector<std::shared_ptr<WKBackForwardListItem>> WKBackForwardList::backList() const { return {}; }
std::vector<std::shared_ptr<WKBackForwardListItem>> WKBackForwardList::forwardList() const { return {}; }

// The shorter constructors delegate to the one taking a configuration, so setUp() runs once per
// view whichever is used.
WKWebView::WKWebView() : WKWebView(CGRectZero, nullptr) {}
WKWebView::WKWebView(CGRect frame) : WKWebView(frame, nullptr) {}
WKWebView::WKWebView(CGRect frame, const std::shared_ptr<WKWebViewConfiguration>& c) : UIView(frame) { setUp(c); }
WKWebView::~WKWebView() = default;
void WKWebView::setUp(const std::shared_ptr<WKWebViewConfiguration>& c) {
    // The view keeps what copy() returns and not the caller's pointer. A null configuration is
    // replaced by a default one, so configuration_ is set either way.
    configuration_ = c ? c->copy() : std::make_shared<WKWebViewConfiguration>();
    engine_ = std::make_unique<Engine>();
    scrollView_ = std::make_shared<UIScrollView>();
}
// No load starts, and the null navigation says so. Callers have to expect nullptr from the load,
// reload and history methods.
std::shared_ptr<WKNavigation> WKWebView::loadRequest(const NSURLRequest&) { return nullptr; }
std::shared_ptr<WKNavigation> WKWebView::loadHTMLString(const std::string&, const std::shared_ptr<NSURL>&) { return nullptr; }
std::shared_ptr<WKNavigation> WKWebView::loadData(const NSData&, const std::string&, const std::string&, const std::shared_ptr<NSURL>&) { return nullptr; }
std::shared_ptr<WKNavigation> WKWebView::reload() { return nullptr; }
std::shared_ptr<WKNavigation> WKWebView::reloadFromOrigin() { return nullptr; }
void WKWebView::stopLoading() {}
std::shared_ptr<WKNavigation> WKWebView::goBack() { return nullptr; }
std::shared_ptr<WKNavigation> WKWebView::goForward() { return nullptr; }
bool WKWebView::canGoBack() const { return false; }
bool WKWebView::canGoForward() const { return false; }
std::shared_ptr<WKBackForwardList> WKWebView::backForwardList() const { return nullptr; }
std::shared_ptr<NSURL> WKWebView::URL() const { return nullptr; }
std::string WKWebView::title() const { return {}; }
// Goes with isLoading() being false: to a progress bar the view looks like one with no load under
// way.
double WKWebView::estimatedProgress() const { return 1; }
bool WKWebView::isLoading() const { return false; }
bool WKWebView::hasOnlySecureContent() const { return false; }
void WKWebView::setCustomUserAgent(const std::optional<std::string>& ua) { customUserAgent_ = ua; }
void WKWebView::evaluateJavaScript(const std::string&, WKScriptCompletionHandler c) {
    // The script is not run; the handler gets a null result and an unknown error. It is captured
    // by value because it runs after this method has returned.
    dispatch_async(dispatch_get_main_queue(), [c] { if (c) c(nullptr, NSError::errorWithDomain(WKErrorDomain, WKErrorUnknown, {})); });
}
void WKWebView::takeSnapshotWithConfiguration(const std::shared_ptr<WKSnapshotConfiguration>&,
    std::function<void(const std::shared_ptr<UIImage>&, const NSErrorPtr&)> c) {
    // Same path as evaluateJavaScript(): a null image with an error, delivered later on the main
    // queue.
    dispatch_async(dispatch_get_main_queue(), [c] { if (c) c(nullptr, NSError::errorWithDomain(WKErrorDomain, WKErrorUnknown, {})); });
}
void WKWebView::setFrame(CGRect frame) { UIView::setFrame(frame); }
