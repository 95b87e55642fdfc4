// Shared set-up of the mall tests: one container, bundle and local server
// (with the mall and cart endpoints) for the program, the CDN copy published
// for the test clock's day, a logged-in member, a key window with the app's
// navigation, a router delegate that records the addresses the mall opens
// elsewhere (web pages, the cart) instead of opening them, and recorded
// statistics events.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Dispatch/KVClock.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "JQWebImage/JQLifecycleWebImage.h"
#include "JQWebImage/Loader/KVImageDownloader.h"
#include "JQWebImage/Loader/KVWebImageManager.h"
#include "JQRouter/JQRouteModel.h"
#include "JQRouter/JQRouter.h"
#include "LWRouter/LWNavigationController.h"
#include "LocalServer/KVBrandCartServer.h"
#include "LocalServer/KVBrandMallServer.h"
#include "Net/KVReachability.h"
#include "QVMall/Classes/QVMallStatistics.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/AppServerEnvironment.h"
#include "support/MemberSession.h"
#include "support/RoutedWindow.h"
#include "support/WebImageTestEnvironment.h"
#include "support/TestSupport.h"

namespace malltest {

inline constexpr const char* kToken = "mall-member-1";
inline const std::string kAPIListPrefix = "/xhr/front/mall/item/list/cloudShop/";
inline const std::string kCDNListPrefix = "/qv-backend/xhr/front/mall/item/list/cloudShop/";

class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }

private:
    Environment() : AppServerEnvironment("kv-mall") {
        kvtest::startWebImageLoader();
    }
};
inline Environment& env() { return Environment::shared(); }

class MallTest : public ::testing::Test, protected kvtest::RoutedWindow {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        env().server().reset();
        KVBrandCart::install(env().server());
        KVBrandMall::install(env().server());
        KVBrandMall::publishDay(env().server(), static_cast<int64_t>(KVClock::wallNow() * 1000));
        kvtest::resetMemberState(env());
        KVWebImageManager::sharedManager()->imageCache()->clearMemory();
        KVWebImageManager::sharedManager()->removeAllFailedURLs();
        QVNetConfig::startMonitoringReachability();
        KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::ReachableViaWiFi);
        kvtest::logInMember({.userId = "u-mall", .token = kToken, .mobile = "13812345678"});
        events.clear();
        QVMallStatistics::setRecorder([this](const std::string& event, const nlohmann::json& parameters) {
            events.push_back({event, parameters});
        });
        pageRefreshes = 0;
        QVMallStatistics::setPageRefresher([this] { ++pageRefreshes; });
        openRoutedWindow({"categorymall", "mall"});
        driver.runUntilIdle();
    }
    void TearDown() override {
        QVMallStatistics::setRecorder(nullptr);
        QVMallStatistics::setPageRefresher(nullptr);
        closeRoutedWindow();
        KVTestDriver::resetUIState();
        driver.settle(30);
    }

    KVLocalServer& server() { return env().server(); }

    bool runUntil(const std::function<bool()>& done, double seconds = 20) { return kvtest::runClockUntil(done, seconds); }

    // Lets answers in flight land.
    void settle() {
        for (int i = 0; i < 10; ++i) {
            driver.advance(0.1);
            RunLoop::main().runFor(0.05);
        }
        driver.runUntilIdle();
    }

    // The list calls a host received, as the paths after the list prefix.
    std::vector<std::string> listCalls(KVServerHost host) const {
        const std::string& prefix = host == KVServerHost::CDN ? kCDNListPrefix : kAPIListPrefix;
        std::vector<std::string> out;
        for (const auto& r : env().server().requests())
            if (r.host == host && r.path.rfind(prefix, 0) == 0) out.push_back(r.path.substr(prefix.size()));
        return out;
    }

    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& e : events) names.push_back(e.first);
        return names;
    }
    size_t countOf(const std::string& event) const {
        size_t n = 0;
        for (const auto& e : events) n += e.first == event;
        return n;
    }

    std::vector<std::pair<std::string, nlohmann::json>> events;
    int pageRefreshes = 0;
    KVTestDriver driver;
};

}  // namespace malltest
