/*
 * Runs a web page screen from the route's address to a shown page or the retry view. receiveRoute
 * turns the address into display flags and a request; it has to come before viewDidLoad, which
 * builds the views, injects the scripts and loads the request once the cookies are written. After
 * that the web view's callbacks drive the state: a start raises the navigation generation, a
 * finish plans a check for a white page, and a failure brings up the retry view. Links that leave
 * the page and the page's script panels are answered here as well.
 */
#include "QVWebViewController/QVWebViewController.h"

#include <any>
#include <cctype>
#include <filesystem>
#include <map>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSURLComponents.h"
#include "JQFoundation/JQLayout.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "Foundation/NSString.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQWebViewKit/JQWKCustomProtocol.h"
#include "JQWebViewKit/JQWKNavigationDispatcher.h"
#include "JQWebViewKit/JQWebViewInterceptor.h"
#include "Kits/Bugly/Bugly.h"
#include "LWRouter/UIViewController+LWControllerTree.h"
#include "Net/KVReachability.h"
#include "Net/NSMutableURLRequest.h"
#include "OVStatistics/OVStatistics.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVWebResource/QVWebResourceManager.h"
#include "QVWebViewController/QVWebHelper.h"
#include "QVWebViewController/QVWebSettings.h"
#include "UIKit/UIAlertController.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITextField.h"
#include "WebKit/WKNavigationAction.h"
#include "WebKit/WKUserContentController.h"
#include "WebKit/WKUserScript.h"

OBJC_REGISTER(QVWebViewController, [](objc::Class* c) {
    // Asked for by name: the base controller and the navigation helpers read
    // the page's address ("url"), and the statistics engine records no page
    // view of its own for a screen that answers "statisticsViewLaunch".
    c->addInstanceMethod("url", objc::IMP::of<std::string()>(
                                    [](NSObject* self) { return dynamic_cast<QVWebViewController&>(*self).url(); }));
    c->addMethod("statisticsViewLaunch", &QVWebViewController::statisticsViewLaunch);
});
LW_EXPORT_ROUTE(QVWebViewController);
JQ_EXPORT_URL_PATH(QVWebViewController);

namespace {
QVWebViewController::BridgeInstaller& bridgeInstaller() {
    // A static inside the function exists from the first call on, so other files may set the
    // installer during their own static initialisation, whatever the order.
    static QVWebViewController::BridgeInstaller installer;
    return installer;
}

QVWebViewController::AppLinkPolicy& appLinkPolicy() {
    static QVWebViewController::AppLinkPolicy policy;
    return policy;
}

std::string lowerAscii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string lowerText(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool startsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    // The length is compared first, so a text shorter than the prefix is false; "TEL:123" matches
    // "tel:".
    return text.size() >= prefix.size() && lowerAscii(text.substr(0, prefix.size())) == lowerAscii(prefix);
}

// The page aliases of the tabs.
const std::map<std::string, std::string>& pageAliases() {
    static const std::map<std::string, std::string> aliases{
        {"zuderezado://qvwebhome", "zuderezado://homepage"}, {"zuderezado://qvwebapply", "zuderezado://mall"},
        {"zuderezado://qvwebstore", "zuderezado://tabstore"}, {"zuderezado://qvwebgame", "zuderezado://tabgame"},
        {"zuderezado://qvwebmy", "zuderezado://mine"},
    };
    return aliases;
}

// The page-bridge global object the app information hangs on.
const char* const kBridgeGlobal = "JQMessageBridge";
// Foundation's NSURLErrorCancelled, reported for example when a new load replaces one under way.
const long kCancelledCode = -999;
// Seconds between a finished navigation and its white-page check, which gives the page's scripts
// time to draw.
const double kWhiteCheckDelay = 2.0;
const size_t kWhiteBodyReportLength = 500;
}  // namespace

std::shared_ptr<LWControllerRouterConfig> QVWebViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

void QVWebViewController::setBridgeInstaller(BridgeInstaller installer) {
    // Has to be set before a screen loads its view: setupWebView asks for the installer there, and
    // an empty one is passed over.
    bridgeInstaller() = std::move(installer);
}

// While no policy is set, the navigation check refuses app links altogether.
void QVWebViewController::setAppLinkPolicy(AppLinkPolicy policy) { appLinkPolicy() = std::move(policy); }

QVWebViewController::~QVWebViewController() {
    // The field is tested rather than the getter, which would create a web view here and call
    // shared_from_this on an object already being destroyed. The delegates are taken off because
    // the web view may be held elsewhere and outlive the screen.
    if (webView_) {
        JQWKNavigationDispatcher::remove(*webView_);
        webView_->setUIDelegate(nullptr);
    }
}

// ---------------------------------------------------------------- route

