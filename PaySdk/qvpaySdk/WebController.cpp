/*
 * Shows a bank's payment page in a web view and turns the message it posts into one result text
 * for the delegate. Loading the view wires up the script handler, pinned certificates and web view
 * delegates, and starts the request last. A posted message then passes from the registered handler
 * to the page controller, which checks its sender, reports it once and pops itself. The page
 * address must be set before the view loads, because sender checks and password challenges are
 * compared with it as well.
 */
#include "qvpaySdk/WebController.h"

#include "Net/KVHTTPHeaders.h"

#include <algorithm>

#include "Foundation/NSLog.h"
#include "Foundation/NSURL.h"
#include "Net/KVHTTPHeaders.h"
#include "Net/NSURLRequest.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "WebKit/WKFrameInfo.h"
#include "WebKit/WKPreferences.h"
#include "WebKit/WKScriptMessage.h"
#include "WebKit/WKUserContentController.h"
#include "WebKit/WKWebView.h"
#include "WebKit/WKWebViewConfiguration.h"
#include "WebKit/WKWebsiteDataStore.h"
#include "qvpaySdk/CashierResultCode.h"
#include "qvpaySdk/CustomAlertContentView.h"
#include "qvpaySdk/ZKAlertView.h"
#include "qvpaySdk/QVPaySettings.h"
#include "qvpaySdk/UnionPayViewController.h"

OBJC_REGISTER(WKDelegateController);
OBJC_REGISTER(WebController);

namespace {

// A member as text: strings as they are, numbers in decimal.
std::string memberText(const nlohmann::json& body, const char* name) {
    // A number and a string read the same: 200 and "200" both give "200". A missing member, null,
    // a boolean or a nested value gives an empty text.
    auto it = body.find(name);
    if (it == body.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

}  // namespace

void WKDelegateController::userContentControllerDidReceiveScriptMessage(
    WKUserContentController* userContentController, const std::shared_ptr<WKScriptMessage>& message) {
    // The lock keeps the page alive for the length of the call; once the page is gone, the message
    // is dropped.
    if (auto target = delegate.lock()) target->userContentControllerDidReceiveScriptMessage(userContentController, message);
}

WebController::~WebController() {
    // The pointer is null if the view never loaded, as only viewDidLoad creates it.
    if (userContentController_) userContentController_->removeScriptMessageHandlerForName(kQVPayURLScheme);
}

void WebController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto configuration = std::make_shared<WKWebViewConfiguration>();
    auto preferences = std::make_shared<WKPreferences>();
    preferences->setMinimumFontSize(0);
    preferences->setJavaScriptEnabled(true);
    preferences->setJavaScriptCanOpenWindowsAutomatically(true);
    configuration->setPreferences(preferences);
    configuration->setAllowsInlineMediaPlayback(true);
    userContentController_ = std::make_shared<WKUserContentController>();
    configuration->setUserContentController(userContentController_);
    webView_ = std::make_shared<WKWebView>(UIScreen::mainScreen()->bounds(), configuration);

    auto proxy = std::make_shared<WKDelegateController>();
    // The proxy is registered instead of the page because the page owns the content controller: a
    // strong handler back to the page would form a cycle, and the destructor would never run.
    // shared_from_this needs the page to be owned by a shared_ptr.
    proxy->delegate = std::dynamic_pointer_cast<WKDelegate>(shared_from_this());
    userContentController_->addScriptMessageHandler(proxy, kQVPayURLScheme);

    // The payment host's pins stand beside the app's own list.
    const auto& settings = QVPaySettings::shared();
    if (settings.pinnedCertificates) {
        std::vector<std::string> hosts;
        // Two different hosts give two entries, and the same host in both addresses gives one. An
        // address that does not parse or has no host is skipped.
        for (const std::string& address : {settings.paymentHost, pageUrl}) {
            auto url = NSURL::URLWithString(address);
            if (url && !url->host().empty() && std::find(hosts.begin(), hosts.end(), url->host()) == hosts.end()) {
                hosts.push_back(url->host());
            }
        }
        // This comes before loadRequest so that the pins are set when the first request starts.
        WKWebsiteDataStore::kvSetTrustedCertificates(hosts, *settings.pinnedCertificates, "qvpay");
    }

    view()->addSubview(webView_);
    auto self = shared_from_this();
    // Both delegates are set before the load, so a challenge or failure of the very first request
    // already reaches this controller.
    webView_->setUIDelegate(std::dynamic_pointer_cast<WKUIDelegate>(self));
    webView_->setNavigationDelegate(std::dynamic_pointer_cast<WKNavigationDelegate>(self));
    if (auto url = NSURL::URLWithString(pageUrl)) webView_->loadRequest(NSURLRequest(url));
}

void WebController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    setTitle("");
    view()->setBackgroundColor(UIColor::whiteColor());
}

