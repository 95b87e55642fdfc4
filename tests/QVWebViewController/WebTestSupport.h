// Shared set-up of the web page tests: one keychain, app container and main
// bundle for the program, the local server behind the configured hosts,
// and a fixture starting each test logged out with a fresh keychain.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/AppServerEnvironment.h"
#include "support/MemberSession.h"
#include "Dispatch/Dispatch.h"
#include "JQKeychainManager/JQKeychainManager.h"
#include "Kits/Bugly/Bugly.h"
#include "Net/NSHTTPCookieStorage.h"
#include "QVUser/QVUserInfoModel.h"
#include "QVUser/QVUserManager.h"
#include "QVWebViewController/QVWebSettings.h"
#include "UIKit/KVTestDriver.h"

namespace webtest {

class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }

private:
    Environment() : AppServerEnvironment("kv-web") {}
};

class WebTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        env().server().reset();
        kvtest::resetMemberState(env());
        NSHTTPCookieStorage::sharedHTTPCookieStorage()->removeAllCookies();
        QVWebSettings::setCookieDomain("");
    }
    void TearDown() override { KVTestDriver::resetUIState(); }

    static Environment& env() { return Environment::shared(); }

    // A member whose login response carried the web session cookie.
    static void logIn(const std::string& cookie) {
        kvtest::logInMember({.userId = "u-1", .token = "api-token", .cookie = cookie});
    }
};

}  // namespace webtest
