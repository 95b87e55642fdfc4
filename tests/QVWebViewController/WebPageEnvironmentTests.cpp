// What a page learns of the app without loading one: display flags from the
// address, the session cookies and the user agent's mark.
#include <optional>
#include <string>

#include "JQFoundation/NSString+JQEncode.h"
#include "JQDeviceKit/UIDevice+JQDevice.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVWebViewController/QVWebConfig.h"
#include "QVWebViewController/QVWebHelper.h"
#include "UIKit/UIDevice.h"
#include "WebTestSupport.h"

namespace {

using webtest::WebTest;

// Checks what a web page is given before anything is loaded: display flags read from an address,
// the cookies for the session and the device id, and the mark in the user agent. The flag tests
// are plain tables run through static functions. The others use the WebTest fixture, since they
// log a member in, read the keychain or compare with the local server's hosts. The cookie domain
// is static state of QVWebSettings, so the tests that depend on it set it before anything else.
TEST(QVWebConfigTest, AppConfigFieldsAndQueryNames) {
    struct Case {
        std::string address;
        bool present, hideNavBar, hideBack, hideProgress;
        std::optional<std::string> statusBar;
    };
    // The parameter name matches in any letter case. Its value is split at underscores into
    // navigation bar, progress bar and status bar: "1_1_2" hides the navigation bar, hides the
    // progress bar and asks for "light". A first field of 2 hides the back button too, while 3
    // hides neither. Fields that are left out or are not numbers keep everything shown and the
    // status bar unset.
    const Case cases[] = {
        {"https://h5.example/p?appconfig=2", true, true, true, false, std::nullopt},
        {"https://h5.example/p?appConfig=1_1_2", true, true, false, true, "light"},
        {"https://h5.example/p?APPCONFIG=0_0_1", true, false, false, false, "dark"},
        {"https://h5.example/p?appconfig=1&appconfig=3_1", true, false, false, true, std::nullopt},  // last wins
        {"https://h5.example/p?appconfig=x_y_z", true, false, false, false, std::nullopt},
        {"https://h5.example/p?appconfig=", false, false, false, false, std::nullopt},
        {"https://h5.example/p?other=1", false, false, false, false, std::nullopt},
        {"not a url", false, false, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto flags = QVWebConfig::flagsOfAddress(c.address);
        // A missing parameter and an empty one count as the same thing, so withAppConfig is
        // reached with a non-empty text.
        const bool present = flags.appConfig && !flags.appConfig->empty();
        ASSERT_EQ(present, c.present);
        if (!present) continue;
        const auto config = QVWebConfig::withAppConfig(*flags.appConfig);
        EXPECT_EQ(config->hideNavBar, c.hideNavBar);
        EXPECT_EQ(config->hideNavBarBackBtn, c.hideBack);
        EXPECT_EQ(config->hideProgressBar, c.hideProgress);
        EXPECT_EQ(config->statusBar, c.statusBar);
    }
}

// The value is judged as a number, not as text: "01" hides the bar just as "1" does, while "yes",
// an empty value and a missing parameter leave it shown.
TEST(QVWebConfigTest, OnlyTheIntegerOneHidesTheKeyboardBar) {
    for (const auto& [value, hides] : std::vector<std::pair<std::string, bool>>{
             {"1", true}, {"01", true}, {"0", false}, {"yes", false}, {"", false}}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(QVWebConfig::flagsOfAddress("https://h5.example/?HideKeyboardBar=" + value).wantsKeyboardBarHidden(),
                  hides);
    }
    EXPECT_FALSE(QVWebConfig::flagsOfAddress("https://h5.example/").wantsKeyboardBarHidden());
}

TEST_F(WebTest, CookiesCarryTheMembersWebSessionAndTheDeviceId) {
    QVWebSettings::setCookieDomain("127.0.0.1");
    // Logged out: an empty token, the real device id (made and stored now).
    const auto deviceId = QVWebHelper::deviceId();
    ASSERT_FALSE(deviceId.empty());
    // The id handed out must be the stored one, or a later call could name the device differently.
    EXPECT_EQ(JQKeychainManager::sharedInstance()->getObjectForKey(kQVDeviceUUIDKey), nlohmann::json(deviceId));
    EXPECT_EQ(QVWebHelper::getCookie(), "QV-Token-Wap=;QV-Device-ID-Wap=" + deviceId + ";");

    logIn("web-session-1");
    EXPECT_EQ(QVWebHelper::getCookie(), "QV-Token-Wap=web-session-1;QV-Device-ID-Wap=" + deviceId + ";");
    // The cookie objects must carry the same two values as the string form, in the same order.
    const auto cookies = QVWebHelper::getHttpCookie();
    ASSERT_EQ(cookies.size(), 2u);
    EXPECT_EQ(cookies[0].name(), "QV-Token-Wap");
    EXPECT_EQ(cookies[0].value(), "web-session-1");
    EXPECT_EQ(cookies[1].name(), "QV-Device-ID-Wap");
    EXPECT_EQ(cookies[1].value(), deviceId);
    for (const auto& cookie : cookies) {
        EXPECT_EQ(cookie.domain(), "127.0.0.1");
        EXPECT_EQ(cookie.path(), "/");
        // A secure cookie travels over HTTPS alone, and a session-only one has no expiry date to
        // keep it past the session.
        EXPECT_TRUE(cookie.isSecure());
        EXPECT_TRUE(cookie.isSessionOnly());
    }
}

TEST_F(WebTest, BrandHostsAreTheCookieDomainItsSubdomainsAndTheServerHosts) {
    QVWebSettings::setCookieDomain(".brand.example");
    for (const auto& [host, brand] : std::vector<std::pair<std::string, bool>>{
             {"brand.example", true}, {"h5.brand.example", true}, {"H5.Brand.Example", true},
             {"127.0.0.1", true},  // the H5 and API hosts of the local server
             {"evilbrand.example", false}, {"brand.example.evil", false}, {"localhost", false}, {"", false}}) {
        SCOPED_TRACE(host);
        EXPECT_EQ(QVWebSettings::isBrandHost(host), brand);
    }
}

TEST_F(WebTest, UserAgentMarkIsReplacedNotDoubled) {
    // The mark holds the MD5 of the device id, 32 hex digits, and not the id itself.
    const std::string digest = *MD5(uniqueGlobalDeviceId(*UIDevice::currentDevice()));
    const std::string mark = " zuderezado/3.2.1 device-id/" + digest;
    ASSERT_EQ(digest.size(), 32u);
    const std::string plain = "Mozilla/5.0 (X11) AppleWebKit/605.1.15";
    EXPECT_EQ(QVWebHelper::setCustomUserAgent(plain), plain + mark);
    // An older mark goes away with its version and its id; the line after checks that marking an
    // already marked agent changes nothing.
    EXPECT_EQ(QVWebHelper::setCustomUserAgent(plain + " zuderezado/1.0 device-id/old"), plain + mark);
    EXPECT_EQ(QVWebHelper::setCustomUserAgent(QVWebHelper::setCustomUserAgent(plain)), plain + mark);
}

}  // namespace
