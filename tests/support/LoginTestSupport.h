// Shared set-up of the login tests: one keychain file, app container and
// bundle (with the local server's certificate as "QV.cer") for the program;
// the local server with the account endpoints behind the configured hosts;
// a fixture that starts each test from a fresh install on the manual clock
// with the login screen in a key window.
#pragma once

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Kits/Bugly/Bugly.h"
#include "JQUI/Base/JQHomePageNavigationController.h"
#include "JQKeychainManager/JQKeychainManager.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "QVCommon/JQPrivacyCheck.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "LocalServer/KVBrandAccountServer.h"
#include "QVStorage/KVCache.h"
#include "support/AppServerEnvironment.h"
#include "support/MemberSession.h"
#include "LocalServer/KVLocalServer.h"
#include "certs/KVTestCertificates.h"
#include "UIKit/KVTestDriver.h"
#include "Foundation/NSBundle.h"
#include "Net/NSHTTPCookie.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSUserDefaults.h"
#include "Kits/VerifyKit/OVKSVerifyKit.h"
#include "QVLogin/QVLoginSettings.h"
#include "QVLogin/QVLoginViewController.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVNetworking/QVServerCodes.h"
#include "QVStorage/QVStorage.h"
#include "QVUser/QVUserInfoRequest.h"
#include "QVUser/QVUserManager.h"
#include "QVVerifyCode/QVVerifyCodeMnager.h"
#include "support/TestSupport.h"
#include "UIKit/UIKit.h"

// The tab bar the login screen switches to, as this program knows it: the
// screen finds it by class name only.
class QVTabBarController : public UITabBarController {
    OBJC_CLASS(QVTabBarController, UITabBarController)
};

namespace logintest {

inline constexpr const char* kCaptchaId = "qv-login-captcha";
inline constexpr const char* kMobile = "13812345678";

inline std::string md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 0xF];
    }
    return out;
}

class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }

    void installAccountRoutes() {
        KVBrandAccountOptions options;
        options.captchaId = kCaptchaId;
        options.resendIntervalSeconds = 0;
        options.log = logWriter();
        KVBrandAccount::install(server(), options);
    }

private:
    Environment() : AppServerEnvironment("kv-login") {}
};

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        env().server().reset();
        env().installAccountRoutes();
        env().clearLog();
        // A fresh install: no keychain item, no defaults, no cache, no session.
        kvtest::resetMemberState(env());
        NSUserDefaults::resetStandardUserDefaults();
        // The privacy agreement was agreed to at first launch (one test
        // looks at that first launch itself).
        if (privacyAgreed_) NSUserDefaults::standardUserDefaults()->setInteger(2, kPrivacyCloudyAgreementAlertAgreed);
        NSHTTPCookieStorage::sharedHTTPCookieStorage()->removeAllCookies();
        JQRouter::instance()->setRootNavigationController(nullptr);

        OVKSVerifyKitSimulator::reset();
        QVVerifyCodeMnager::manager()->close();
        QVVerifyCodeMnager::manager()->configureVerifyCode(kCaptchaId);

        // As the app starts logged out: the screen at the root of the app's
        // navigation controller, which the router (and so the alerts) use.
        screen = std::make_shared<QVLoginViewController>();
        auto navigation = JQHomePageNavigationController::initWithRootViewController(screen);
        navigation->setNavigationBarHidden(true);
        JQRouter::instance()->setRootNavigationController(navigation);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver.runUntilIdle();
    }

    void TearDown() override {
        for (const auto& token : observers_) NSNotificationCenter::defaultCenter()->removeObserver(token);
        observers_.clear();
        QVVerifyCodeMnager::manager()->close();
        // The captcha handler keeps the last screen that opened it.
        QVVerifyCodeMnager::manager()->showWithHandler(nullptr);
        QVVerifyCodeMnager::manager()->close();
        OVKSVerifyKitSimulator::reset();
        JQRouter::instance()->setRootNavigationController(nullptr);
        screen.reset();
        window.reset();
        JQPrivacyCheck::instance()->resetForTesting();
        KVTestDriver::resetUIState();
        driver.settle(70);
        KVClock::useRealClock();
    }

    static Environment& env() { return Environment::shared(); }
    static KVLocalServer& server() { return env().server(); }

    // Runs the loop until the server has answered everything sent so far
    // and the answers have been handled.
    void settleNetwork() {
        driver.runUntilIdle();
        RunLoop::main().runUntilIdle(10);
    }

    // Types as a person would: a tap on the field, then the keys.
    void typePhone(const std::string& text) {
        screen->phoneField()->setText("");
        ASSERT_TRUE(driver.typeText(screen->phoneField(), text));
        ASSERT_EQ(screen->phoneField()->text(), text);
    }
    void typeCode(const std::string& text) {
        screen->codeField()->setText("");
        ASSERT_TRUE(driver.typeText(screen->codeField(), text));
    }

    void tapSendCode() {
        driver.advance(2.5);  // a toast still fading out would take the tap
        ASSERT_TRUE(driver.tap(screen->countDownButton()));
        settleNetwork();
    }
    void tapLogin() {
        driver.advance(2.5);  // a toast still fading out would take the tap
        ASSERT_TRUE(driver.tap(screen->loginButton())) << driver.dumpViewTree();
        settleNetwork();
    }
    void tickAgreement() {
        ASSERT_TRUE(driver.tap(screen->policyView()->checkButton()));
        ASSERT_TRUE(screen->policyView()->isAgreed());
    }

    // The code the server handed out for the mobile, read from its log line.
    std::string codeFromServerLog(const std::string& mobile) {
        const std::string prefix = "SMS code for " + mobile + ": ";
        std::string code;
        for (const auto& line : env().logLines())
            if (line.rfind(prefix, 0) == 0) code = line.substr(prefix.size());
        return code;
    }

    std::vector<KVServerRequest> codeRequests() { return server().requests(KVServerHost::API, kQVCodeSendPath); }
    std::vector<KVServerRequest> loginRequests() { return server().requests(KVServerHost::API, kQVLoginPath); }

    // Sends a code for the mobile and logs in with it (agreement ticked).
    void sendCodeAndFillLogin(const std::string& mobile = kMobile) {
        typePhone(mobile);
        tapSendCode();
        const std::string code = codeFromServerLog(mobile);
        ASSERT_EQ(code.size(), 6u);
        typeCode(code);
        if (!screen->policyView()->isAgreed()) tickAgreement();
    }

    int observeCount(const std::string& name) {
        auto count = std::make_shared<int>(0);
        counters_.push_back(count);
        observers_.push_back(NSNotificationCenter::defaultCenter()->addObserverForName(
            name, nullptr, nullptr, [count](const NSNotification&) { ++*count; }));
        return static_cast<int>(counters_.size() - 1);
    }
    int counter(int index) const { return *counters_.at(index); }

    bool showsText(const std::string& text) const { return driver.findByText(text) != nullptr; }

    std::shared_ptr<QVLoginViewController> screen;
    std::shared_ptr<UIWindow> window;
    KVTestDriver driver;
    bool privacyAgreed_ = true;
    std::vector<id> observers_;
    std::vector<std::shared_ptr<int>> counters_;
};

}  // namespace logintest
