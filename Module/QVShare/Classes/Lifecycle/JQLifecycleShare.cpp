/*
 * Takes the app's launch and link events and decides who handles each link. URL opens go through
 * handleURL, which tries the app's own scheme first and passes what is left to WeChat's kit.
 * Universal links run the other way round: the host is checked, a link naming a WeChat app id goes
 * to the kit, and the rest goes to openURL. Both paths share openURL for the in-app page. The
 * config must be stored before launching finishes, because registration reads appid_ and
 * universalLink_ from it.
 */
#include "QVShare/Classes/Lifecycle/JQLifecycleShare.h"

#include "Foundation/NSCharacterSet.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSURL.h"
#include "JQRouter/JQRouter.h"
#include "QVShare/Classes/Lifecycle/QVShareSettings.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/NSUserActivity.h"

OBJC_REGISTER(JQLifecycleShare, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecycleShare::initWithConfig);
    c->addMethod(UIAppEvent::didFinishLaunching, &JQLifecycleShare::applicationDidFinishLaunchingWithOptions);
    c->addMethod(UIAppEvent::openURLOptions, &JQLifecycleShare::applicationOpenURLOptions);
    c->addMethod(UIAppEvent::openURLSourceApplication, &JQLifecycleShare::applicationOpenURLSourceApplication);
    c->addMethod(UIAppEvent::continueUserActivity, &JQLifecycleShare::applicationContinueUserActivity);
});

namespace {

const std::string kAppScheme = "zuderezado://";
const std::string kWebviewMarker = "webview?url=";

// A missing key, a null or a number such as 42 all end as an empty string. The type check matters
// because get<std::string> throws on a value that is not a string.
std::string textMember(const nlohmann::json& config, const char* key) {
    if (!config.is_object()) return "";
    auto it = config.find(key);
    return it != config.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

id JQLifecycleShare::initWithConfig(const nlohmann::json& config) {
    appid_ = textMember(config, "appid");
    universalLink_ = textMember(config, "universalLink");
    return shared_from_this();
}

bool JQLifecycleShare::applicationDidFinishLaunchingWithOptions(UIApplication*, const UIApplicationLaunchOptions&) {
    // Logging starts before registerApp so that messages from the registration itself are logged
    // too.
    WXApi::startLogByLevel(WXLogLevel::Detail, [](const std::string& log) { NSLog("WeChatSDK: %s", log.c_str()); });
    WXApi::registerApp(appid_, universalLink_);
    return true;
}

// True from canOpenURL means the link is used up, even if no page was opened, and WeChat's kit
// does not see it. An app-scheme URL without "/webview" is refused there and still reaches the
// kit.
bool JQLifecycleShare::handleURL(const std::shared_ptr<NSURL>& url) {
    if (canOpenURL(url)) return true;
    return WXApi::handleOpenURL(url, this);
}

bool JQLifecycleShare::applicationOpenURLOptions(UIApplication*, const std::shared_ptr<NSURL>& url,
                                                 const UIApplicationOpenURLOptions&) {
    return handleURL(url);
}

bool JQLifecycleShare::applicationOpenURLSourceApplication(UIApplication*, const std::shared_ptr<NSURL>& url,
                                                           const std::string&, const std::any&) {
    return handleURL(url);
}

bool JQLifecycleShare::applicationHandleOpenURL(UIApplication*, const std::shared_ptr<NSURL>& url) {
    return handleURL(url);
}

bool JQLifecycleShare::canOpenURL(const std::shared_ptr<NSURL>& url) {
    if (!url) return false;
    const std::string text = url->absoluteString();
    // rfind with position 0 tests only the start of the text, so the scheme appearing later inside
    // a parameter does not match.
    if (text.rfind(kAppScheme, 0) != 0) return false;
    return openURL(text);
}

bool JQLifecycleShare::openURL(const std::string& url) {
    if (url.find("/webview") == std::string::npos) return false;
    // A logged-out member's link is reported as handled but not opened or kept for later.
    if (!QVUserManager::isUserLoggedIn()) return true;
    const size_t at = url.find(kWebviewMarker);
    // Exactly two parts: one marker, and nothing that would make a second split.
    if (at == std::string::npos || url.find(kWebviewMarker, at + kWebviewMarker.size()) != std::string::npos) return true;
    const std::string address = stringByRemovingPercentEncoding(url.substr(at + kWebviewMarker.size())).value_or("");
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://webview", {{"url", address}});
    return true;
}

bool JQLifecycleShare::applicationContinueUserActivity(UIApplication*, const std::shared_ptr<NSUserActivity>& activity,
                                                       const std::function<void(const std::vector<id>&)>&) {
    if (!activity || activity->activityType != NSUserActivityTypeBrowsingWeb || activity->webpageURL.empty()) return false;
    const auto url = NSURL::URLWithString(activity->webpageURL);
    if (!url || url->host().empty() || url->host() != QVShareSettings::appLinkHost()) return false;
    const std::string text = url->absoluteString();
    if (text.empty()) return false;
    for (const auto& id : QVShareSettings::wechatAppIds()) {
        // An empty id has to be skipped, since find("") succeeds at 0 and would send any link to
        // WeChat. This test comes before openURL, so a link holding both an app id and "/webview"
        // goes to the kit.
        if (!id.empty() && text.find(id) != std::string::npos) return WXApi::handleOpenUniversalLink(activity, this);
    }
    return openURL(text);
}

void JQLifecycleShare::onResp(const std::shared_ptr<BaseResp>& resp) {
    // The cast yields null for other kinds of response, which are dropped.
    if (auto share = std::dynamic_pointer_cast<SendMessageToWXResp>(resp)) {
        NSLog("分享结果：errCode:%d,errStr:%s", share->errCode, share->errStr.c_str());
    }
}