void QVWebViewController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    // Starts as an empty object because value() below throws on anything but an object.
    nlohmann::json params = nlohmann::json::object();
    if (param) {
        // The pointer form of any_cast gives null for parameters of another type instead of
        // throwing, so such a route simply brings no title and no address.
        if (const auto* json = std::any_cast<nlohmann::json>(&param->params); json && json->is_object()) params = *json;
    }
    const nlohmann::json title = params.value("title", nlohmann::json());
    const nlohmann::json address = params.value("url", nlohmann::json());
    webDebugLog(true, "QVWebViewController:" + (title.is_string() ? title.get<std::string>() : std::string()),
                address.is_string() ? address.get<std::string>() : std::string());
    if (title.is_string()) setTitle(title.get<std::string>());
    if (address.is_string()) {
        const std::string text = address.get<std::string>();
        // The flags are read from the raw text before the address is judged, so a refused page
        // still gets the bars it asked for.
        webConfig_ = configFromUrl(text);
        // A text that is not an absolute URL leaves the screen without a
        // request: it loads nothing rather than a guess. The screen shows
        // web pages and the app's own offline copies of them; an address of
        // any other kind (a local file, a script, another app's scheme) is
        // refused, as the route's parameter may come from outside the app.
        if (auto parsed = NSURL::URLWithString(text); parsed && !parsed->scheme().empty()) {
            if (isLoadableAddress(*parsed)) {
                request_ = NSURLRequest(parsed);
            } else {
                // fetchData reads this flag to show the retry view in place of a page.
                refusedAddress_ = true;
                NSLog("QVWebViewController: refused to load a %s address", lowerText(parsed->scheme()).c_str());
            }
        }
        // Kept for a refused address too, so url() answers with what the route asked for and can't
        // be taken as proof that the page was loaded.
        url_ = text;
    }
}

bool QVWebViewController::isLoadableAddress(const NSURL& url) {
    const std::string scheme = lowerText(url.scheme());
    // A web address needs a host, while a file address must not have one, as that would name
    // another machine.
    if (scheme == "http" || scheme == "https") return !url.host().empty();
    if (scheme != "file" || !url.host().empty()) return false;
    // An offline copy lives in the installed resources or the bundle's; the
    // path is resolved first, so ".." or a link cannot lead out of them.
    std::error_code error;
    // The weak form also accepts a path whose last parts don't exist, so a missing file isn't
    // refused here but fails later, when it is loaded.
    const auto path = std::filesystem::weakly_canonical(url.path(), error);
    if (error || path.empty()) return false;
    for (const std::string& root : {QVWebResourceManager::localWebResourcePath(), QVWebResourceManager::bundleWebResourcePath()}) {
        if (root.empty()) continue;
        const auto base = std::filesystem::weakly_canonical(root, error);
        if (error) continue;
        const auto relative = path.lexically_relative(base);
        // With the root /r/web, the path /r/web/a/index.html is "a/index.html" from there and
        // passes. /r/other/x becomes "../other/x" and is refused, and the root itself, which gives
        // ".", is refused as well.
        if (!relative.empty() && *relative.begin() != ".." && relative != ".") return true;
    }
    return false;
}

std::shared_ptr<QVWebConfig> QVWebViewController::configFromUrl(const std::string& address) {
    // Null stands for the default display, so the code that reads webConfig_ has to test it first.
    if (address.empty()) return nullptr;
    const auto flags = QVWebConfig::flagsOfAddress(address);
    if (flags.wantsKeyboardBarHidden()) {
        // The engine's page view has no keyboard accessory bar to remove.
        (void)webView();
    }
    if (flags.appConfig && !flags.appConfig->empty()) return QVWebConfig::withAppConfig(*flags.appConfig);
    return nullptr;
}

// ---------------------------------------------------------------- views

const std::shared_ptr<JQBaseWebView>& QVWebViewController::webView() {
    // Created at first use, which may be as early as receiveRoute. The screen must already be held
    // by a shared_ptr then, since shared_from_this throws otherwise; so this can't be called from
    // the constructor.
    if (!webView_) {
        webView_ = JQBaseWebView::webView();
        auto self = std::dynamic_pointer_cast<QVWebViewController>(shared_from_this());
        // The dispatcher passes navigation callbacks on to this screen. It and the UI delegate are
        // both taken off again in the destructor.
        JQWKNavigationDispatcher::install(*webView_)->setMainDelegate(self);
        webView_->setUIDelegate(self);
        // viewWillLayoutSubviews already places the page below the navigation bar; an automatic
        // inset would push the content down a second time.
        webView_->scrollView()->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::Never);
    }
    return webView_;
}

const std::shared_ptr<QVWebEmptyView>& QVWebViewController::emptyV() {
    if (!emptyV_) emptyV_ = std::make_shared<QVWebEmptyView>();
    return emptyV_;
}

