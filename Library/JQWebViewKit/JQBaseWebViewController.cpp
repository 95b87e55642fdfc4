#include "JQWebViewKit/JQBaseWebViewController.h"

#include <any>
#include <cctype>
#include <mutex>
#include <utility>

#include "Foundation/NSBundle.h"
#include "Foundation/NSURLComponents.h"
#include "JQWebViewKit/JQWKCustomProtocol.h"
#include "JQWebViewKit/JQWKNavigationDispatcher.h"
#include "JQWebViewKit/JQWKWebViewPool.h"
#include "JQWebViewKit/JQWebViewInterceptor.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UINavigationItem.h"
#include "WebKit/WKNavigationAction.h"

OBJC_REGISTER(JQBaseWebViewController, [](objc::Class* c) {
    c->addMethod("backAction", &JQBaseWebViewController::backAction);
    c->addMethod("closeAction", &JQBaseWebViewController::closeAction);
});

namespace {
std::string asciiLowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool hasPrefixIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && asciiLowerCase(text.substr(0, prefix.size())) == asciiLowerCase(prefix);
}

std::mutex presenterMutex;
JQWebPanelPresenter& installedPresenter() {
    static JQWebPanelPresenter presenter;
    return presenter;
}

// A panel's answer reaches the page once, whatever the presenter does.
template <class F>
F once(F answer) {
    auto pending = std::make_shared<F>(std::move(answer));
    return [pending](auto&&... args) {
        if (!*pending) return;
        auto f = std::exchange(*pending, nullptr);
        f(std::forward<decltype(args)>(args)...);
    };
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
    for (auto token : observations_) webView_->removeObserver(token);
    JQWKNavigationDispatcher::remove(*webView_);
    webView_->setUIDelegate(nullptr);
    if (!terminate) JQWKWebViewPool::sharedInstance()->recycleReusedWebView(webView_);
}

const std::shared_ptr<UIBarButtonItem>& JQBaseWebViewController::backItem() {
    if (!backItem_) {
        backItem_ = std::make_shared<UIBarButtonItem>(kitImage("webView_back"), UIBarButtonItemStyle::Plain,
                                                      shared_from_this(), SEL("backAction"));
        backItem_->setAccessibilityLabel("back");
    }
    return backItem_;
}

const std::shared_ptr<UIBarButtonItem>& JQBaseWebViewController::closeItem() {
    if (!closeItem_) {
        closeItem_ = std::make_shared<UIBarButtonItem>(kitImage("webView_close"), UIBarButtonItemStyle::Plain,
                                                       shared_from_this(), SEL("closeAction"));
        closeItem_->setAccessibilityLabel("close");
    }
    return closeItem_;
}

const std::shared_ptr<UIProgressView>& JQBaseWebViewController::progressView() {
    if (!progressView_) {
        CGRect bar = CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, 44);
        if (auto navigation = navigationController()) bar = navigation->navigationBar()->bounds();
        progressView_ = std::make_shared<UIProgressView>(CGRectMake(0, bar.size.height - 2, bar.size.width, 2));
        progressView_->setTrackTintColor(UIColor::clearColor());
        progressView_->setProgressTintColor(progressTintColor ? *progressTintColor : UIColor::orangeColor());
        progressView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    }
    return progressView_;
}

void JQBaseWebViewController::setPanelPresenter(JQWebPanelPresenter presenter) {
    std::lock_guard lock(presenterMutex);
    installedPresenter() = std::move(presenter);
}

void JQBaseWebViewController::backAction() {
    // The kit's view answers no for the blank page a pooled view was parked
    // on, so a page whose history went away is left rather than walked back.
    if (webView_->canGoBack()) {
        goBack();
    } else {
        close();
    }
}

void JQBaseWebViewController::closeAction() { close(); }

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
    std::weak_ptr<JQBaseWebViewController> weakSelf =
        std::dynamic_pointer_cast<JQBaseWebViewController>(shared_from_this());
    if (showProgressView) {
        observations_.push_back(webView_->addObserverForKeyPath(
            "estimatedProgress", [weakSelf](NSObject&, const objc::KeyValueChange& change) {
                auto self = weakSelf.lock();
                const auto* value = std::any_cast<double>(&change.newValue);
                if (self && value) self->progressChanged(*value);
            }));
    }
    observations_.push_back(webView_->addObserverForKeyPath("title", [weakSelf](NSObject&, const objc::KeyValueChange&) {
        if (auto self = weakSelf.lock()) {
            self->updateTitle();
            self->updateNavigationItems();
        }
    }));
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

void JQBaseWebViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    if (navigationController() && progressView_) progressView_->removeFromSuperview();
}

void JQBaseWebViewController::progressChanged(double progress) {
    auto navigation = navigationController();
    const auto& bar = progressView();
    if (navigation && bar->superview() != navigation->navigationBar() && showProgressView) {
        const auto& navigationBar = navigation->navigationBar();
        const CGFloat width = navigationBar->bounds().size.width;
        if (navigation->isNavigationBarHidden()) {
            const CGFloat screenHeight = UIScreen::mainScreen()->bounds().size.height;
            const CGFloat y = (screenHeight == 812 || screenHeight == 896) ? 44 : 0;
            bar->setFrame(CGRectMake(0, y, width, 2));
            webView_->addSubview(bar);
        } else {
            bar->setFrame(CGRectMake(0, navigationBar->bounds().size.height, width, 2));
            navigationBar->addSubview(bar);
        }
    }
    const auto value = static_cast<float>(progress);
    bar->setProgressAnimated(value, value >= bar->progress());
    checkHiddenWhenWebDidLoad();
}