void WebController::userContentControllerDidReceiveScriptMessage(WKUserContentController*,
                                                                 const std::shared_ptr<WKScriptMessage>& message) {
    // Only the bank's page itself may report: a message from another host
    // (a frame or page it navigated to) is not the bank's word.
    const auto page = NSURL::URLWithString(pageUrl);
    // A missing message, frame or origin ends as a null origin, which the test below refuses. The
    // main-frame test counts only when the sender frame is reported.
    const auto frame = message ? message->frameInfo() : nullptr;
    const auto origin = frame ? frame->securityOrigin() : nullptr;
    if (!page || !origin || origin->host() != page->host() || (frame->kvIsSenderFrameReported() && !frame->isMainFrame())) {
        NSLog("qvpay bank page: message from another host ignored");
        return;
    }
    const nlohmann::json& body = message->body();
    if (!body.is_object()) {
        NSLog("qvpay bank page: message without a result ignored");
        return;
    }
    // The flag is tested after the checks above, so an ignored message does not use up the one
    // report. It is set before the delegate is called, so a further message during the call or the
    // pop does nothing.
    if (reported_) return;
    reported_ = true;
    // A body with code 200 and message "ok" passes on "200" and "ok".
    const CashierResult result{memberText(body, "code"), memberText(body, "message")};
    if (auto target = delegate()) target->sendValue(result.text());
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void WebController::webViewDidReceiveAuthenticationChallenge(
    WKWebView*, const std::shared_ptr<NSURLAuthenticationChallenge>& challenge,
    std::function<void(NSURLSessionAuthChallengeDisposition, const NSURLCredential*)> completionHandler) {
    const auto& space = challenge->protectionSpace();
    const auto page = NSURL::URLWithString(pageUrl);
    const bool http = space.authenticationMethod == NSURLAuthenticationMethodHTTPBasic ||
                      space.authenticationMethod == NSURLAuthenticationMethodHTTPDigest ||
                      space.authenticationMethod == NSURLAuthenticationMethodDefault;
    const auto& credential = QVPaySettings::shared().bankPageCredential;
    // The credential goes only to the bank page's own origin, over https (a
    // plain-http page or another port on the host would get it in clear or
    // unasked); a refused credential is not offered again: the server's
    // refusal shows.
    const bool ownOrigin = page && KVEqualsIgnoringCase(space.protocol, "https") &&
                           KVEqualsIgnoringCase(page->scheme(), "https") && KVEqualsIgnoringCase(space.host, page->host()) &&
                           space.port == page->port().value_or(443);
    // A page address without a port counts as 443, so it matches a challenge from port 443 but not
    // 8443. Other kinds of challenge, such as server trust, also take the default path. Each path
    // calls the completion handler exactly once.
    if (!http || space.isProxy || !ownOrigin || !credential || challenge->previousFailureCount() > 0) {
        return completionHandler(NSURLSessionAuthChallengeDisposition::PerformDefaultHandling, nullptr);
    }
    const auto answer = NSURLCredential::credentialWithUserPasswordPersistence(credential->user, credential->password,
                                                                               NSURLCredentialPersistence::None);
    // The pointer refers to a local, so it is valid only until this call returns.
    completionHandler(NSURLSessionAuthChallengeDisposition::UseCredential, &answer);
}

void WebController::webViewDidFailProvisionalNavigation(WKWebView*, const std::shared_ptr<WKNavigation>&,
                                                        const NSErrorPtr& error) {
    NSLog("qvpay bank page: load failed");
    // "确定" goes back to the cashier to pay again; "取消" stays on the page.
    std::weak_ptr<WebController> weak = std::static_pointer_cast<WebController>(shared_from_this());
    // The button holds the page weakly, so an open alert does not keep it alive. Leaving through
    // it sends the delegate no result.
    auto card = std::make_shared<CustomAlertContentView>(
        CGRectMake(0, 0, 300, 150), "提示", "页面加载失败，重新支付？",
        std::vector<CustomAlertContentView::Button>{
            {"确定",
             [weak] {
                 auto page = weak.lock();
                 if (!page) return;
                 if (auto navigation = page->navigationController()) navigation->popViewControllerAnimated(true);
             }},
            {"取消", nullptr}});
    auto alert = std::make_shared<ZKAlertView>();
    alert->setContentView(card);
    alert->show();
}