void QVWebViewController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    view()->addSubview(webView());
    webView()->scrollView()->setBounces(false);
    emptyV()->setHidden(true);
    // Added after the web view so that it lies above it; it stays hidden until a load fails or a
    // page stays white.
    view()->addSubview(emptyV());
    std::weak_ptr<QVWebViewController> weakSelf = std::dynamic_pointer_cast<QVWebViewController>(shared_from_this());
    // The screen owns the button through the retry view, so a strong capture in its action would
    // keep the screen alive for good.
    emptyV()->refreshBtn()->addActionForControlEvents(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->emptyWebReload();
        },
        UIControlEventTouchUpInside);
    // From here the load is under way: the set-up ends by writing the cookies, and their
    // completion starts the request.
    setupWebView();
    handlerNavConfig();
    isShowLoadingView_ = true;
    // The count belongs to the screen, not to a page: a new navigation doesn't reset it, so the
    // automatic reload in reloadOnce is spent after its first use.
    reloadCount_ = 0;
}

void QVWebViewController::viewDidAppear(bool animated) {
    JQBaseController::viewDidAppear(animated);
    // The page learns whether the statistics engine counts this as a return
    // to its current top page (0 when it knows no page).
    long isReturn = 0;
    // A missing delegate, page or return mark leaves 0; the mark counts only when its text is "1".
    if (auto host = OVStatistics::sharedInstance()->delegate())
        if (auto page = host->ovsTopvcScheme(); page && page->is_return().value_or("") == "1") isReturn = 1;
    // Sent on each appearance and without a handler, so a page that doesn't define the function
    // just raises a script error nobody reads.
    webView()->evaluateJavaScript(NSStringFormat("onWebViewStatisticsDidAppear(%ld)", isReturn), nullptr);
}

void QVWebViewController::viewWillLayoutSubviews() {
    JQBaseController::viewWillLayoutSubviews();
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const CGFloat W = screen.size.width, H = screen.size.height;
    if (webConfig_ && webConfig_->hideNavBar) {
        webView()->setFrame(CGRectMake(0, 0, W, H));
    } else {
        // On a screen of 375 by 812 with a bar height of 88, the page starts at y 88 and is 724
        // high; with the bar hidden it takes all 812. appInfo reports the same height to the page,
        // so the two have to change together.
        const CGFloat N = JQNavigationBarHeight();
        webView()->setFrame(CGRectMake(0, N, W, H - N));
    }
    // The retry view copies the frame, so it covers the page exactly and leaves a visible
    // navigation bar usable.
    emptyV()->setFrame(webView()->frame());
}

void QVWebViewController::handlerNavConfig() {
    // Without flags, or with flags that keep the bar, the navigation controller is left untouched.
    if (!webConfig_ || !webConfig_->hideNavBar) return;
    auto navigation = navigationController();
    if (navigation) navigation->setNavigationBarHidden(true, false);
    // A floating button is needed only where the bar's own is gone. It is left out when the
    // address hides it, when it was made before, or outside a navigation controller.
    if (webConfig_->hideNavBarBackBtn || floatingBackHolder_ || !navigation) return;
    auto container = containerController();
    auto containerNavigation = container ? container->navigationController() : nullptr;
    // The stack that counts is that of the container around this screen. With one controller in it
    // there is nothing to go back to, so no button is made.
    if (!containerNavigation || containerNavigation->viewControllers().size() <= 1) return;
    // This field also marks the button as made, so it is set only once the checks above have
    // passed.
    floatingBackHolder_ = std::make_shared<UIView>(CGRectMake(0, JQStatusBarHeight(), 52, 44));
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(15, 0, 37, 44));
    auto image = UIImage_jq_imageNamed("nav_back_ic", "JQUI");
    if (image) {
        button->setImage(image, UIControlStateNormal);
        button->setImage(image, UIControlStateHighlighted);
        // The negative left inset moves the centred image to the button's left edge. A 20 wide
        // image gives 20 - 37 = -17: the content area runs from -17 to 37, is 54 wide, and
        // centring leaves 17 on either side, so the image starts at 0.
        button->setContentEdgeInsets(UIEdgeInsetsMake(0, image->size().width - 37, 0, 0));
    }
    // "dark" gives a white arrow; "light" and a missing value both give the dark tint.
    button->setTintColor(JQStylePaletteColor(webConfig_->statusBar == std::optional<std::string>("dark")
                                                 ? &JQStyleConfiguration::white
                                                 : &JQStyleConfiguration::blackmask));
    std::weak_ptr<QVWebViewController> weakSelf = std::dynamic_pointer_cast<QVWebViewController>(shared_from_this());
    button->addActionForControlEvents(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) lw_back(self);
        },
        UIControlEventTouchUpInside);
    floatingBackHolder_->addSubview(button);
    view()->addSubview(floatingBackHolder_);
}

// ---------------------------------------------------------------- set-up

