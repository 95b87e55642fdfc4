// The kit's own web page controller, independent of the app: a URL
// request, an HTML text or a local file in a pooled JQBaseWebView, with a
// progress bar following the page's load, back and close buttons, the
// page's script panels shown by the installed panel presenter, a
// navigation policy for outside schemes and a delegate that hears about
// loading. The web view goes back to the pool when the controller goes,
// unless its content process ended.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JQWebViewKit/JQBaseWebView.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIProgressView.h"
#include "UIKit/UIViewController.h"
#include "WebKit/WKNavigationDelegate.h"
#include "WebKit/WKUIDelegate.h"

class JQBaseWebViewController;

class JQBaseWebViewControllerDelegate {
public:
    virtual ~JQBaseWebViewControllerDelegate() = default;
    virtual void webViewControllerWillGoBack(JQBaseWebViewController&) {}
    virtual void webViewControllerWillGoForward(JQBaseWebViewController&) {}
    virtual void webViewControllerWillReload(JQBaseWebViewController&) {}
    virtual void webViewControllerWillStop(JQBaseWebViewController&) {}
    virtual void webViewControllerDidStartLoad(JQBaseWebViewController&) {}
    virtual void webViewControllerDidFinishLoad(JQBaseWebViewController&) {}
    virtual void webViewControllerDidFailLoadWithError(JQBaseWebViewController&, const NSErrorPtr&) {}
};

// How a page's script panels are shown: the kit has no alert view of its
// own, so the app installs one (JQBaseWebViewController::setPanelPresenter).
// Each function shows its panel over `presenter` and calls the answer once.
struct JQWebPanelPresenter {
    std::function<void(UIViewController& presenter, const std::string& message, std::function<void()> done)> alert;
    std::function<void(UIViewController& presenter, const std::string& message, std::function<void(bool)> answer)> confirm;
    std::function<void(UIViewController& presenter, const std::string& message, const std::string& defaultText,
                       std::function<void(const std::optional<std::string>&)> answer)>
        prompt;
};

class JQBaseWebViewController : public UIViewController, public WKNavigationDelegate, public WKUIDelegate {
    OBJC_CLASS(JQBaseWebViewController, UIViewController)
public:
    enum LoadType : unsigned long { LoadTypeRequest = 0, LoadTypeHTML = 1, LoadTypeFile = 2 };

    // The controllers are made in two steps: the web view is taken from the
    // pool with the controller as holder.
    static std::shared_ptr<JQBaseWebViewController> create();
    static std::shared_ptr<JQBaseWebViewController> initWithURLString(const std::string& url);
    static std::shared_ptr<JQBaseWebViewController> initWithURLRequest(const NSURLRequest& request);
    static std::shared_ptr<JQBaseWebViewController> initWithHTMLString(const std::optional<std::string>& html,
                                                                       const std::shared_ptr<NSURL>& baseURL);
    static std::shared_ptr<JQBaseWebViewController> initWithFileURL(const std::shared_ptr<NSURL>& fileURL);

    JQBaseWebViewController() = default;
    ~JQBaseWebViewController() override;

