// The bank channel's page: the bank's own cashier in a web view. The page
// reports its outcome by posting {"code", "message"} to the script handler
// "qvpay"; the controller turns it into the cashier's result text for its
// delegate and leaves. Only the page's own host may post it. A page that
// does not load asks whether to go back and pay again (a ZKAlertView). The
// page's server may ask for the bank page credential of the settings; it
// is given to that host only.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIViewController.h"
#include "WebKit/WKNavigationDelegate.h"
#include "WebKit/WKScriptMessageHandler.h"
#include "WebKit/WKUIDelegate.h"
#include "qvpaySdk/QVPayExport.h"

class BankResultDelegate;
class WKWebView;
class WKUserContentController;

// Receives the page's messages for a WKDelegateController.
class QVPAY_EXPORT WKDelegate {
public:
    virtual ~WKDelegate() = default;
    virtual void userContentControllerDidReceiveScriptMessage(WKUserContentController* userContentController,
                                                              const std::shared_ptr<WKScriptMessage>& message) = 0;
};

// The registered script handler: the user content controller keeps it
// strongly, and it keeps the page only weakly, so the page can go away.
class QVPAY_EXPORT WKDelegateController : public UIViewController, public WKScriptMessageHandler {
    OBJC_CLASS(WKDelegateController, UIViewController)
public:
    std::weak_ptr<WKDelegate> delegate;
    void userContentControllerDidReceiveScriptMessage(WKUserContentController* userContentController,
                                                      const std::shared_ptr<WKScriptMessage>& message) override;
};

class QVPAY_EXPORT WebController : public UIViewController,
                                   public WKUIDelegate,
                                   public WKNavigationDelegate,
                                   public WKDelegate {
    OBJC_CLASS(WebController, UIViewController)
public:
    ~WebController() override;

    std::string pageUrl;
    void setDelegate(const std::shared_ptr<BankResultDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<BankResultDelegate> delegate() const { return delegate_.lock(); }
    const std::shared_ptr<WKWebView>& webView() const { return webView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void userContentControllerDidReceiveScriptMessage(WKUserContentController* userContentController,
                                                      const std::shared_ptr<WKScriptMessage>& message) override;
    void webViewDidReceiveAuthenticationChallenge(
        WKWebView* webView, const std::shared_ptr<NSURLAuthenticationChallenge>& challenge,
        std::function<void(NSURLSessionAuthChallengeDisposition, const NSURLCredential*)> completionHandler) override;
    void webViewDidFailProvisionalNavigation(WKWebView* webView, const std::shared_ptr<WKNavigation>& navigation,
                                             const NSErrorPtr& error) override;

private:
    std::shared_ptr<WKWebView> webView_;
    std::shared_ptr<WKUserContentController> userContentController_;
    std::weak_ptr<BankResultDelegate> delegate_;
    bool reported_ = false;
};
