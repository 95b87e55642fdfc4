// Shared set-up of the identity tests: the keychain, container and bundle
// (with a "QVAuth.bundle" of action sounds) for the program; the local
// server with the identity endpoints; a fixture that logs a member in (a
// server session and the app's record) and puts an empty root screen in a
// key window, on the manual clock.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Foundation/NSBundle.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSUserDefaults.h"
#include "JQKeychainManager/JQKeychainManager.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Base/JQHomePageNavigationController.h"
#include "Kits/Bugly/Bugly.h"
#include "Kits/VerifyKit/OVKSVerifyKit.h"
#include "LocalServer/KVBrandAccountServer.h"
#include "LocalServer/KVBrandIdentityServer.h"
#include "LocalServer/KVLocalServer.h"
#include "Media/AVFoundation.h"
#include "QVAuth/QVAuthSettings.h"
#include "QVAuth/QVIdentityAuthProtocol.h"
#include "QVNetworking/QVMediator.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVNetworking/QVServerCodes.h"
#include "QVStorage/KVCache.h"
#include "QVTabBar/QVTabBarController.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/AppServerEnvironment.h"
#include "support/MemberSession.h"
#include "support/TestSupport.h"

namespace authtest {

inline constexpr const char* kMobile = "13912345678";
inline constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

// One instance serves the whole test program and outlives each test, so state kept here carries
// over until it is cleared: SetUp resets the server, installs the endpoints again and calls
// clearLog() for every test.
class Environment : public kvtest::AppServerEnvironment {
public:
    // Built on the first call and kept until the program ends. The constructor is private, so this
    // is the sole way to get one, and the log callback below can hold a bare `this`.
    static Environment& shared() {
        static Environment environment;
        return environment;
    }
    // Hands out a copy made under the lock, so a test can loop over the lines while the server
    // goes on appending.
    std::vector<std::string> logLines() {
        std::lock_guard lk(mutex_);
        return log_;
    }
    // The two business ids are read from the app's own settings at each install, so the server is
    // given the same values that QVAuthSettings reports.
    void install() {
        KVBrandAccount::install(server());
        KVBrandIdentityOptions options;
        options.livenessBusinessId = QVAuthSettings::livenessBusinessId();
        options.ocrBusinessId = QVAuthSettings::ocrBusinessId();
        options.log = [this](const std::string& line) {
            std::lock_guard lk(mutex_);
            log_.push_back(line);
        };
        KVBrandIdentity::install(server(), options);
    }
    void clearLog() {
        std::lock_guard lk(mutex_);
        log_.clear();
    }

private:
    Environment() : AppServerEnvironment("kv-auth") {
        // The action sounds the prompt view plays.
        const auto bundle = root() / "korvane-mall.bundle" / "QVAuth.bundle";
        // The files are stubs holding a few header characters and no sound. They let tests check
        // which file was played, not what is heard.
        for (const char* name : {"turn-right", "turn-left", "open-mouth", "open-eyes"})
            kvtest::writeFile(bundle / (std::string(name) + ".wav"), "RIFF....WAVE");
    }
    // Guards log_; the callback that appends, the reader and clearLog() all take it.
    std::mutex mutex_;
    std::vector<std::string> log_;
};

// A listener of the identity results, as the reservation screens are.
class IdentityListener : public NSObject, public QVIdentityAuthProtocol, public QVUserServiceProtocol {
    OBJC_CLASS(IdentityListener, NSObject)
public:
    void onIdentityAuthResult(bool result) override { results.push_back(result); }
    // The user must not be null, as it is read without a check. Only the status is kept, in order
    // of arrival.
    void refreshUserStatus(const std::shared_ptr<QVUser>& user) override { refreshed.push_back(user->verifyStatus()); }
    std::vector<bool> results;
    std::vector<int64_t> refreshed;
};

// Tests derive from this to start with a member logged in, a listener registered and an empty root
// screen on top. A subclass with its own SetUp must call this one first, as its helpers need the
// server and the navigation.
class AuthTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        JQLifecycleManager::instance()->registerModuleClass(nullptr, "RouterScheme",
                                                            nlohmann::json{{"scheme", "zuderezado"}});
        env().server().reset();
        env().install();
        // A debug build (see RealNameTests.cpp): requests are logged; pin the
        // local server's certificate as the release environment does.
        QVNetConfig::sharedInstance()->setEnv(0);
        // Done after the install, so logLines() holds only what the running test causes.
        env().clearLog();
        // The member state is cleared before the login further down; the other way round the test
        // could start logged out.
        kvtest::resetMemberState(env());
        NSUserDefaults::resetStandardUserDefaults();
        OVKSVerifyKitSimulator::reset();
        AVCaptureDevice::kvReset();
        AVAudioPlayer::kvResetPlayLog();
        UIApplication::kvClearOpenedURLs();
        // A known starting value: the face tests expect exactly 0.5 again once their screen has
        // been left.
        UIScreen::mainScreen()->setBrightness(0.5);

