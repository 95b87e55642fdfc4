// What a brand page learns of the app: the two session cookies
// ("QV-Token-Wap" with the member's web session, "QV-Device-ID-Wap" with
// the device id), the cookie text and the script that sets them, and the
// app's mark on the web view's user agent
// (" zuderezado/<version> device-id/<md5 of the global device id>").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Net/NSHTTPCookie.h"

class WKWebView;

class QVWebHelper {
public:
    // The two cookies, "QV-Token-Wap" first: domain = the cookie domain
    // setting, path "/", secure, no expiry. The token is the member's
    // cookie text, empty when nobody is logged in or there is none.
    static std::vector<NSHTTPCookie> getHttpCookie();
    // "QV-Token-Wap=<token>;QV-Device-ID-Wap=<device id>;"
    static std::string getCookie();
    // The device id of the cookies: the keychain's "QV_Device_UUIDString",
    // made from the vendor identifier and stored when missing.
    static std::string deviceId();

    // A user agent with any earlier mark cut off and the mark appended.
    static std::string setCustomUserAgent(const std::string& userAgent);
    // The text followed by the mark.
    static std::string appendUA(const std::string& userAgent);

    // Sets the marked user agent on a web view: its own user agent (asked
    // of the page) with the mark. Held weakly while the page answers; an
    // error or a non-text answer leaves the user agent as it is.
    static void loadUserAgentOfWebView(const std::shared_ptr<WKWebView>& webView);

    // The script that sets the cookies of a cookie text in every frame of
    // a page of the brand. Values are JSON-escaped, and a page whose host
    // is not the cookie domain (or under it) runs nothing, so a foreign
    // page or frame never sees the session token.
    static std::string cookieScript(const std::string& cookieText);
};
