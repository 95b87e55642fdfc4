/*
 * Gives routed screens their shared behaviour around the view lifecycle. Route parameters arrive
 * through receiveRouteStatistics, and schemeUrl later joins them onto the class's urlPath to form
 * the page address. Several steps also store the runtime class in screenClass_, because the
 * destructor can no longer ask the object for it and needs it to decide whether to write a trace.
 * Log lines go to QVLogger, to Bugly or to both.
 */
#include "JQUI/Base/JQBaseController.h"

#include "JQFoundation/JQLayout.h"

#include "Kits/Bugly/Bugly.h"
#include "Kits/Bugly/BuglyLog.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQFoundation/NSObject+JQTypedValue.h"
#include "QVLog/QVLogger.h"
#include "JQDeviceKit/UIDevice+JQDevice.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"

OBJC_REGISTER(JQBaseController, [](objc::Class* cls) {
    // The statistics engine asks every controller that answers it.
    cls->addInstanceMethod("schemeUrl", objc::IMP::of<std::string()>([](NSObject* self) {
                               // The method is registered on this class, so the cast holds for its
                               // receivers, and the virtual call reaches a subclass's override of
                               // schemeUrl.
                               return static_cast<JQBaseController*>(self)->schemeUrl();
                           }));
});

namespace {

// What the formatter prints for a missing text.
std::string orNull(const std::string& text) { return text.empty() ? "(null)" : text; }

// A route parameter as the page address prints it; nullopt to skip it.
std::optional<std::string> pageValue(const nlohmann::json& value) {
    if (value.is_string()) {
        auto text = value.get<std::string>();
        return text.empty() ? std::nullopt : std::optional<std::string>(text);
    }
    // True becomes "1" and the number 3 becomes "3"; null, arrays and objects fall through to
    // nullopt, so their keys don't appear in the address at all.
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    if (value.is_number()) return value.dump();
    return std::nullopt;
}

}  // namespace

std::optional<std::string> JQClassUrlPath(const objc::Class* cls) {
    if (!cls || !cls->respondsToSelector("urlPath")) return std::nullopt;
    return objc::sendClass<JQUrlPathSig>(const_cast<objc::Class*>(cls), "urlPath");
}

JQBaseController::~JQBaseController() {
    // Only classes that answer urlPath leave a trace here; screenClass() supplies the class kept
    // earlier, since isa() would no longer give the subclass.
    if (JQClassUrlPath(screenClass())) writeRouteTrace(true);
}

objc::Class* JQBaseController::screenClass() const {
    // Known once any lifecycle step ran on the finished object; a destructor
    // only sees the class it belongs to.
    if (!screenClass_) return isa();
    return screenClass_;
}

void JQBaseController::writeRouteTrace(bool alsoToCrashLog) const {
    const std::string name = screenClass()->name();
    const double memory = usedMemory(*UIDevice::currentDevice());
    QVLogger::logWithLevel(3, __FILE__, __LINE__, "JQUI", "[JQRoute Trace] Leave %s, usedMemory %f", name.c_str(), memory);
    if (alsoToCrashLog) {
        BuglyLog::level(BuglyLogLevelInfo, std::nullopt, "[JQRoute Trace] Leave %s, usedMemory %f", name.c_str(), memory);
    }
}

void JQBaseController::receiveRouteStatistics(const std::shared_ptr<LWControllerRouteParam>& param) {
    screenClass_ = isa();
    // Clearing first means that a null param, or one whose params hold no JSON dictionary, leaves
    // nothing behind from an earlier route.
    routeParams_.reset();
    if (!param) return;
    if (const auto* json = std::any_cast<nlohmann::json>(&param->params)) {
        if (const nlohmann::json* dictionary = jq_dictionaryValue(*json)) routeParams_ = *dictionary;
    }
}

void JQBaseController::viewDidLoad() {
    screenClass_ = isa();
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(JQStyleSpec::colorWithColorCode(JQStyleConfiguration::sharedInstance()->white()));
    // Every routed screen sits in its own one-level container; the root
    // stack holds one entry per container pushed above the first screen.
    if (const auto& root = JQRouter::instance()->rootNavigationController(); root && root->viewControllers().size() > 1) {
        jq_addNavigationBarBackButton(*this);
    }
    jq_applyWhiteBgBlackTitleStyle(*this);
}

void JQBaseController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    jq_updateStatusBarStyle(*this);
}

void JQBaseController::viewWillDisappear(bool animated) { UIViewController::viewWillDisappear(animated); }

void JQBaseController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    BuglyLog::level(BuglyLogLevelInfo, std::nullopt, "#################### %s", "-[JQBaseController viewDidDisappear:]");
}

void JQBaseController::viewWillAppear(bool animated) {
    screenClass_ = isa();
    UIViewController::viewWillAppear(animated);
    BuglyLog::level(BuglyLogLevelInfo, std::nullopt, "#################### %s", "-[JQBaseController viewWillAppear:]");
    writeRouteTrace(false);
}

void JQBaseController::didReceiveMemoryWarning() {
    UIViewController::didReceiveMemoryWarning();
    // viewIfLoaded avoids building the view just to ask whether it is on screen; a screen without
    // a window reports nothing.
    auto loaded = viewIfLoaded();
    if (!loaded || !loaded->window()) return;
    reportError("didReceiveMemoryWarning");
    QVLogger::logWithLevel(3, __FILE__, __LINE__, "JQUI", "[%s didReceiveMemoryWarning, title is: %s]",
                           className().c_str(), orNull(title()).c_str());
}

UIStatusBarStyle JQBaseController::preferredStatusBarStyle() const {
    return jq_navigationBarTitleStyle(*this) == 1 ? UIStatusBarStyle::LightContent
                                                  : static_cast<UIStatusBarStyle>(JQDarkContentStatusBarStyle());
}

std::string JQBaseController::schemeUrl() {
    screenClass_ = isa();
    std::string scheme;
    // With the urlPath "item" and the parameters id = 3 and on = true, the result is
    // "item?id=3&on=1&"; the trailing "&" stays. Without a urlPath the text starts empty.
    if (auto path = JQClassUrlPath(isa())) scheme = *path + "?";

    objc::Class* web = objc::lookUpClass("QVWebViewController");
    if (web && isKindOfClass(web)) {
        std::string webScheme = "zuderezado://webview?";
        const std::string url = respondsToSelector("url") ? objc::send<std::string()>(this, "url") : std::string();
        // A web screen that has a url returns here, so neither its route parameters nor the
        // statisticsScheme: hook take part.
        if (!url.empty()) return webScheme + "url=" + url;
        // Without a url, the web prefix replaces any urlPath prefix, and the route parameters
        // follow its "?".
        scheme = webScheme;
    }

    if (routeParams_ && routeParams_->is_object()) {
        for (const auto& [key, value] : routeParams_->items()) {
            if (auto text = pageValue(value)) scheme += key + "=" + *text + "&";
        }
    }

    // The hook receives the finished text and its return value replaces it, so a screen can
    // rewrite the whole address.
    if (respondsToSelector("statisticsScheme:")) scheme = objc::send<JQStatisticsSchemeSig>(this, "statisticsScheme:", scheme);
    return scheme;
}

void JQBaseController::reportError(const std::string& message) {
    // Class name, title and message all go into the error's domain, with an empty title printed as
    // "(null)"; the code is the same 205 for each report.
    const std::string domain = "[" + className() + " , title is: " + orNull(title()) + "; msg:" + message + "]";
    Bugly::reportError(NSError::errorWithDomain(domain, 205));
}
