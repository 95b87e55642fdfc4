/*
 * Derives the cookies, the cookie script and the user agent mark of a web view from the current
 * user, the device and the settings. The values are read afresh on each call, so a cookie text
 * made earlier doesn't follow a later login.
 */
#include "QVWebViewController/QVWebHelper.h"

#include <nlohmann/json.hpp>

#include "Foundation/NSBundle.h"
#include "JQDeviceKit/UIDevice+JQDevice.h"
#include "JQFoundation/NSString+JQEncode.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVUser/QVUserManager.h"
#include "QVWebViewController/QVWebSettings.h"
#include "UIKit/UIDevice.h"
#include "WebKit/WKWebView.h"

namespace {
// The leading space parts the mark from the agent before it. Appending and searching share this
// text, so an earlier mark is found again.
const std::string kMarkStart = " zuderezado/";

std::string appVersion() {
    const nlohmann::json version = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString");
    return version.is_string() ? version.get<std::string>() : std::string();
}

std::string sessionToken() {
    auto user = QVUserManager::currentUser();
    if (!user) return std::string();
    const nlohmann::json cookie = user->objectForKeyedSubscript("cookie");
    return cookie.is_string() ? cookie.get<std::string>() : std::string();
}

NSHTTPCookie makeCookie(const std::string& name, const std::string& value) {
    UserInfo properties{{NSHTTPCookieName, name},
                        {NSHTTPCookieValue, value},
                        {NSHTTPCookieDomain, QVWebSettings::cookieDomain()},
                        {NSHTTPCookiePath, std::string("/")},
                        {NSHTTPCookieSecure, std::string("TRUE")}};
    return *NSHTTPCookie::cookieWithProperties(properties);
}
}  // namespace

std::string QVWebHelper::deviceId() {
    return QVNetConfig::deviceIdentifier();
}

std::vector<NSHTTPCookie> QVWebHelper::getHttpCookie() {
    return {makeCookie("QV-Token-Wap", sessionToken()), makeCookie("QV-Device-ID-Wap", deviceId())};
}

std::string QVWebHelper::getCookie() {
    return "QV-Token-Wap=" + sessionToken() + ";QV-Device-ID-Wap=" + deviceId() + ";";
}

std::string QVWebHelper::appendUA(const std::string& userAgent) {
    // Without a digest the mark still ends in "device-id/" with nothing after it.
    const auto digest = MD5(uniqueGlobalDeviceId(*UIDevice::currentDevice())).value_or("");
    return userAgent + kMarkStart + appVersion() + " device-id/" + digest;
}

std::string QVWebHelper::setCustomUserAgent(const std::string& userAgent) {
    // "Mozilla/5.0 zuderezado/1.0 device-id/ab" is cut back to "Mozilla/5.0", so repeated calls
    // don't stack marks.
    const size_t mark = userAgent.find(kMarkStart);
    return appendUA(mark == std::string::npos ? userAgent : userAgent.substr(0, mark));
}

std::string QVWebHelper::cookieScript(const std::string& cookieText) {
    std::string domain = QVWebSettings::cookieDomain();
    std::string statements;
    size_t start = 0;
    // For "a=1;b=2;" the pieces are "a=1", "b=2" and an empty last one, which is skipped; start
    // then passes the end and the loop stops.
    while (start <= cookieText.size()) {
        size_t end = cookieText.find(';', start);
        if (end == std::string::npos) end = cookieText.size();
        const std::string piece = cookieText.substr(start, end - start);
        if (!piece.empty()) {
            // The dump yields a quoted script string; with the replace handler, invalid UTF-8 is
            // substituted instead of throwing.
            statements += "document.cookie=" + nlohmann::json(piece + ";domain=" + domain + ";path=/").dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ";";
        }
        start = end + 1;
    }
    // The dot goes only after the statements are built: the cookies keep the domain as set, the
    // host check needs it bare.
    if (domain.size() > 1 && domain.front() == '.') domain.erase(0, 1);
    // With d "example.com" the last 12 characters of "m.example.com" are ".example.com", which
    // passes; those of "badexample.com" are "dexample.com", which doesn't.
    return "(function(){var d=" + nlohmann::json(domain).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
           ".toLowerCase();var h=location.hostname.toLowerCase();"
           "if(h!==d&&h.slice(-(d.length+1))!=='.'+d)return;" +
           statements + "})();";
}

void QVWebHelper::loadUserAgentOfWebView(const std::shared_ptr<WKWebView>& webView) {
    if (!webView) return;
    std::weak_ptr<WKWebView> weakView = webView;
    webView->evaluateJavaScript("navigator.userAgent", [weakView](const nlohmann::json& result, const NSErrorPtr& error) {
        auto view = weakView.lock();
        if (!view || error || !result.is_string()) return;
        // The inner call is this class's function that builds the text, the outer one the web
        // view's setter.
        view->setCustomUserAgent(setCustomUserAgent(result.get<std::string>()));
    });
}
