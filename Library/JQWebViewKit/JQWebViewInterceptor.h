// The process-wide registry of navigation interceptors that both web page
// controllers consult for every ordinary navigation. Members are held
// weakly; with none, the controllers' own rules decide.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Runtime/Runtime.h"
#include "WebKit/WKNavigationDelegate.h"

class JQWebViewInterceptorDelegate {
public:
    virtual ~JQWebViewInterceptorDelegate() = default;
    virtual bool shouldIntercept() = 0;
    virtual void webViewNetworkInterceptorWithWebView(WKWebView* webView,
                                                      const std::shared_ptr<WKNavigationAction>& navigationAction,
                                                      std::function<void(WKNavigationActionPolicy)> decisionHandler) = 0;
};

class JQWebViewInterceptor : public NSObject {
    OBJC_CLASS(JQWebViewInterceptor, NSObject)
public:
    static std::shared_ptr<JQWebViewInterceptor> sharedInstance();

    void addDelegate(const std::shared_ptr<JQWebViewInterceptorDelegate>& delegate);
    void removeDelegate(const std::shared_ptr<JQWebViewInterceptorDelegate>& delegate);
    // The living members, in the order they were added.
    std::vector<std::shared_ptr<JQWebViewInterceptorDelegate>> delegates() const;

    // True when a member wants to intercept (asked in order, up to the first yes).
    bool shouldIntercept() const;
    // Hands the navigation to every member in turn.
    void handleInterceptorDataWithWebView(WKWebView* webView, const std::shared_ptr<WKNavigationAction>& navigationAction,
                                          const std::function<void(WKNavigationActionPolicy)>& decisionHandler) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<JQWebViewInterceptorDelegate>> delegates_;
};
