// The web-view extension's navigation-delegate dispatcher: installed as a
// web view's navigation delegate, it passes every navigation callback to
// one main delegate, or, while there is none, to each further delegate
// (all held weakly). Removing it restores the delegate that was there
// before. It lives as long as the web view keeps it installed.
#pragma once

#include <memory>
#include <vector>

#include "WebKit/WKNavigationDelegate.h"
#include "WebKit/WKWebView.h"

class JQWKNavigationDispatcher : public WKNavigationDelegate {
public:
    std::shared_ptr<WKNavigationDelegate> mainDelegate() const { return mainDelegate_.lock(); }
    void setMainDelegate(const std::shared_ptr<WKNavigationDelegate>& delegate) { mainDelegate_ = delegate; }
    void addDelegate(const std::shared_ptr<WKNavigationDelegate>& delegate);
    void removeDelegate(const std::shared_ptr<WKNavigationDelegate>& delegate);

    // Installs a dispatcher on the view (the one already there is kept) and
    // answers it.
    static std::shared_ptr<JQWKNavigationDispatcher> install(WKWebView& webView);
    // The view's installed dispatcher, or nullptr.
    static std::shared_ptr<JQWKNavigationDispatcher> installed(const WKWebView& webView);
    // Takes the dispatcher off and puts the earlier delegate back.
    static void remove(WKWebView& webView);

    void webViewDecidePolicyForNavigationAction(WKWebView* webView, const std::shared_ptr<WKNavigationAction>& action,
                                                std::function<void(WKNavigationActionPolicy)> decisionHandler) override;
    void webViewDecidePolicyForNavigationResponse(WKWebView* webView,
                                                  const std::shared_ptr<WKNavigationResponse>& response,
                                                  std::function<void(WKNavigationResponsePolicy)> decisionHandler) override;
    void webViewDidStartProvisionalNavigation(WKWebView* webView, const std::shared_ptr<WKNavigation>& navigation) override;
    void webViewDidReceiveServerRedirectForProvisionalNavigation(WKWebView* webView,
                                                                 const std::shared_ptr<WKNavigation>& navigation) override;
    void webViewDidFailProvisionalNavigation(WKWebView* webView, const std::shared_ptr<WKNavigation>& navigation,
                                             const NSErrorPtr& error) override;
    void webViewDidCommitNavigation(WKWebView* webView, const std::shared_ptr<WKNavigation>& navigation) override;
    void webViewDidFinishNavigation(WKWebView* webView, const std::shared_ptr<WKNavigation>& navigation) override;
    void webViewDidFailNavigation(WKWebView* webView, const std::shared_ptr<WKNavigation>& navigation,
                                  const NSErrorPtr& error) override;
    void webViewWebContentProcessDidTerminate(WKWebView* webView) override;

private:
    // The delegates a callback goes to, strongest claim first.
    std::vector<std::shared_ptr<WKNavigationDelegate>> targets() const;

    std::weak_ptr<WKNavigationDelegate> mainDelegate_;
    std::vector<std::weak_ptr<WKNavigationDelegate>> delegates_;
    std::weak_ptr<WKNavigationDelegate> previous_;
};
