// The web page screen ("zuderezado://webview", parameters `url` and
// `title`): one brand H5 page in a JQBaseWebView with the session cookies
// (brand hosts only), the marked user agent and the app-information object;
// app links go to the router, phone and mail links out of the app, store
// links nowhere. A loading view shows while a page loads, the retry view
// when it fails, and a page that finishes but stays white is reloaded once
// and, when white again, reported and answered with the retry view.
//
// The page-to-native bridge attaches through setBridgeInstaller: the screen
// calls it while it sets up its web view and keeps what it returns.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "JQUI/Base/JQBaseController.h"
#include "JQWebViewKit/JQBaseWebView.h"
#include "QVWebViewController/QVWebConfig.h"
#include "QVWebViewController/QVWebEmptyView.h"
#include "QVWebViewController/QVWebWSD.h"
#include "WebKit/WKNavigationDelegate.h"
#include "WebKit/WKUIDelegate.h"

class QVWebViewController : public JQBaseController,
                            public LWRouteTargetProtocol,
                            public WKNavigationDelegate,
                            public WKUIDelegate {
    OBJC_CLASS(QVWebViewController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://webview";
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();

    // Makes the screen's page bridge for its web view (and registers it as
    // the web view's script message handler); the bridge lives as long as
    // the screen. Nothing is attached while no installer is set.
    using BridgeInstaller = std::function<std::shared_ptr<NSObject>(QVWebViewController& screen)>;
    static void setBridgeInstaller(BridgeInstaller installer);
    // Decides whether a page's navigation to the app's scheme may open an
    // app screen (the bridge knows which frame and page the member used).
    // Without a policy no page opens any.
    using AppLinkPolicy = std::function<bool(QVWebViewController& screen, const WKNavigationAction& action)>;
    static void setAppLinkPolicy(AppLinkPolicy policy);
    // What the `url` parameter may load: http(s) pages and the files of the
    // app's offline resources.
    static bool isLoadableAddress(const NSURL& url);

    QVWebViewController() = default;
    ~QVWebViewController() override;

    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;
    // The display flags of an address (nil without "appconfig"); a
    // "hidekeyboardbar" of 1 also hides the keyboard's shortcut bar.
    virtual std::shared_ptr<QVWebConfig> configFromUrl(const std::string& url);

    // Also answered by name ("url"): the base controller's page address and
    // the navigation helpers' "kUrlH5" ask the runtime for it.
    const std::string& url() const { return url_; }
    const std::optional<NSURLRequest>& request() const { return request_; }
    const std::shared_ptr<QVWebConfig>& webConfig() const { return webConfig_; }
    const std::shared_ptr<JQBaseWebView>& webView();
    const std::shared_ptr<NSObject>& bridge() const { return bridge_; }
    const std::shared_ptr<QVWebEmptyView>& emptyV();
    bool isLoadSuccess() const { return isLoadSuccess_; }
    bool isSuccess() const { return isSuccess_; }
    // From the page (through the bridge): YES also hides the retry view.
    void setIsSuccess(bool success);
    bool isShowLoadingView() const { return isShowLoadingView_; }
    int reloadCount() const { return reloadCount_; }

    void webReload();
    void reloadRequest();
    void emptyWebReload();
    void loadRequest(const NSURLRequest& request);
    bool isLoading();
    bool canGoBack();
    bool canGoForward();
    void goBack();
    void reload();
    void forward();
    void stopLoading();
    // The first controller up the web view's superview chain.
    std::shared_ptr<UIViewController> viewController();

    // The app-information object the page sees as its environment.
    nlohmann::json appInfo();
    static std::string jsonString(const nlohmann::json& object);
    void injectAppInfoUserScript();
    void writeCookie(const std::vector<NSHTTPCookie>& cookies, std::function<void()> completion);

    void reportError(const std::string& message) override;
    // Answered by name, and empty: web pages record no automatic page view.
    void statisticsViewLaunch() {}

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // WKNavigationDelegate
    void webViewDecidePolicyForNavigationAction(WKWebView* webView, const std::shared_ptr<WKNavigationAction>& action,
                                                std::function<void(WKNavigationActionPolicy)> decisionHandler) override;
    void webViewDidStartProvisionalNavigation(WKWebView* webView, const std::shared_ptr<WKNavigation>& navigation) override;
    void webViewDidReceiveServerRedirectForProvisionalNavigation(WKWebView* webView,
                                                                 const std::shared_ptr<WKNavigation>& navigation) override;
    void webViewDidFailProvisionalNavigation(WKWebView* webView, const std::shared_ptr<WKNavigation>& navigation,
                                             const NSErrorPtr& error) override;
    void webViewDidFinishNavigation(WKWebView* webView, const std::shared_ptr<WKNavigation>& navigation) override;
    void webViewDidFailNavigation(WKWebView* webView, const std::shared_ptr<WKNavigation>& navigation,
                                  const NSErrorPtr& error) override;
    void webViewWebContentProcessDidTerminate(WKWebView* webView) override;

    // WKUIDelegate: the page's panels, answered at once when the screen is
    // not on show.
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

    // The floating back button of a full-screen page, when one was made.
    const std::shared_ptr<UIView>& kvFloatingBackHolder() const { return floatingBackHolder_; }

protected:
    void setupWebView();
    void handlerNavConfig();
    void fetchData();
    void didFailLoadWithError(const NSErrorPtr& error);
    void reloadOnce();
    void updateTitle();
    void showLoading(bool on);
    void webDebugLog(bool success, const std::string& stage, const std::string& desc = {});
    // The request's address without its query, for reports.
    std::string reportedAddress() const;

private:
    std::shared_ptr<UIViewController> panelPresenter();
    std::string url_;
    std::optional<NSURLRequest> request_;
    std::shared_ptr<QVWebConfig> webConfig_;
    std::shared_ptr<JQBaseWebView> webView_;
    std::shared_ptr<NSObject> bridge_;
    bool refusedAddress_ = false;
    std::shared_ptr<QVWebEmptyView> emptyV_;
    std::shared_ptr<UIView> floatingBackHolder_;
    bool isLoadSuccess_ = false;
    bool isSuccess_ = false;
    bool isShowLoadingView_ = false;
    int reloadCount_ = 0;
    // Bumped by every provisional start, so a white-page check scheduled
    // for an earlier page does nothing.
    uint64_t navigationGeneration_ = 0;
};
