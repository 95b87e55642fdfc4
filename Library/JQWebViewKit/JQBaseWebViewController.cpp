#include "JQWebViewKit/JQBaseWebViewController.h"

#include <cctype>

#include "Foundation/NSBundle.h"
#include "Foundation/NSURLComponents.h"
#include "JQWebViewKit/JQWKCustomProtocol.h"
#include "JQWebViewKit/JQWKNavigationDispatcher.h"
#include "JQWebViewKit/JQWKWebViewPool.h"
#include "JQWebViewKit/JQWebViewInterceptor.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "WebKit/WKNavigationAction.h"

OBJC_REGISTER(JQBaseWebViewController);

namespace {
std::string asciiLowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool hasPrefixIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && asciiLowerCase(text.substr(0, prefix.size())) == asciiLowerCase(prefix);
}

std::shared_ptr<UIImage> kitImage(const char* name) {
    const std::string bundle = JQBaseWebView::resourceBundlePath();
    return bundle.empty() ? nullptr : UIImage::imageNamed(name, NSBundle::bundleWithPath(bundle));
}
}  // namespace

std::shared_ptr<JQBaseWebViewController> JQBaseWebViewController::create() {
    auto controller = std::make_shared<JQBaseWebViewController>();
    controller->takeWebView();
    return controller;
}

std::shared_ptr<JQBaseWebViewController> JQBaseWebViewController::initWithURLString(const std::string& url) {
    return initWithURLRequest(NSURLRequest(NSURL::URLWithString(url)));
}

std::shared_ptr<JQBaseWebViewController> JQBaseWebViewController::initWithURLRequest(const NSURLRequest& request) {
    auto controller = create();
    controller->request = request;
    controller->loadType = LoadTypeRequest;
    return controller;
}

std::shared_ptr<JQBaseWebViewController> JQBaseWebViewController::initWithHTMLString(const std::optional<std::string>& html,
                                                                                     const std::shared_ptr<NSURL>& baseURL) {
    auto controller = create();
    controller->htmlString = html;
    controller->baseURL = baseURL;
    controller->loadType = LoadTypeHTML;
    return controller;
}

std::shared_ptr<JQBaseWebViewController> JQBaseWebViewController::initWithFileURL(const std::shared_ptr<NSURL>& fileURL) {
    auto controller = create();
    controller->fileURL = fileURL;
    controller->loadType = LoadTypeFile;
    return controller;
}

void JQBaseWebViewController::takeWebView() {
    auto self = std::dynamic_pointer_cast<JQBaseWebViewController>(shared_from_this());
    webView_ = JQWKWebViewPool::sharedInstance()->getReusedWebViewForHolder(self);
    JQWKNavigationDispatcher::install(*webView_)->setMainDelegate(self);
    webView_->setUIDelegate(self);
}

JQBaseWebViewController::~JQBaseWebViewController() {
    if (!webView_) return;
    JQWKNavigationDispatcher::remove(*webView_);
    webView_->setUIDelegate(nullptr);
    if (!terminate) JQWKWebViewPool::sharedInstance()->recycleReusedWebView(webView_);
}

const std::shared_ptr<UIBarButtonItem>& JQBaseWebViewController::backItem() {
    if (!backItem_) {
        backItem_ = std::make_shared<UIBarButtonItem>(kitImage("webView_back"), UIBarButtonItemStyle::Plain, nullptr, SEL());
    }
    return backItem_;
}

const std::shared_ptr<UIBarButtonItem>& JQBaseWebViewController::closeItem() {
    if (!closeItem_) {
        closeItem_ = std::make_shared<UIBarButtonItem>(kitImage("webView_close"), UIBarButtonItemStyle::Plain, nullptr, SEL());
    }
    return closeItem_;
}

void JQBaseWebViewController::goBack() {
    if (auto d = delegate()) d->webViewControllerWillGoBack(*this);
    webView_->goBack();
}

void JQBaseWebViewController::reload() {
    if (auto d = delegate()) d->webViewControllerWillReload(*this);
    webView_->reload();
}

void JQBaseWebViewController::forward() {
    if (auto d = delegate()) d->webViewControllerWillGoForward(*this);
    webView_->goForward();
}

void JQBaseWebViewController::stopLoading() {
    if (auto d = delegate()) d->webViewControllerWillStop(*this);
    webView_->stopLoading();
}

void JQBaseWebViewController::loadRequest(const NSURLRequest& request) {
    webView_->jq_loadRequest(request.HTTPMethod() == "POST" ? JQWKCustomProtocol::postSchemeRequest(request) : request);
}

void JQBaseWebViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    navigationItem()->setLeftBarButtonItems(isRootController ? std::vector<UIBarButtonItemPtr>{}
                                                             : std::vector<UIBarButtonItemPtr>{backItem()});
    view()->setBackgroundColor(UIColor::whiteColor());
    webView_->setFrame(view()->bounds());
    webView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(webView_);
    JQBaseWebView::jq_registerProtocolWithHTTP(false, {"post", "kwebkit"}, [] {
        static const auto protocol = std::make_shared<JQWKCustomProtocol>();
        return protocol;
    }());
    fetchData();
}

void JQBaseWebViewController::fetchData() {
    std::weak_ptr<JQBaseWebViewController> weakSelf =
        std::dynamic_pointer_cast<JQBaseWebViewController>(shared_from_this());
    writeCookie(*webView_, cookies, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        switch (self->loadType) {
            case LoadTypeHTML:
                if (self->htmlString) self->webView_->loadHTMLString(*self->htmlString, self->baseURL);
                break;
            case LoadTypeFile:
                if (self->fileURL) self->webView_->loadRequest(NSURLRequest(self->fileURL));
                break;
            case LoadTypeRequest:
                if (self->request) self->loadRequest(*self->request);
                break;
            default:
                break;
        }
    });
}

void JQBaseWebViewController::updateNavigationItems() {
    std::vector<UIBarButtonItemPtr> items;
    if (webView_->canGoBack()) {
        items.push_back(backItem());
        if (!isRootController) items.push_back(closeItem());
    } else if (!isRootController) {
        items.push_back(backItem());
    }
    navigationItem()->setLeftBarButtonItems(items);
}

void JQBaseWebViewController::updateTitle() {
    navigationItem()->setTitle(!title().empty() ? title() : webView_->title());
}

void JQBaseWebViewController::close() {
    auto navigation = navigationController();
    if (navigation && navigation->presentingViewController() && navigation->viewControllers().size() == 1) {
        navigation->dismissViewControllerAnimated(true);
    } else if (navigation) {
        navigation->popViewControllerAnimated(true);
    }
}

void JQBaseWebViewController::webViewDecidePolicyForNavigationAction(
    WKWebView* webView, const std::shared_ptr<WKNavigationAction>& action,
    std::function<void(WKNavigationActionPolicy)> decisionHandler) {
    const auto& url = action->request().URL();
    const std::string address = url ? url->absoluteString() : std::string();
    const bool parses = url && NSURLComponents::componentsWithString(address).has_value();
    if (parses && hasPrefixIgnoringCase(address, "https://apps.apple.com/")) {
        return decisionHandler(WKNavigationActionPolicy::Cancel);
    }
    if (parses && (hasPrefixIgnoringCase(address, "mailto:") || hasPrefixIgnoringCase(address, "tel:") ||
                   hasPrefixIgnoringCase(address, "telprompt:"))) {
        UIApplication::sharedApplication()->openURL(url);
        return decisionHandler(WKNavigationActionPolicy::Cancel);
    }
    const std::string scheme = url ? asciiLowerCase(url->scheme()) : std::string();
    if (scheme == "https" || scheme == "http" || scheme == "file" || scheme == "about" || scheme == "post") {
        updateNavigationItems();
        auto interceptor = JQWebViewInterceptor::sharedInstance();
        if (interceptor->shouldIntercept()) return interceptor->handleInterceptorDataWithWebView(webView, action, decisionHandler);
        return decisionHandler(WKNavigationActionPolicy::Allow);
    }
    // Other schemes belong to other apps. The platform opens only what it
    // can, so asking first and opening outright come to the same here.
    if (url) UIApplication::sharedApplication()->openURL(url);
    decisionHandler(WKNavigationActionPolicy::Cancel);
}

void JQBaseWebViewController::webViewDidStartProvisionalNavigation(WKWebView*, const std::shared_ptr<WKNavigation>&) {
    updateNavigationItems();
    if (auto d = delegate()) d->webViewControllerDidStartLoad(*this);
}

void JQBaseWebViewController::webViewDidFinishNavigation(WKWebView*, const std::shared_ptr<WKNavigation>&) {
    updateTitle();
    updateNavigationItems();
    if (auto d = delegate()) d->webViewControllerDidFinishLoad(*this);
}

void JQBaseWebViewController::loadFailed(const NSErrorPtr& error) {
    updateTitle();
    updateNavigationItems();
    if (auto d = delegate()) d->webViewControllerDidFailLoadWithError(*this, error);
}

void JQBaseWebViewController::webViewDidFailProvisionalNavigation(WKWebView*, const std::shared_ptr<WKNavigation>&,
                                                                  const NSErrorPtr& error) {
    if (error && error->code == -999) return;
    loadFailed(error);
}

void JQBaseWebViewController::webViewDidFailNavigation(WKWebView*, const std::shared_ptr<WKNavigation>&,
                                                       const NSErrorPtr& error) {
    loadFailed(error);
}

void JQBaseWebViewController::webViewWebContentProcessDidTerminate(WKWebView*) {
    terminate = true;
    webView_->reload();
}
