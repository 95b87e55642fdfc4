// Shared set-up of the web page tests: one keychain, app container and main
// bundle for the program, the local server behind the configured hosts,
// and a fixture starting each test logged out with a fresh keychain.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/AppServerEnvironment.h"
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
        JQKeychainManager::resetSharedInstanceForTesting();
        std::filesystem::remove(env().keychainFile());
        JQKeychainManager::resetSharedInstanceForTesting();
        QVUserManager::resetSharedInstanceForTesting();
        NSHTTPCookieStorage::sharedHTTPCookieStorage()->removeAllCookies();
        Bugly::resetForTesting();
        QVWebSettings::setCookieDomain("");
    }
    void TearDown() override { KVTestDriver::resetUIState(); }

    static Environment& env() { return Environment::shared(); }

    // A member whose login response carried the web session cookie.
    static void logIn(const std::string& cookie) {
        QVUserInfoModel model;
        model.userId = "u-1";
        model.token = "api-token";
        model.cookie = cookie;
        QVUserManager::loginWithUserInfo(model);
    }
};

}  // namespace webtest
