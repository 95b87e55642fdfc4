/*
 * Keeps a mutex-guarded list of weak interceptor delegates and puts navigation questions to them.
 * Both questions work on a snapshot of strong references from delegates(), so members stay alive
 * during their calls and may add or remove delegates without deadlocking on the mutex.
 */
#include "JQWebViewKit/JQWebViewInterceptor.h"

#include <algorithm>

OBJC_REGISTER(JQWebViewInterceptor);

std::shared_ptr<JQWebViewInterceptor> JQWebViewInterceptor::sharedInstance() {
    static const std::shared_ptr<JQWebViewInterceptor> instance = std::make_shared<JQWebViewInterceptor>();
    return instance;
}

void JQWebViewInterceptor::addDelegate(const std::shared_ptr<JQWebViewInterceptorDelegate>& delegate) {
    if (!delegate) return;
    std::lock_guard guard(mutex_);
    // Expired entries are pruned here too. Adding a member again moves it to the end: A, B plus A
    // gives B, A, so no member is called twice.
    std::erase_if(delegates_, [&](const auto& weak) { return weak.expired() || weak.lock() == delegate; });
    delegates_.push_back(delegate);
}

void JQWebViewInterceptor::removeDelegate(const std::shared_ptr<JQWebViewInterceptorDelegate>& delegate) {
    std::lock_guard guard(mutex_);
    std::erase_if(delegates_, [&](const auto& weak) { return weak.expired() || weak.lock() == delegate; });
}

std::vector<std::shared_ptr<JQWebViewInterceptorDelegate>> JQWebViewInterceptor::delegates() const {
    std::lock_guard guard(mutex_);
    std::vector<std::shared_ptr<JQWebViewInterceptorDelegate>> living;
    for (const auto& weak : delegates_) {
        if (auto delegate = weak.lock()) living.push_back(delegate);
    }
    return living;
}

bool JQWebViewInterceptor::shouldIntercept() const {
    for (const auto& delegate : delegates()) {
        if (delegate->shouldIntercept()) return true;
    }
    return false;
}

void JQWebViewInterceptor::handleInterceptorDataWithWebView(
    WKWebView* webView, const std::shared_ptr<WKNavigationAction>& navigationAction,
    const std::function<void(WKNavigationActionPolicy)>& decisionHandler) const {
    // With no living member the loop does nothing and decisionHandler is not called here.
    for (const auto& delegate : delegates()) {
        delegate->webViewNetworkInterceptorWithWebView(webView, navigationAction, decisionHandler);
    }
}
