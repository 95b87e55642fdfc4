// Shared set-up of the home tests: one container, bundle (with the app's
// "QVHome" bundle copied in) and local server (with the home endpoints) for
// the program, and a helper that runs the loop until an answer arrives.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Dispatch/RunLoop.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSString.h"
#include "Foundation/NSUserDefaults.h"
#include "Kits/Bugly/Bugly.h"
#include "Kits/Bugly/BuglyLog.h"
#include "UIKit/KVPushSimulator.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "JQRouter/JQRouteModel.h"
#include "JQRouter/JQRouter.h"
#include "LWRouter/LWNavigationController.h"
#include "LocalServer/KVBrandHomeServer.h"
#include "LocalServer/KVBrandImageServer.h"
#include "Net/NSURLCache.h"
#include "QVHome/Cells/QVHomeStatistics.h"
#include "QVStorage/KVCache.h"
#include "UIKit/UIKit.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/KVTestDriver.h"
#include "HomeCellsTestSupport.h"
#include "support/AppServerEnvironment.h"
#include "support/MemberSession.h"
#include "support/RoutedWindow.h"
#include "support/TestSupport.h"

namespace hometest {

// One environment (container, main bundle, local server behind the
// configured hosts) for the whole test program: the cell tests' own, with
// the app's "QVHome" bundle and home pictures copied in as the build copies
// them into the app bundle.
inline homecellstest::Environment& env() {
    static const bool copied = [] {
        const std::filesystem::path built = std::filesystem::path(KV_TEST_BUILD_DIR) / "bin" / "korvane-mall.bundle";
        const std::filesystem::path bundle = homecellstest::env().bundle();
        for (const auto& entry : std::filesystem::directory_iterator(built / "QVHome.bundle")) {
            kvtest::writeFile(bundle / "QVHome.bundle" / entry.path().filename(), kvtest::readFile(entry.path()));
            if (entry.path().extension() == ".png")
                kvtest::writeFile(bundle / entry.path().filename(), kvtest::readFile(entry.path()));
        }
        return true;
    }();
    (void)copied;
    return homecellstest::env();
}

class HomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        env().server().reset();
        KVBrandHome::install(env().server());
        KVBrandImages::install(env().server());
        // Other environments of this program (the carousel tests') point the
        // app's hosts and main bundle at their own server and bundle.
        KVLocalServer& s = env().server();
        QVNetConfig::setHosts({s.baseURL(KVServerHost::API), s.baseURL(KVServerHost::H5), s.baseURL(KVServerHost::CDN),
                               s.baseURL(KVServerHost::Tracking), s.timeHost()});
        NSBundle::setMainBundlePath(env().bundle().string());
        kvtest::resetMemberState(env());
        NSUserDefaults::resetStandardUserDefaults();
        KVPushSimulator::reset();
        BuglyLog::resetForTesting();
        NSURLCache::sharedURLCache()->removeAllCachedResponses();
    }

    KVLocalServer& server() { return env().server(); }

    bool runUntil(const std::function<bool()>& done, double seconds = 20) {
        return kvtest::runClockUntil(done, seconds, 0.05);
    }

    struct Outcome {
        bool succeeded = false;
        long code = 0;
        std::any data;
    };
    // Starts the request and waits for its answer.
    template <class R>
    Outcome send(const std::shared_ptr<R>& request) {
        bool done = false;
        Outcome out;
        request->startWithSuccess(
            [&](const auto&, const auto&, const std::any& data) {
                out.succeeded = true;
                out.code = 2000;
                out.data = data;
                done = true;
            },
            [&](const auto&, const NSErrorPtr& error) {
                out.code = error ? error->code : -1;
                done = true;
            });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return out;
    }

    std::vector<KVServerRequest> cdnCalls() const {
        std::vector<KVServerRequest> out;
        for (const auto& r : env().server().requests())
            if (r.host == KVServerHost::CDN && r.path.rfind(KVBrandHome::kFeedCDNPrefix, 0) == 0) out.push_back(r);
        return out;
    }
    std::vector<KVServerRequest> calls(const std::string& path) const {
        return env().server().requests(KVServerHost::API, path);
    }
};

// A key window with the app's navigation, the recording router and the
// recorded statistics events.
class HomeUITest : public HomeTest, protected kvtest::RoutedWindow {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        events.clear();
        QVHomeStatistics::setRecordNTK([this](const std::string& event, const nlohmann::json& params) {
            events.push_back({event, params});
        });
        openRoutedWindow({});
        driver.runUntilIdle();
    }
    void TearDown() override {
        QVHomeStatistics::setRecordNTK(nullptr);
        closeRoutedWindow();
        KVTestDriver::resetUIState();
        driver.settle(30);
    }

    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& e : events) names.push_back(e.first);
        return names;
    }

    std::vector<std::pair<std::string, nlohmann::json>> events;
    KVTestDriver driver;
};

}  // namespace hometest