    const std::shared_ptr<JQBaseWebView>& webView() const { return webView_; }
    std::shared_ptr<JQBaseWebViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JQBaseWebViewControllerDelegate>& d) { delegate_ = d; }

    std::vector<NSHTTPCookie> cookies;
    std::optional<NSURLRequest> request;
    std::optional<std::string> htmlString;
    std::shared_ptr<NSURL> baseURL;
    std::shared_ptr<NSURL> fileURL;
    unsigned long loadType = LoadTypeRequest;
    bool isRootController = false;
    bool showProgressView = true;
    std::optional<UIColor> progressTintColor;  // orange when unset
    bool allowsBFNavigationGesture() const { return allowsBFNavigationGesture_; }
    void setAllowsBFNavigationGesture(bool allows) { allowsBFNavigationGesture_ = allows; }
    bool checkUrlCanOpen = false;
    bool terminate = false;
    std::shared_ptr<NSObject> bridge;

    const std::shared_ptr<UIBarButtonItem>& backItem();
    const std::shared_ptr<UIBarButtonItem>& closeItem();
    // Made on first use; fades out once a load has finished. A failed load
    // leaves it at 0.9.
    const std::shared_ptr<UIProgressView>& progressView();

    // The kit's web views: custom schemes routed to a handler (http and
    // https stay with the engine), and this page's user agent.
    static void registerSupportProtocolWithHTTP(bool http, const std::vector<std::string>& schemes,
                                                const std::shared_ptr<WKURLSchemeHandler>& protocolClass);
    static void unregisterSupportProtocolWithHTTP(bool http, const std::vector<std::string>& schemes,
                                                  const std::shared_ptr<WKURLSchemeHandler>& protocolClass);
    void syncCustomUserAgentWithType(int type, const std::string& customUserAgent);
    // A hook for subclasses; it cancels the navigation. Nothing calls it.
    virtual void interceptRequestWithNavigationAction(const std::shared_ptr<WKNavigationAction>& navigationAction,
                                                      std::function<void(WKNavigationActionPolicy)> decisionHandler);

    // The panels of every controller's pages; without one a panel gets the
    // negative answer at once.
    static void setPanelPresenter(JQWebPanelPresenter presenter);

    // The bar buttons' actions: back walks the page's history first, then
    // leaves; close leaves.
    void backAction();
    void closeAction();

    void goBack();
    void reload();
    void forward();
    void stopLoading();
    bool isLoading() const { return webView_->isLoading(); }
    bool canGoBack() const { return webView_->canGoBack(); }
    bool canGoForward() const { return webView_->canGoForward(); }
    void loadRequest(const NSURLRequest& request);
    void updateNavigationItems();
    // Leaves the page: dismissed when it is alone in a presented stack, else popped.
    void close();

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void webViewDecidePolicyForNavigationAction(WKWebView* webView, const std::shared_ptr<WKNavigationAction>& action,
                                                std::function<void(WKNavigationActionPolicy)> decisionHandler) override;
    void webViewDidStartProvisionalNavigation(WKWebView* webView, const std::shared_ptr<WKNavigation>& navigation) override;
    void webViewDidFinishNavigation(WKWebView* webView, const std::shared_ptr<WKNavigation>& navigation) override;
    void webViewDidFailProvisionalNavigation(WKWebView* webView, const std::shared_ptr<WKNavigation>& navigation,
                                             const NSErrorPtr& error) override;
    void webViewDidFailNavigation(WKWebView* webView, const std::shared_ptr<WKNavigation>& navigation,
                                  const NSErrorPtr& error) override;
    void webViewWebContentProcessDidTerminate(WKWebView* webView) override;

    void webViewRunJavaScriptAlertPanelWithMessage(WKWebView* webView, const std::string& message,
                                                   const std::shared_ptr<WKFrameInfo>& frame,
                                                   std::function<void()> completionHandler) override;
    void webViewRunJavaScriptConfirmPanelWithMessage(WKWebView* webView, const std::string& message,
                                                     const std::shared_ptr<WKFrameInfo>& frame,
                                                     std::function<void(bool)> completionHandler) override;
    void webViewRunJavaScriptTextInputPanelWithPrompt(
        WKWebView* webView, const std::string& prompt, const std::string& defaultText,
        const std::shared_ptr<WKFrameInfo>& frame,
        std::function<void(const std::optional<std::string>&)> completionHandler) override;

private:
    void takeWebView();
    void fetchData();
    void loadFailed(const NSErrorPtr& error);
    void updateTitle();
    void progressChanged(double progress);
    void checkHiddenWhenWebDidLoad();
    void fadeOutProgress();
    std::shared_ptr<UIViewController> panelPresenter() const;
    std::shared_ptr<JQBaseWebView> webView_;
    std::shared_ptr<UIProgressView> progressView_;
    bool progressFading_ = false;
    bool allowsBFNavigationGesture_ = false;
    std::vector<NSObject::ObservationToken> observations_;
    std::weak_ptr<JQBaseWebViewControllerDelegate> delegate_;
    std::shared_ptr<UIBarButtonItem> backItem_, closeItem_;
};
