// Shared set-up of the reservation tests: the local server with the account
// and reservation endpoints behind the configured hosts, a logged-in member,
// the app's clock and the server's clock steered together (or apart), and a
// router delegate that records the routes of screens this module does not own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSUserDefaults.h"
#include "JQKeychainManager/JQKeychainManager.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "JQRouter/JQRouteModel.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Base/JQHomePageNavigationController.h"
#include "Kits/Bugly/Bugly.h"
#include "Kits/VerifyKit/OVKSVerifyKit.h"
#include "LWRouter/LWContainerViewController.h"
#include "LWRouter/LWNavigationController.h"
#include "LocalServer/KVBrandAccountServer.h"
#include "LocalServer/KVBrandImageServer.h"
#include "LocalServer/KVBrandImages.h"
#include "LocalServer/KVBrandReservationServer.h"
#include "LocalServer/KVLocalServer.h"
#include "Net/NSHTTPCookieStorage.h"
#include "Net/NSURLCache.h"
#include "QVNetworking/QVMediator.h"
#include "QVNetworking/QVNetTimeManager.h"
#include "QVReservation/Common/QVReservationCacheManager.h"
#include "QVStorage/KVCache.h"
#include "QVStorage/QVStorage.h"
#include "QVUser/QVUserManager.h"
#include "QVVerifyCode/QVVerifyCodeMnager.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/AppServerEnvironment.h"
#include "support/MemberSession.h"
#include "support/TestSupport.h"

namespace reservationtest {

// SetUp hands this one id to the account endpoints, the reservation endpoints and the verify-code
// manager, so a new value belongs here and not at one of those places.
inline constexpr const char* kCaptchaId = "qv-reserve-captcha";
inline constexpr const char* kToken = "member-token-1";
inline constexpr int64_t kHourMs = 3600LL * 1000;
// 17 December 2026, 00:00 in the brand's zone (UTC+8), in ms.
inline constexpr int64_t kDayMidnight = 1797436800000LL;

// Hours are not range-checked, which tests use for day ends: at(24) - 1 is the last millisecond of
// the day. at(9, 30) is 1797436800000 + 32400000 + 1800000 = 1797471000000.
inline int64_t at(int hour, int minute = 0, int second = 0) {
    return kDayMidnight + hour * kHourMs + minute * 60000LL + second * 1000LL;
}

class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        // Built on first use and kept until the process ends, so the tests of one run share a
        // server. Whatever one test leaves on it is there for the next, hence the reset in SetUp.
        static Environment environment;
        return environment;
    }

private:
    Environment() : AppServerEnvironment("kv-reservation") {}
};

// The device's time zone while it lives (TZ), the previous one after.
class DeviceTimeZone {
public:
    explicit DeviceTimeZone(const char* zone) {
        const char* saved = std::getenv("TZ");
        had_ = saved != nullptr;
        // Copied before setenv, because the pointer from getenv may no longer be valid once the
        // variable changes.
        if (saved) previous_ = saved;
        ::setenv("TZ", zone, 1);
    }
    ~DeviceTimeZone() {
        if (had_)
            ::setenv("TZ", previous_.c_str(), 1);
        else
            ::unsetenv("TZ");
    }
    // A copy would put the old zone back a second time when it died, perhaps while another zone
    // was meant to hold.
    DeviceTimeZone(const DeviceTimeZone&) = delete;
    DeviceTimeZone& operator=(const DeviceTimeZone&) = delete;

private:
    // Tells an unset TZ from one set to an empty string: the first is restored with unsetenv, the
    // second with setenv.
    bool had_ = false;
    std::string previous_;
};