nlohmann::json QVWebViewController::appInfo() {
    const bool fullScreen = webConfig_ && webConfig_->hideNavBar;
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const CGFloat bottom = JQSafeAreaBottomHeight();
    const auto device = UIDevice::currentDevice();
    const nlohmann::json version = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString");
    const auto headers = QVNetConfig::sharedInstance()->baseHeaders();
    // A header that isn't set reaches the page as an empty string, so the keys below are present
    // in any case.
    auto header = [&headers](const std::string& name) {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    };
    // A bottom safe area of 34 gives notchScreen 1, and 0 gives 0. windowHeight takes off the
    // navigation bar unless the page is full screen: 812 with a bar of 88 gives 724.
    return {
        {"fullScreen", fullScreen},
        {"hideNavBarBackBtn", webConfig_ && webConfig_->hideNavBarBackBtn},
        {"safeAreaStatusBar", JQStatusBarHeight()},
        {"safeAreaNavigationBar", 44},
        {"safeAreaBottomOffset", bottom},
        {"notchScreen", bottom > 0 ? 1 : 0},
        {"system", device->systemName() + device->systemVersion()},
        {"version", version.is_string() ? version.get<std::string>() : std::string()},
        {"screenWidth", screen.size.width},
        {"screenHeight", screen.size.height},
        {"windowWidth", screen.size.width},
        {"windowHeight", screen.size.height - (fullScreen ? 0 : JQNavigationBarHeight())},
        {"lat", header(kQVHeaderLat)},
        {"lng", header(kQVHeaderLng)},
        {"deviceId", header(kQVHeaderDeviceID)},
        {"userAgent", header(kQVHeaderUserAgent)},
    };
}

std::string QVWebViewController::jsonString(const nlohmann::json& object) {
    try {
        // The strict handler throws on text that isn't valid UTF-8. The catch turns that into
        // "{}", so the script built around the result stays valid and the page sees an empty
        // environment.
        return object.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception& error) {
        NSLog("[WebView] %s: error: %s", "+[QVWebViewController jsonString:]", error.what());
        return "{}";
    }
}

void QVWebViewController::injectAppInfoUserScript() {
    const std::string G = kBridgeGlobal;
    // The bridge script defines the object first; a page without it still
    // gets the environment rather than a script error.
    const std::string script = "window." + G + " = window." + G + " || {};" + "window." + G + ".appInfo = {};" + G +
                               ".appInfo.supportFunc = {'parameterObj':1, 'documentStart':1,'setCustomNav':1, "
                               "'ovjGetPrefetchData':1};; " +
                               G + ".appInfo.env = " + jsonString(appInfo());
    // Runs at document start, before the page's own scripts, which can therefore read the
    // environment at once. The last argument limits it to the main frame, unlike the cookie
    // script.
    webView()->configuration()->userContentController()->addUserScript(
        std::make_shared<WKUserScript>(script, WKUserScriptInjectionTime::AtDocumentStart, true));
}

void QVWebViewController::setupWebView() {
    webDebugLog(true, "setupWebView");
    // The order matters up to the last call: certificates, scripts and the Cookie header must be
    // in place before fetchData starts a load, because user scripts apply to documents loaded
    // after they are added.
    QVWebSettings::trustBrandCertificates();
    injectAppInfoUserScript();
    // The result is kept in bridge_, so the bridge lives as long as the screen unless it is
    // replaced.
    if (const auto& installer = bridgeInstaller()) bridge_ = installer(*this);
    // The session cookie goes with the first request and into the page's
    // script only for the brand's own pages; the script itself checks the
    // host of every frame it runs in.
    const std::string cookie = QVWebHelper::getCookie();
    if (!cookie.empty()) {
        if (request_ && request_->URL() && QVWebSettings::isBrandHost(request_->URL()->host())) {
            NSMutableURLRequest withCookie{*request_};
            const auto existing = withCookie.valueForHTTPHeaderField("Cookie");
            withCookie.setValue(existing ? *existing + cookie : cookie, "Cookie");
            // Written back to request_ because reloadRequest loads the same object again; a retry
            // then carries the Cookie header too.
            request_ = NSURLRequest(withCookie);
        }
        webView()->configuration()->userContentController()->addUserScript(std::make_shared<WKUserScript>(
            QVWebHelper::cookieScript(cookie), WKUserScriptInjectionTime::AtDocumentStart, false));
    }
    fetchData();
}

void QVWebViewController::fetchData() {
    webDebugLog(true, "fetchData");
    std::weak_ptr<QVWebViewController> weakSelf = std::dynamic_pointer_cast<QVWebViewController>(shared_from_this());
    // The load waits for the completion, since a request sent earlier could leave before the
    // cookies are in the web view's store. If the screen is gone by then, nothing is loaded.
    writeCookie(QVWebHelper::getHttpCookie(), [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        self->webDebugLog(true, "writeCookie", "completion");
        if (self->request_) {
            // The retry path goes through loadRequest too, so a POST is treated alike on the first
            // load and on a repeat.
            self->loadRequest(*self->request_);
            // The page is asked for its user agent, and the answer arrives through a callback;
            // nothing here waits for it.
            QVWebHelper::loadUserAgentOfWebView(self->webView());
        } else if (self->refusedAddress_) {
            self->emptyV()->setHidden(false);
            self->view()->bringSubviewToFront(self->emptyV());
        }
    });
}