void JQBaseWebViewController::checkHiddenWhenWebDidLoad() {
    const auto& bar = progressView();
    if (bar->progress() < 1) {
        if (bar->isHidden()) bar->setHidden(false);
        return;
    }
    fadeOutProgress();
}

// The bar fades out once a load has ended, then waits empty for the next.
void JQBaseWebViewController::fadeOutProgress() {
    if (progressFading_) return;
    progressFading_ = true;
    std::weak_ptr<JQBaseWebViewController> weakSelf =
        std::dynamic_pointer_cast<JQBaseWebViewController>(shared_from_this());
    auto bar = progressView();
    UIView::animateWithDuration(
        0.35, 0.15,
        UIViewAnimationOptionLayoutSubviews | UIViewAnimationOptionAllowUserInteraction |
            UIViewAnimationOptionBeginFromCurrentState,
        [bar] { bar->setAlpha(0); },
        [weakSelf, bar](bool finished) {
            auto self = weakSelf.lock();
            if (self) self->progressFading_ = false;
            if (!finished) return;
            bar->setHidden(true);
            bar->setProgress(0);
            bar->setHidden(false);
            bar->setAlpha(1);
            if (self) self->updateNavigationItems();
        });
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
        if (auto application = UIApplication::sharedApplication()) application->openURL(url);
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
    if (auto application = UIApplication::sharedApplication(); url && application) application->openURL(url);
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
    if (!showProgressView) return;
    progressView()->setProgressAnimated(0.9f, true);
}

void JQBaseWebViewController::registerSupportProtocolWithHTTP(bool http, const std::vector<std::string>& schemes,
                                                              const std::shared_ptr<WKURLSchemeHandler>& protocolClass) {
    JQBaseWebView::jq_registerProtocolWithHTTP(http, schemes, protocolClass);
}

void JQBaseWebViewController::unregisterSupportProtocolWithHTTP(
    bool http, const std::vector<std::string>& schemes, const std::shared_ptr<WKURLSchemeHandler>& protocolClass) {
    JQBaseWebView::jq_unregisterProtocolWithHTTP(http, schemes, protocolClass);
}

void JQBaseWebViewController::syncCustomUserAgentWithType(int type, const std::string& customUserAgent) {
    webView_->jq_syncCustomUserAgentWithType(type, customUserAgent);
}

void JQBaseWebViewController::interceptRequestWithNavigationAction(
    const std::shared_ptr<WKNavigationAction>&, std::function<void(WKNavigationActionPolicy)> decisionHandler) {
    if (decisionHandler) decisionHandler(WKNavigationActionPolicy::Cancel);
}

std::shared_ptr<UIViewController> JQBaseWebViewController::panelPresenter() const {
    if (!webView_->superview()) return nullptr;
    for (auto view = webView_->superview(); view; view = view->superview()) {
        if (auto controller = view->kvViewController()) return controller->isViewLoaded() ? controller : nullptr;
    }
    return nullptr;
}

void JQBaseWebViewController::webViewRunJavaScriptAlertPanelWithMessage(WKWebView*, const std::string& message,
                                                                        const std::shared_ptr<WKFrameInfo>&,
                                                                        std::function<void()> completionHandler) {
    auto done = once(std::move(completionHandler));
    JQWebPanelPresenter presenter;
    {
        std::lock_guard lock(presenterMutex);
        presenter = installedPresenter();
    }
    auto controller = panelPresenter();
    if (!controller || !presenter.alert) return done();
    presenter.alert(*controller, message, done);
}

void JQBaseWebViewController::webViewRunJavaScriptConfirmPanelWithMessage(WKWebView*, const std::string& message,
                                                                          const std::shared_ptr<WKFrameInfo>&,
                                                                          std::function<void(bool)> completionHandler) {
    auto answer = once(std::move(completionHandler));
    JQWebPanelPresenter presenter;
    {
        std::lock_guard lock(presenterMutex);
        presenter = installedPresenter();
    }
    auto controller = panelPresenter();
    if (!controller || !presenter.confirm) return answer(false);
    presenter.confirm(*controller, message, answer);
}

void JQBaseWebViewController::webViewRunJavaScriptTextInputPanelWithPrompt(
    WKWebView*, const std::string& prompt, const std::string& defaultText, const std::shared_ptr<WKFrameInfo>&,
    std::function<void(const std::optional<std::string>&)> completionHandler) {
    auto answer = once(std::move(completionHandler));
    JQWebPanelPresenter presenter;
    {
        std::lock_guard lock(presenterMutex);
        presenter = installedPresenter();
    }
    auto controller = panelPresenter();
    if (!controller || !presenter.prompt) return answer(std::nullopt);
    presenter.prompt(*controller, prompt, defaultText, answer);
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