// The launched application, for screens that hand a place to a map app;
// taken down after the test's tear-down.
class LaunchedApplication {
public:
    void launch() {
        app_ = UIApplication::launch("JQPlatformAppDelegate");
        UIApplication::kvSetInstalledURLSchemes({});
        UIApplication::kvClearOpenedURLs();
    }
    // Does nothing unless launch() ran. The application reference is dropped before
    // resetForTesting, and googletest destroys the fixture only after TearDown, so the window and
    // router are already released by then.
    ~LaunchedApplication() {
        if (!app_) return;
        UIApplication::kvSetInstalledURLSchemes({});
        UIApplication::kvClearOpenedURLs();
        app_.reset();
        UIApplication::resetForTesting();
    }
    explicit operator bool() const { return app_ != nullptr; }

private:
    std::shared_ptr<UIApplication> app_;
};

// Records the routes to screens this module does not own and lets the
// module's own screens open for real.
class RecordingRouterDelegate : public JQRouterActionDelegate {
public:
    // A null model is refused without a record. The host is compared exactly, case included:
    // "reserve" goes into opened and returns false, so the router carries on, while a host outside
    // the list goes into routes and returns true, which ends it here.
    bool executeAction(const std::shared_ptr<JQRouteModel>& model) override {
        if (!model) return false;
        static const std::vector<std::string> own = {"reservationentrance", "reservationdetail", "reservationChoose",
                                                     "reserve"};
        for (const auto& host : own)
            if (model->host == host) {
                opened.push_back({model->host, model->query});
                return false;
            }
        routes.push_back({model->host, model->query});
        return true;
    }
    std::vector<std::pair<std::string, nlohmann::json>> routes;
    // Filled before the router acts, so an entry proves that the route was asked for, not that its
    // screen appeared.
    std::vector<std::pair<std::string, nlohmann::json>> opened;
};

class ReservationTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        // Reset comes before the installs, which then put the endpoints on a server without the
        // previous test's state.
        server().reset();
        KVBrandAccountOptions account;
        account.captchaId = kCaptchaId;
        KVBrandAccount::install(server(), account);
        KVBrandReservationOptions options;
        options.captchaId = kCaptchaId;
        KVBrandReservation::install(server(), options);
        KVBrandImages::install(server());

        kvtest::resetMemberState(env());
        NSUserDefaults::resetStandardUserDefaults();
        NSHTTPCookieStorage::sharedHTTPCookieStorage()->removeAllCookies();
        NSURLCache::sharedURLCache()->removeAllCachedResponses();
        QVReservationCacheManager::resetSharedManagerForTesting();
        OVKSVerifyKitSimulator::reset();
        QVVerifyCodeMnager::manager()->close();
        QVVerifyCodeMnager::manager()->configureVerifyCode(kCaptchaId);

        JQLifecycleManager::instance()->registerModuleClass(nullptr, "RouterScheme",
                                                            nlohmann::json{{"scheme", "zuderezado"}});
        router = std::make_shared<RecordingRouterDelegate>();
        JQRouter::instance()->registerDelegate(router);
        // Needs the reservation endpoints installed, since it sets their clock. Tests start at
        // 10:00 with the device and the server in agreement.
        setClocks(at(10));
    }

    void TearDown() override {
        QVVerifyCodeMnager::manager()->close();
        QVVerifyCodeMnager::manager()->showWithHandler(nullptr);
        OVKSVerifyKitSimulator::reset();
        JQRouter::instance()->registerDelegate(nullptr);
        JQRouter::instance()->setRootNavigationController(nullptr);
        navigation.reset();
        window.reset();
        KVTestDriver::resetUIState();
        // Runs before useRealClock, so work still pending settles under the manual clock.
        driver.settle(70);
        JQLifecycleManager::resetForTesting();
        KVClock::useRealClock();
        auto time = QVNetTimeManager::shareManager();
        // The time manager is shared too; its flags go back so that a test with a shifted device
        // clock does not affect the next one.
        time->setNeedJudgeTime(true);
        time->setTimeIsRight(true);
    }

    static Environment& env() { return Environment::shared(); }
    static KVLocalServer& server() { return env().server(); }

    // The server's clock at serverMs and the device clock off by deviceOffsetMs;
    // the app judges its clock afresh against the next answer's Date header.
    void setClocks(int64_t serverMs, int64_t deviceOffsetMs = 0) {
        KVBrandReservation::setNow(server(), serverMs);
        // The manual clock takes seconds. setClocks(at(19), -5 * kHourMs) leaves the server at
        // 19:00 and the device at 14:00.
        KVClock::useManualClock(static_cast<double>(serverMs + deviceOffsetMs) / 1000.0, 1000.0);
        auto time = QVNetTimeManager::shareManager();
        time->setNtpServerHost("");
        time->setNeedJudgeTime(true);
        time->setTimeIsRight(true);
        // Only agreeing clocks are judged at once. With an offset, the test passes a date to
        // judgeTime itself or lets a server answer bring one.
        if (deviceOffsetMs == 0) time->judgeTime(std::string(httpDateOf(serverMs)));
    }
    // Moves both clocks on together.
    void advance(double seconds) {
        // Fractions below a millisecond are cut off: 1.5 seconds adds 1500. Calling driver.advance
        // alone leaves the server's clock where it was.
        KVBrandReservation::setNow(server(), KVBrandReservation::now(server()) + static_cast<int64_t>(seconds * 1000));
        driver.advance(seconds);
    }
    // Milliseconds are dropped, as an HTTP date counts whole seconds. gmtime_r ignores TZ, so
    // DeviceTimeZone has no effect here: at(10) gives "Thu, 17 Dec 2026 02:00:00 GMT".
    static std::string httpDateOf(int64_t ms) {
        const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
        std::tm tm{};
        gmtime_r(&seconds, &tm);
        char buf[64];
        std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
        return buf;
    }

    // The user id derives from the token, so another token means another member. The tests pass 0
    // for an unverified member and 1 for a verified one.
    void logIn(int64_t verifyStatus, const std::string& token = kToken) {
        kvtest::logInMember({.userId = "u-" + token, .token = token, .mobile = "13812345678", .userName = "张三",
                             .verifyStatus = verifyStatus});
    }

    // A window whose root is the controller, as the app's navigation has it.
    void show(const std::shared_ptr<UIViewController>& root) {
        navigation = std::make_shared<LWNavigationController>(root);
        navigation->setNavigationBarHidden(true, false);
        // Set before the window shows, so a route opened while the screen loads finds this
        // navigation. A second show() in one test replaces both navigation and window.
        JQRouter::instance()->setRootNavigationController(navigation);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        settleNetwork();
        driver.advance(0.6);  // the push slides in
    }

    // The screen on top of the app's navigation (inside its container).
    template <class T>
    std::shared_ptr<T> top() {
        // Null before show() and also when the top screen is not a T, so a test can check for
        // either with one assertion.
        if (!navigation) return nullptr;
        auto shown = navigation->topViewController();
        if (auto container = std::dynamic_pointer_cast<LWContainerViewController>(shown))
            shown = container->rootNavigationController()->topViewController();
        return std::dynamic_pointer_cast<T>(shown);
    }

    void settleNetwork() {
        // An answer handled on the main loop can start further work, hence several rounds. The
        // count is fixed, so a delayed answer needs KVTestDriver::runUntil around this call.
        for (int i = 0; i < 3; ++i) {
            driver.runUntilIdle();
            RunLoop::main().runUntilIdle(10);
        }
    }

    bool showsText(const std::string& text) const { return driver.findByText(text) != nullptr; }

    std::vector<KVServerRequest> requests(KVServerHost host, const std::string& path) {
        return server().requests(host, path);
    }

    std::shared_ptr<RecordingRouterDelegate> router;
    // Declared before navigation, window and driver, so it is destroyed after them.
    LaunchedApplication application;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UIWindow> window;
    KVTestDriver driver;
};

}  // namespace reservationtest