// The body's leading :: picks the free function of the same name, which this member would
// otherwise hide.
void QVWebViewController::writeCookie(const std::vector<NSHTTPCookie>& cookies, std::function<void()> completion) {
    ::writeCookie(*webView(), cookies, std::move(completion));
}

// ---------------------------------------------------------------- operations

void QVWebViewController::setIsSuccess(bool success) {
    // Each navigation start clears this flag. While it is true, reloadOnce leaves the page in view
    // instead of covering it with the retry view.
    isSuccess_ = success;
    if (success) emptyV()->setHidden(true);
}

void QVWebViewController::webReload() {
    // Until a navigation has finished, the web view may have no page to reload, so the screen's
    // own request is sent again. Afterwards the current page is reloaded, which may be one the
    // member has moved on to.
    if (isLoadSuccess_) {
        webView()->reload();
    } else {
        reloadRequest();
    }
}

void QVWebViewController::reloadRequest() {
    // Without a request, as after a refused address, there is nothing to send.
    if (request_) loadRequest(*request_);
}

void QVWebViewController::emptyWebReload() {
    // The retry view is hidden without waiting for the load; if that fails too,
    // didFailLoadWithError shows it again.
    webReload();
    emptyV()->setHidden(true);
}

void QVWebViewController::loadRequest(const NSURLRequest& request) {
    // A POST goes out in the form postSchemeRequest makes of it, other methods unchanged. The
    // comparison is exact, so the method has to be in capitals.
    if (request.HTTPMethod() == "POST") {
        webView()->jq_loadRequest(JQWKCustomProtocol::postSchemeRequest(request));
    } else {
        webView()->jq_loadRequest(request);
    }
}

bool QVWebViewController::isLoading() { return webView()->isLoading(); }
bool QVWebViewController::canGoBack() { return webView()->canGoBack(); }
bool QVWebViewController::canGoForward() { return webView()->canGoForward(); }
void QVWebViewController::goBack() { webView()->goBack(); }
void QVWebViewController::reload() { webView()->reload(); }
void QVWebViewController::forward() { webView()->goForward(); }
void QVWebViewController::stopLoading() { webView()->stopLoading(); }

std::shared_ptr<UIViewController> QVWebViewController::viewController() {
    // In UIKit the root view of a controller has that controller as its next responder, so the
    // walk upwards ends at the nearest controller showing the web view, which need not be this
    // one. A web view outside a view tree gives null.
    for (auto view = webView()->superview(); view; view = view->superview()) {
        if (auto controller = std::dynamic_pointer_cast<UIViewController>(view->nextResponder())) return controller;
    }
    return nullptr;
}

std::string QVWebViewController::reportedAddress() const {
    // Built from the screen's request, not from the page now in view, so after the member follows
    // links a report still names the address the screen was opened with.
    if (!request_ || !request_->URL()) return std::string();
    auto components = NSURLComponents::componentsWithString(request_->URL()->absoluteString());
    if (!components) return std::string();
    // Query and fragment may carry personal values, so they are cut before the address leaves the
    // device: "page?id=5#top" is reported as "page".
    components->setQuery(std::nullopt);
    components->setFragment(std::nullopt);
    return components->string().value_or(std::string());
}

void QVWebViewController::reportError(const std::string& message) {
    // Message and address travel together as the error's domain, the one text this call passes.
    Bugly::reportError(NSError::errorWithDomain("错误信息：" + message + " \n url =" + reportedAddress(), 200));
}

void QVWebViewController::webDebugLog(bool success, const std::string& stage, const std::string& desc) {
    // The log class is looked up by name, so the screen neither links to it nor needs it. Without
    // the class or its method the entry is dropped silently, and callers needn't check.
    auto* cls = objc::lookUpClass("QVWebLocalDebug");
    if (!cls) return;
    auto method = cls->classMethod("logDebugDictionary:");
    if (!method) return;
    const nlohmann::json entry{{"success", success}, {"stageName", stage}, {"desc", desc}};
    objc::sendClass<void(const nlohmann::json&)>(cls, "logDebugDictionary:", entry);
}

// ---------------------------------------------------------------- loading states

void QVWebViewController::updateTitle() {
    // A title from the route wins over the page's own. The navigation callbacks call this again at
    // start, finish and failure, since the web view's title changes as a page loads.
    navigationItem()->setTitle(!title().empty() ? title() : webView()->title());
}