        kvtest::logInAccountMember(server(), kMobile, kToken);

        // The same object is registered under both protocols, so one listener collects the check
        // results and the status refreshes.
        listener = std::make_shared<IdentityListener>();
        QVMediator::sharedInstance()->registerService(listener, std::string(kQVIdentityAuthProtocol));
        QVMediator::sharedInstance()->registerService(listener, std::string(kQVUserServiceProtocol));

        root = std::make_shared<UIViewController>();
        navigation = JQHomePageNavigationController::initWithRootViewController(root);
        navigation->setNavigationBarHidden(true);
        JQRouter::instance()->setRootNavigationController(navigation);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver.runUntilIdle();
    }

    // The router lets go of the navigation before the screens are released. The real clock returns
    // last, after the driver has settled what those screens left running on the manual one.
    void TearDown() override {
        JQRouter::instance()->setRootNavigationController(nullptr);
        navigation.reset();
        root.reset();
        window.reset();
        listener.reset();
        OVKSVerifyKitSimulator::reset();
        KVTestDriver::resetUIState();
        driver.settle(30);
        KVClock::useRealClock();
    }

    static Environment& env() { return Environment::shared(); }
    static KVLocalServer& server() { return env().server(); }

    // Three passes: the first lets the screen send its request, the second lets the answer reach
    // the main loop, the third lets the screen react to it.
    void settleNetwork() {
        driver.runUntilIdle();
        RunLoop::main().runUntilIdle(10);
        driver.runUntilIdle();
    }
    // The app's tab bar as the root screen, as after a login.
    std::shared_ptr<QVTabBarController> useTabBarAsRoot() {
        auto tabBar = std::make_shared<QVTabBarController>();
        root = tabBar;
        // A new navigation is built around the tab bar, so the router and the window must both be
        // switched to it. Otherwise open() would push screens onto a navigation the window doesn't
        // show.
        navigation = JQHomePageNavigationController::initWithRootViewController(root);
        navigation->setNavigationBarHidden(true);
        JQRouter::instance()->setRootNavigationController(navigation);
        window->setRootViewController(navigation);
        driver.settle(1);
        return tabBar;
    }
    // Opens a screen as the router would: pushed on the app's navigation.
    void open(const std::shared_ptr<UIViewController>& screen) {
        navigation->pushViewController(screen, false);
        driver.runUntilIdle();
    }
    bool showsText(const std::string& text) const { return driver.findByText(text) != nullptr; }
    // Settles first, so a button in an alert that is still appearing can be found. showsText()
    // looks at the screen as it stands.
    bool tapText(const std::string& text) {
        driver.settle(1);
        return driver.tapText(text);
    }
    std::vector<KVServerRequest> requests(const std::string& path) { return server().requests(KVServerHost::API, path); }

    std::shared_ptr<UIViewController> root;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<IdentityListener> listener;
    KVTestDriver driver;
};

}  // namespace authtest
