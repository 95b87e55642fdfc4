// A web view's navigation delegate (held weakly by the view). Every method
// is optional: the defaults are the platform's behaviour when a delegate
// does not implement it. All calls come on the main thread.
#pragma once

#include <functional>
#include <memory>

#include "Foundation/NSError.h"
#include "WebKit/NSURLAuthenticationChallenge.h"

class WKWebView;
class WKNavigation;
class WKNavigationAction;
class WKNavigationResponse;

enum class WKNavigationActionPolicy { Cancel = 0, Allow = 1 };
enum class WKNavigationResponsePolicy { Cancel = 0, Allow = 1 };

class WKNavigationDelegate {
public:
    virtual ~WKNavigationDelegate() = default;

    // The decision handler must be called exactly once, now or later; until
    // it is the navigation waits. A handler that is dropped uncalled lets the
    // navigation go on (Allow) rather than leaving it hanging.
    virtual void webViewDecidePolicyForNavigationAction(WKWebView* webView,
                                                        const std::shared_ptr<WKNavigationAction>& navigationAction,
                                                        std::function<void(WKNavigationActionPolicy)> decisionHandler) {
        decisionHandler(WKNavigationActionPolicy::Allow);
    }
    // Main-frame responses only. Cancel stops the load: the navigation then
    // fails provisionally with a "frame load interrupted" error (WebKitErrorDomain 102).
    virtual void webViewDecidePolicyForNavigationResponse(
        WKWebView* webView, const std::shared_ptr<WKNavigationResponse>& navigationResponse,
        std::function<void(WKNavigationResponsePolicy)> decisionHandler) {
        decisionHandler(WKNavigationResponsePolicy::Allow);
    }

    virtual void webViewDidStartProvisionalNavigation(WKWebView* webView,
                                                      const std::shared_ptr<WKNavigation>& navigation) {}
    virtual void webViewDidReceiveServerRedirectForProvisionalNavigation(
        WKWebView* webView, const std::shared_ptr<WKNavigation>& navigation) {}
    // Before anything of the page was committed: connection refused, TLS
    // refused, cancelled (NSURLErrorDomain -999), refused by a policy.
    virtual void webViewDidFailProvisionalNavigation(WKWebView* webView,
                                                     const std::shared_ptr<WKNavigation>& navigation,
                                                     const NSErrorPtr& error) {}
    virtual void webViewDidCommitNavigation(WKWebView* webView, const std::shared_ptr<WKNavigation>& navigation) {}
    // The page and its subresources loaded. An HTTP error status (404, 500)
    // is a page like any other: it finishes.
    virtual void webViewDidFinishNavigation(WKWebView* webView, const std::shared_ptr<WKNavigation>& navigation) {}
    // After commit: the rest of the load failed or was stopped.
    virtual void webViewDidFailNavigation(WKWebView* webView, const std::shared_ptr<WKNavigation>& navigation,
                                          const NSErrorPtr& error) {}
    // A server asks for credentials (HTTP authentication). The handler is
    // called once, now or later; a handler dropped uncalled is the default
    // handling: the load goes on without a credential (the server's answer
    // to that is the page).
    virtual void webViewDidReceiveAuthenticationChallenge(
        WKWebView* webView, const std::shared_ptr<NSURLAuthenticationChallenge>& challenge,
        std::function<void(NSURLSessionAuthChallengeDisposition, const NSURLCredential* credential)> completionHandler) {
        completionHandler(NSURLSessionAuthChallengeDisposition::PerformDefaultHandling, nullptr);
    }
    // The page's process went away (crashed or was killed); the view shows
    // nothing until it loads again.
    virtual void webViewWebContentProcessDidTerminate(WKWebView* webView) {}
};