void QVWebViewController::showLoading(bool on) {
    // The switch covers hiding as well as showing, so turning it off while the loading view is up
    // would leave that view in place.
    if (!isShowLoadingView_) return;
    if (on) {
        QVWebToast::showLoadingInView(view());
    } else {
        QVWebToast::hideLoadingInView(view());
    }
}

void QVWebViewController::didFailLoadWithError(const NSErrorPtr& error) {
    // The common end of a failed load: the loading view goes before the retry view comes to the
    // front, and the report goes out whether or not there is a network.
    updateTitle();
    showLoading(false);
    emptyV()->setHidden(false);
    view()->bringSubviewToFront(emptyV());
    reportError("检测到网页请求失败");
    // Adds the reason when the device is offline; for other failures the retry view has to speak
    // for itself.
    if (KVReachability::sharedReachability()->status() == KVReachabilityStatus::NotReachable) {
        showToastWithText(view(), "未检测到网络信号");
    }
}

void QVWebViewController::reloadOnce() {
    // The old value decides: the first white page sees 0 and is reloaded, the second sees 1 and
    // goes on to the report and the retry view, as do later ones.
    const int count = reloadCount_++;
    if (count == 0) {
        webDebugLog(false, "reload", "emptyWebReload");
        // When this reload finishes, webViewDidFinishNavigation plans another check, and that is
        // how a page still white gets back here.
        emptyWebReload();
        return;
    }
    webDebugLog(false, "重刷后检测到白屏", "emptyWebReload");
    std::weak_ptr<QVWebViewController> weakSelf = std::dynamic_pointer_cast<QVWebViewController>(shared_from_this());
    // Only gathers facts for the log and the report. The answer comes later, and the decision
    // about the retry view below doesn't wait for it.
    webView()->evaluateJavaScript("document.body.outerHTML;", [weakSelf](const nlohmann::json& result,
                                                                          const NSErrorPtr& error) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (error) return self->webDebugLog(false, "document.body.outerHTML", error->localizedDescription());
        if (!result.is_string()) return;
        const std::string body = result.get<std::string>();
        self->webDebugLog(false, "白屏body", body);
        // The page's text stays on the device: the report says how long the
        // body was, not what it held.
        const size_t length = NSStringLength(body);
        // A body of 501 is reported, one of 500 is not; a short body shows up in the local log
        // alone.
        if (length > kWhiteBodyReportLength) {
            self->reportError("白屏body:length=" + std::to_string(length));
        }
    });
    // A page marked as successful through setIsSuccess since its navigation started stays visible,
    // even if the check took it for white.
    if (!isSuccess_) {
        reportError("检测到白屏显示点击重试");
        webDebugLog(false, "delayShowEmptyView", "showEmptyView");
        emptyV()->setHidden(false);
        view()->bringSubviewToFront(emptyV());
    }
}

// ---------------------------------------------------------------- navigation

void QVWebViewController::webViewDecidePolicyForNavigationAction(
    WKWebView* webView, const std::shared_ptr<WKNavigationAction>& action,
    std::function<void(WKNavigationActionPolicy)> decisionHandler) {
    // WebKit requires the decision handler to be called exactly once. Each branch therefore
    // returns right after calling it, and the interceptor branch hands that duty over together
    // with the handler. The order counts too: store, mail, phone and app links are settled before
    // the interceptor sees anything.
    const auto& url = action->request().URL();
    const std::string address = url ? url->absoluteString() : std::string();
    const bool parses = url && NSURLComponents::componentsWithString(address).has_value();
    // Store pages are dropped without being opened elsewhere; the current page stays as it is.
    if (parses && startsWithIgnoringCase(address, QVWebSettings::appStorePrefix())) {
        return decisionHandler(WKNavigationActionPolicy::Cancel);
    }
    if (parses && (startsWithIgnoringCase(address, "mailto:") || startsWithIgnoringCase(address, "tel:") ||
                   startsWithIgnoringCase(address, "telprompt:"))) {
        // The system opens mail and phone links, and the navigation is cancelled because the web
        // view has no page to show for them.
        UIApplication::sharedApplication()->openURL(url);
        return decisionHandler(WKNavigationActionPolicy::Cancel);
    }
    if (url && startsWithIgnoringCase(url->scheme(), "zuderezado")) {
        // App screens open only for a link the member followed in a trusted
        // page's main frame; any other page, frame or script gets nothing.
        const auto& policy = appLinkPolicy();
        // An unset policy refuses just as a negative answer does, so forgetting to set one closes
        // app links rather than opening them.
        if (!policy || !policy(*this, *action)) {
            NSLog("QVWebViewController: a page's app link was refused (not the member's link in a trusted page)");
            webDebugLog(false, "decidePolicyForNavigationAction", "refused");
            return decisionHandler(WKNavigationActionPolicy::Cancel);
        }
        auto alias = pageAliases().find(address);
        JQRouter::instance()->pushViewControllerByUrl(alias == pageAliases().end() ? address : alias->second);
        webDebugLog(true, "decidePolicyForNavigationAction", address);
        // The link has opened an app screen, so the web view must not try to load it as well.
        return decisionHandler(WKNavigationActionPolicy::Cancel);
    }
    auto interceptor = JQWebViewInterceptor::sharedInstance();
    if (interceptor->shouldIntercept()) {
        // The interceptor takes the decision from here, so nothing below may call the handler
        // again.
        return interceptor->handleInterceptorDataWithWebView(webView, action, decisionHandler);
    }
    decisionHandler(WKNavigationActionPolicy::Allow);
}

