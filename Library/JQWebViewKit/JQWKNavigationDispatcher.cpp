/*
 * Lets several objects follow one web view's navigation by standing in as its navigation delegate
 * and passing each call on. install puts the dispatcher in place and remembers the delegate it
 * displaced, which hears nothing meanwhile unless it is registered too; remove hands the view back
 * to it. Each callback asks targets() afresh who is to be called. Events go to every target, while
 * the two policy questions go to the first alone.
 */
#include "JQWebViewKit/JQWKNavigationDispatcher.h"

#include <any>

namespace {
// The view keeps its dispatcher (its navigation delegate is weak).
const char kDispatcherKey = 0;
}  // namespace

void JQWKNavigationDispatcher::addDelegate(const std::shared_ptr<WKNavigationDelegate>& delegate) {
    // Duplicates aren't filtered: a delegate added twice hears each event twice, and one
    // removeDelegate call takes out both entries.
    if (delegate) delegates_.push_back(delegate);
}

void JQWKNavigationDispatcher::removeDelegate(const std::shared_ptr<WKNavigationDelegate>& delegate) {
    std::erase_if(delegates_, [&](const auto& weak) {
        auto held = weak.lock();
        // Entries whose delegate has died are swept out on the way, so passing null does only that
        // sweep.
        return !held || held == delegate;
    });
}

std::shared_ptr<JQWKNavigationDispatcher> JQWKNavigationDispatcher::installed(const WKWebView& webView) {
    const std::any value = webView.associatedObject(&kDispatcherKey);
    // The pointer form of any_cast gives null for an empty or differently typed value instead of
    // throwing, which is how a view without a dispatcher is told apart.
    if (const auto* dispatcher = std::any_cast<std::shared_ptr<JQWKNavigationDispatcher>>(&value)) return *dispatcher;
    return nullptr;
}

std::shared_ptr<JQWKNavigationDispatcher> JQWKNavigationDispatcher::install(WKWebView& webView) {
    // A second install must not make a new dispatcher: it would record the first one as the
    // previous delegate and then release it by taking its slot.
    if (auto existing = installed(webView)) return existing;
    auto dispatcher = std::make_shared<JQWKNavigationDispatcher>();
    // Read before setNavigationDelegate below, which would otherwise make the dispatcher its own
    // predecessor.
    dispatcher->previous_ = webView.navigationDelegate();
    webView.setAssociatedObject(&kDispatcherKey, dispatcher);
    webView.setNavigationDelegate(dispatcher);
    return dispatcher;
}

void JQWKNavigationDispatcher::remove(WKWebView& webView) {
    auto dispatcher = installed(webView);
    if (!dispatcher) return;
    // A delegate that someone set after install is left in place. If the displaced one has died
    // meanwhile, lock() gives null and the view ends up with no delegate.
    if (webView.navigationDelegate() == dispatcher) webView.setNavigationDelegate(dispatcher->previous_.lock());
    // Comes last, as this drops the view's hold on the dispatcher; the local pointer keeps it
    // alive until the function returns.
    webView.setAssociatedObject(&kDispatcherKey, std::any());
}

std::vector<std::shared_ptr<WKNavigationDelegate>> JQWKNavigationDispatcher::targets() const {
    // A living main delegate shuts out the list: with main M and added A and B, only M is called.
    // Once M dies, A and B take over with no further call.
    if (auto main = mainDelegate_.lock()) return {main};
    std::vector<std::shared_ptr<WKNavigationDelegate>> result;
    for (const auto& weak : delegates_) {
        // The result holds strong references in a separate vector, so a delegate can add, remove
        // or release delegates during a callback without upsetting the loop; the change counts
        // from the next event.
        if (auto delegate = weak.lock()) result.push_back(delegate);
    }
    return result;
}

void JQWKNavigationDispatcher::webViewDecidePolicyForNavigationAction(
    WKWebView* webView, const std::shared_ptr<WKNavigationAction>& action,
    std::function<void(WKNavigationActionPolicy)> decisionHandler) {
    // One decision only: the first delegate that is there decides.
    auto all = targets();
    // WebKit waits for the handler to be called, so with nobody to ask the navigation is allowed
    // here.
    if (all.empty()) return decisionHandler(WKNavigationActionPolicy::Allow);
    // The handler is moved away, so answering it is now up to this delegate. With A added before
    // B, B isn't asked.
    all.front()->webViewDecidePolicyForNavigationAction(webView, action, std::move(decisionHandler));
}

void JQWKNavigationDispatcher::webViewDecidePolicyForNavigationResponse(
    WKWebView* webView, const std::shared_ptr<WKNavigationResponse>& response,
    std::function<void(WKNavigationResponsePolicy)> decisionHandler) {
    auto all = targets();
    // Answered here for the same reason as the action policy: an unanswered response would hold up
    // the load.
    if (all.empty()) return decisionHandler(WKNavigationResponsePolicy::Allow);
    all.front()->webViewDecidePolicyForNavigationResponse(webView, response, std::move(decisionHandler));
}

void JQWKNavigationDispatcher::webViewDidStartProvisionalNavigation(WKWebView* webView,
                                                                    const std::shared_ptr<WKNavigation>& navigation) {
    // The vector returned by targets() lives until the loop ends, and delegates are called in the
    // order they were added.
    for (const auto& d : targets()) d->webViewDidStartProvisionalNavigation(webView, navigation);
}

void JQWKNavigationDispatcher::webViewDidReceiveServerRedirectForProvisionalNavigation(
    WKWebView* webView, const std::shared_ptr<WKNavigation>& navigation) {
    for (const auto& d : targets()) d->webViewDidReceiveServerRedirectForProvisionalNavigation(webView, navigation);
}

void JQWKNavigationDispatcher::webViewDidFailProvisionalNavigation(WKWebView* webView,
                                                                   const std::shared_ptr<WKNavigation>& navigation,
                                                                   const NSErrorPtr& error) {
    for (const auto& d : targets()) d->webViewDidFailProvisionalNavigation(webView, navigation, error);
}

void JQWKNavigationDispatcher::webViewDidCommitNavigation(WKWebView* webView,
                                                          const std::shared_ptr<WKNavigation>& navigation) {
    for (const auto& d : targets()) d->webViewDidCommitNavigation(webView, navigation);
}

void JQWKNavigationDispatcher::webViewDidFinishNavigation(WKWebView* webView,
                                                          const std::shared_ptr<WKNavigation>& navigation) {
    for (const auto& d : targets()) d->webViewDidFinishNavigation(webView, navigation);
}

void JQWKNavigationDispatcher::webViewDidFailNavigation(WKWebView* webView,
                                                        const std::shared_ptr<WKNavigation>& navigation,
                                                        const NSErrorPtr& error) {
    for (const auto& d : targets()) d->webViewDidFailNavigation(webView, navigation, error);
}

void JQWKNavigationDispatcher::webViewWebContentProcessDidTerminate(WKWebView* webView) {
    // A delegate that removes itself while handling this doesn't keep the later ones from being
    // told.
    for (const auto& d : targets()) d->webViewWebContentProcessDidTerminate(webView);
}
