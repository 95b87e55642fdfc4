// Shared set-up of the account tests: one keychain file, app container and
// main bundle (with the local server's certificate as "QV.cer") for the
// program, the local server behind the configured hosts, and a fixture that
// starts every test from a fresh install and can simulate a relaunch.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/AppServerEnvironment.h"
#include "Kits/Bugly/Bugly.h"
#include "Dispatch/Dispatch.h"
#include "JQKeychainManager/JQKeychainManager.h"
#include "QVStorage/KVCache.h"
#include "LocalServer/KVLocalServer.h"
#include "certs/KVTestCertificates.h"
#include "Foundation/NSBundle.h"
#include "Net/NSHTTPCookie.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSUserDefaults.h"
#include "QVUtils/QVNavigationSwitch.h"
#include "QVNetworking/QVBaseRequest.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVNetworking/QVServerCodes.h"
#include "QVStorage/QVStorage.h"
#include "QVUser/QVUserManager.h"
#include "support/TestSupport.h"

// A request that only carries the shared headers.
class QVProbeRequest : public QVBaseRequest {
    OBJC_CLASS(QVProbeRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/probe"; }
};

namespace usertest {

class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }

private:
    Environment() : AppServerEnvironment("kv-user") {}
};

// What observers of one notification saw.
struct Seen {
    int count = 0;
    bool allOnMain = true;
    std::vector<std::string> notes;  // whatever the test's probe recorded
};

class AccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        env().server().reset();
        // A fresh install: no keychain item, no defaults, no cache, no session.
        relaunch();
        std::filesystem::remove(env().keychainFile());
        relaunch();
        env().wipeContainer();
        relaunch();
        NSHTTPCookieStorage::sharedHTTPCookieStorage()->removeAllCookies();
        Bugly::resetForTesting();
        QVUserManager::clearSessionContext();
    }

    void TearDown() override {
        for (const auto& token : observers_) NSNotificationCenter::defaultCenter()->removeObserver(token);
        observers_.clear();
        RunLoop::main().runUntilIdle(10);
        QVNavigationSwitch::setLoginSwitchHandler(nullptr);
        QVUserManager::setVideoCacheCleaner(nullptr);
        KVClock::useRealClock();
    }

    static Environment& env() { return Environment::shared(); }
    static KVLocalServer& server() { return env().server(); }

    // What a restart does to the process's state: the keychain store (after
    // its queued writes), the session, the cache and the defaults are read
    // again; the storage prefix is unset until launch sets it.
    static void relaunch() {
        JQKeychainManager::resetSharedInstanceForTesting();
        QVUserManager::resetSharedInstanceForTesting();
        KVCache::resetSharedCacheForTesting();
        NSUserDefaults::resetStandardUserDefaults();
        QVStorageConfig::sharedInstance()->setPrefixKey(std::nullopt);
    }

    // Records each posting of `name`; `probe` adds a note at that moment.
    std::shared_ptr<Seen> observe(const std::string& name, std::function<std::string()> probe = nullptr) {
        auto seen = std::make_shared<Seen>();
        observers_.push_back(NSNotificationCenter::defaultCenter()->addObserverForName(
            name, nullptr, nullptr, [seen, probe](const NSNotification&) {
                ++seen->count;
                seen->allOnMain = seen->allOnMain && KVIsMainThread();
                if (probe) seen->notes.push_back(probe());
            }));
        return seen;
    }

    static QVUserInfoModel member(const std::string& userId = "8812", const std::string& token = "tok-8812",
                                  int64_t tag = 3) {
        QVUserInfoModel m;
        m.userId = userId;
        m.token = token;
        m.mobile = "13812345678";
        m.idCode = "110101199003071234";
        m.userName = "林夕";
        m.verifyStatus = 1;
        m.userTag = tag;
        m.cookie = "sid=abc";
        return m;
    }

    // The stored record as the keychain item holds it after a relaunch.
    static std::optional<nlohmann::json> storedRecord() {
        JQKeychainManager::resetSharedInstanceForTesting();
        return JQKeychainManager::sharedInstance()->getObjectForKey(kUserInfoKey);
    }

    // A request the app sends with the shared headers, and the headers the
    // server received with it.
    static KVServerHeaders headersOfNextRequest() {
        server().route(KVServerHost::API, "GET", "/xhr/front/probe",
                       [](const KVServerRequest&) { return KVServerResponse::envelope(nullptr); });
        bool done = false;
        auto probe = std::make_shared<QVProbeRequest>();
        probe->startWithSuccess([&](const auto&, const auto&, const auto&) { done = true; },
                                [&](const auto&, const auto&) { done = true; });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return done; }, 15));
        RunLoop::main().runUntilIdle(5);
        auto requests = server().requests(KVServerHost::API, "/xhr/front/probe");
        return requests.empty() ? KVServerHeaders() : requests.back().headers;
    }
    // The value the server received; "" also when absent, as the local
    // server drops header fields whose value is empty.
    static std::string header(const KVServerHeaders& headers, const std::string& name) {
        auto it = headers.find(name);
        return it == headers.end() ? "" : it->second;
    }

    std::vector<id> observers_;
};

}  // namespace usertest