void QVWebViewController::webViewDidStartProvisionalNavigation(WKWebView*, const std::shared_ptr<WKNavigation>&) {
    // Makes pending white-page checks of the previous page stale, as they compare the number they
    // captured with this one.
    ++navigationGeneration_;
    updateTitle();
    showLoading(true);
    // Success has to be earned anew by each page. isLoadSuccess_ is left alone, as it only tells
    // webReload whether a page has ever finished.
    isSuccess_ = false;
    webDebugLog(true, "didStartProvisionalNavigation");
}

void QVWebViewController::webViewDidReceiveServerRedirectForProvisionalNavigation(WKWebView*,
                                                                                  const std::shared_ptr<WKNavigation>&) {
    webDebugLog(true, "didReceiveServerRedirectForProvisionalNavigation");
}

void QVWebViewController::webViewDidFailProvisionalNavigation(WKWebView*, const std::shared_ptr<WKNavigation>&,
                                                              const NSErrorPtr& error) {
    // A cancelled load isn't treated as a failure: often another navigation has taken its place,
    // and the retry view would cover the page about to arrive. The error may be null, hence the
    // first test.
    if (error && error->code == kCancelledCode) {
        webDebugLog(false, "NSURLErrorCancelled");
        return;
    }
    webDebugLog(true, "didFailProvisionalNavigation");
    didFailLoadWithError(error);
}

void QVWebViewController::webViewDidFinishNavigation(WKWebView* webView, const std::shared_ptr<WKNavigation>&) {
    std::weak_ptr<QVWebViewController> weakSelf = std::dynamic_pointer_cast<QVWebViewController>(shared_from_this());
    // Skips the styling while another load is running or when the web view has no address.
    if (!webView->isLoading() && webView->URL() && !webView->URL()->absoluteString().empty()) {
        dispatch_async(dispatch_get_main_queue(), [weakSelf] {
            auto self = weakSelf.lock();
            if (!self) return;
            // These two styles switch off text selection and the long-press menu, so the page
            // behaves more like an app screen. They are set on the document, so each finished page
            // needs them again.
            self->webView()->evaluateJavaScript("document.documentElement.style.webkitUserSelect='none';", nullptr);
            self->webView()->evaluateJavaScript("document.documentElement.style.webkitTouchCallout='none';", nullptr);
        });
    }
    updateTitle();
    showLoading(false);
    // From now on webReload reloads the web view's current page instead of sending the screen's
    // first request again.
    isLoadSuccess_ = true;
    emptyV()->setHidden(true);
    // A check made for one page says nothing about the next: when another
    // navigation has started by the time it runs, it does nothing.
    const uint64_t generation = navigationGeneration_;
    // The delay is 2.0 * 1e9 nanoseconds. If this page finished as generation 3 and the member
    // follows a link within those two seconds, the count is 4 when the block runs, and it stops.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(kWhiteCheckDelay * 1e9)),
                   dispatch_get_main_queue(), [weakSelf, generation] {
                       auto self = weakSelf.lock();
                       if (!self || self->navigationGeneration_ != generation) return;
                       const bool full = self->webConfig_ && self->webConfig_->hideNavBar;
                       // The second argument is 0 for a full-screen page and the bar height
                       // otherwise, the same as the top of the web view's frame.
                       QVWebWSD::judgeWebLoadingStatus(
                           self->webView(), full ? 0.0f : static_cast<float>(JQNavigationBarHeight()),
                           [weakSelf, generation](QVWebErrorStatus status) {
                               auto self = weakSelf.lock();
                               // Tested a second time because the judgement answers through a
                               // callback, and a navigation may have started between the question
                               // and the answer.
                               if (!self || self->navigationGeneration_ != generation) return;
                               // Any status other than white ends the check without touching the
                               // page.
                               if (status != QVWebErrorStatusWhite) return;
                               self->webDebugLog(false, "QVWebErrorStatus");
                               self->reloadOnce();
                           });
                   });
    webDebugLog(true, "didFinishNavigation");
}

void QVWebViewController::webViewDidFailNavigation(WKWebView*, const std::shared_ptr<WKNavigation>&,
                                                   const NSErrorPtr& error) {
    // WebKit calls this when a load breaks off after its content has begun to arrive; earlier
    // failures come through the provisional callback above.
    didFailLoadWithError(error);
    webDebugLog(false, "didFailNavigation");
}

void QVWebViewController::webViewWebContentProcessDidTerminate(WKWebView*) {
    // With its process gone the web view shows nothing, so the page is reloaded at once, without
    // going through the white-page check or its count.
    emptyWebReload();
    reportError("web异常终止");
    webDebugLog(false, "web异常终止");
}

// ---------------------------------------------------------------- panels

// The page's panels are the platform's alerts, presented by the screen that
// shows the web view. Without one on screen the page gets its negative
// answer at once rather than waiting for a panel nobody can see.
std::shared_ptr<UIViewController> QVWebViewController::panelPresenter() {
    auto presenter = viewController();
    // The window test is the decisive one: a controller with a loaded view may still be covered or
    // already removed, and an alert presented there might never be seen or answered.
    if (!presenter || !presenter->isViewLoaded() || !webView()->superview() || !presenter->view()->window())
        return nullptr;
    return presenter;
}

void QVWebViewController::webViewRunJavaScriptAlertPanelWithMessage(WKWebView*, const std::string& message,
                                                                    const std::shared_ptr<WKFrameInfo>&,
                                                                    std::function<void()> completionHandler) {
    auto presenter = panelPresenter();
    // WebKit waits for the completion handler and treats a missing call as an error, so each way
    // out of these three panels has to call it.
    if (!presenter) return completionHandler();
    auto alert = UIAlertController::alertControllerWithTitle(std::nullopt, message, UIAlertControllerStyle::Alert);
    // The single button is the way to close this alert, so its action is where the page's script
    // is allowed to go on.
    alert->addAction(UIAlertAction::actionWithTitle("确定", UIAlertActionStyle::Default,
                                                    [completionHandler](const std::shared_ptr<UIAlertAction>&) { completionHandler(); }));
    presenter->presentViewController(alert, true);
}

void QVWebViewController::webViewRunJavaScriptConfirmPanelWithMessage(WKWebView*, const std::string& message,
                                                                      const std::shared_ptr<WKFrameInfo>&,
                                                                      std::function<void(bool)> completionHandler) {
    auto presenter = panelPresenter();
    // False is what the page would get from a cancel, so its script follows the path where nothing
    // was agreed to.
    if (!presenter) return completionHandler(false);
    auto alert = UIAlertController::alertControllerWithTitle(std::nullopt, message, UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle("确定", UIAlertActionStyle::Default,
                                                    [completionHandler](const std::shared_ptr<UIAlertAction>&) { completionHandler(true); }));
    // Each of the two buttons answers for itself, and as an alert closes after one tap, the page
    // gets one answer.
    alert->addAction(UIAlertAction::actionWithTitle("取消", UIAlertActionStyle::Cancel,
                                                    [completionHandler](const std::shared_ptr<UIAlertAction>&) { completionHandler(false); }));
    presenter->presentViewController(alert, true);
}

void QVWebViewController::webViewRunJavaScriptTextInputPanelWithPrompt(
    WKWebView*, const std::string& prompt, const std::string& defaultText, const std::shared_ptr<WKFrameInfo>&,
    std::function<void(const std::optional<std::string>&)> completionHandler) {
    auto presenter = panelPresenter();
    // An empty optional stands for the null a script gets from a cancelled prompt, which differs
    // from an empty text that was confirmed.
    if (!presenter) return completionHandler(std::nullopt);
    auto alert = UIAlertController::alertControllerWithTitle(std::nullopt, prompt, UIAlertControllerStyle::Alert);
    alert->addTextFieldWithConfigurationHandler([defaultText](UITextField& field) {
        field.setTextColor(UIColor::blackColor());
        field.setPlaceholder(defaultText);
    });
    // The alert owns its actions and they own their closures, so a strong capture would form a
    // cycle and the alert would never be freed.
    std::weak_ptr<UIAlertController> weakAlert = alert;
    alert->addAction(UIAlertAction::actionWithTitle("确定", UIAlertActionStyle::Default,
                                                    [completionHandler, weakAlert](const std::shared_ptr<UIAlertAction>&) {
                                                        // Stays empty, and so reads as a cancel, if the
                                                        // alert is gone or has no field. Otherwise the one
                                                        // field added above is also the last, and its text
                                                        // is the answer.
                                                        std::optional<std::string> text;
                                                        if (auto a = weakAlert.lock(); a && !a->textFields().empty())
                                                            text = a->textFields().back()->text();
                                                        completionHandler(text);
                                                    }));
    alert->addAction(UIAlertAction::actionWithTitle(
        "取消", UIAlertActionStyle::Cancel, [completionHandler](const std::shared_ptr<UIAlertAction>&) { completionHandler(std::nullopt); }));
    presenter->presentViewController(alert, true);
}
