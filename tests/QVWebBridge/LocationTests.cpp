// The location module over the simulated location services: fixed position,
// refused permission, no fix, and the member's cached fix.
#include <gtest/gtest.h>

#include <cstdlib>

#include "CoreLocation/KVLocationSimulator.h"
#include "Dispatch/Dispatch.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/NSPathUtilities.h"
#include "NRPC/BridgeHarness.h"
#include "QVLBS/QVLBSCacheManager.h"
#include "QVLBS/QVLBSServices.h"
#include "QVStorage/KVCache.h"
#include "QVStorage/QVStorageConfig.h"
#include "QVStorage/QVUserStorage.h"
#include "Foundation/NSBundle.h"
#include "JQPlatform/JQPlatformAppDelegate.h"
#include "JQRouter/JQRouter.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIWindow.h"
#include "support/TestSupport.h"

using bridgetest::plainCall;
using nlohmann::json;

namespace {

// Puts the location services on a manual clock and a simulated device, then calls the handlers
// through the harness as a page would. Time passes only while the run loop is driven, so a wait
// for a fix costs no real seconds.
class LocationBridgeTest : public ::testing::Test {
protected:
    // The simulator, container and shared cache are put back first. The member's prefix key is
    // then set before the stored location is removed, so that each test starts with no fix to fall
    // back on.
    void SetUp() override {
        RunLoop::main().adoptCurrentThreadAsMain();
        KVClock::useManualClock(1700000000.0);
        ::unsetenv("KV_LOCATION");
        KVLocationSimulator::reset();
        KVAppContainer::setRoot(container_.str());
        KVCache::resetSharedCacheForTesting();
        QVStorageConfig::sharedInstance()->setPrefixKey(std::string("10001"));
        QVUserStorage::removeObjectForKey(std::string(kQVLBSLocationAndReGeocode));
        QVLBSServices::sharedServices();
        RunLoop::main().runUntilIdle();
    }
    // Runs the loop for as long as ask() may wait, so that timers still pending fire on the manual
    // clock before the simulator and the clock are reset.
    void TearDown() override {
        RunLoop::main().runFor(20);
        UIApplication::kvSetInstalledURLSchemes({});
        KVCache::resetSharedCacheForTesting();
        KVLocationSimulator::reset();
        KVClock::useRealClock();
    }

    // Sends the call and runs the clock until the page has its reply (at
    // most 20 s of clock time); null when none came.
    json ask(const std::string& handler, const json& data) {
        // The count taken before the post is how a reply is noticed. Whichever reply arrives next
        // ends the wait, so no earlier call may still be due an answer when this is used.
        size_t before = harness_.replies().size();
        harness_.post(plainCall(handler, data));
        // Steps of 0.1 s stop the clock soon after the reply instead of always spending the full
        // 20 s, which keeps later timers from firing early.
        for (double t = 0; t < 20 && harness_.replies().size() == before; t += 0.1) RunLoop::main().runFor(0.1);
        auto all = harness_.replies();
        return all.size() == before ? json() : all.back()["responseData"];
    }

    // Declared before the harness and therefore destroyed after it, so the directory outlives the
    // bridge that may use it.
    kvtest::TempDir container_{"kv-bridge-lbs"};
    bridgetest::Harness harness_;
};

}  // namespace

TEST_F(LocationBridgeTest, LocationFollowsTheDevice) {
    const json failed = {{"qv_code", 500}, {"qv_msg", "获取定位失败"}};
    // Both failures must be tried before the first good fix. Once a fix has been cached, a refusal
    // is answered from the cache, as the last part of this test shows.
    ASSERT_TRUE(KVLocationSimulator::configure("denied"));
    EXPECT_EQ(ask("getLocation", nullptr), failed) << "refused, nothing cached";
    ASSERT_TRUE(KVLocationSimulator::configure("nofix"));
    EXPECT_EQ(ask("getLocation", nullptr), failed) << "no fix, nothing cached";

    // The text holds latitude, longitude, province, city and district. It names no country and no
    // address, so the country below comes from the app's side and the address is checked only for
    // being text.
    ASSERT_TRUE(KVLocationSimulator::configure("30.5728,104.0668,四川省,成都市,锦江区"));
    // Text in place of null shows that the handler does not depend on its data.
    json fixed = ask("getLocation", "ignored");
    EXPECT_EQ(fixed["qv_code"], 200);
    EXPECT_EQ(fixed["qv_msg"], "");
    EXPECT_NEAR(fixed["lat"].get<double>(), 30.5728, 1e-6);
    EXPECT_NEAR(fixed["lon"].get<double>(), 104.0668, 1e-6);
    EXPECT_EQ(fixed["country"], "中国");
    EXPECT_EQ(fixed["province"], "四川省");
    EXPECT_EQ(fixed["city"], "成都市");
    EXPECT_EQ(fixed["district"], "锦江区");
    EXPECT_TRUE(fixed["address"].is_string());

    ASSERT_TRUE(KVLocationSimulator::configure("denied"));
    // Only the device's permission changed since the last call, so the same latitude and city can
    // come only from the kept fix.
    json cached = ask("getLocation", nullptr);
    EXPECT_EQ(cached["qv_code"], 200) << "a refused fix falls back to the member's last one";
    EXPECT_NEAR(cached["lat"].get<double>(), 30.5728, 1e-6);
    EXPECT_EQ(cached["city"], "成都市");
}

TEST_F(LocationBridgeTest, DistanceReadsNumbersFromTextOrNumbers) {
    json numbers = ask("getLocationDistance", {{"lat1", 31.2304}, {"lon1", 121.4737}, {"lat2", 30.5728}, {"lon2", 104.0668}});
    // The first point is given as text and the second as numbers. Comparing the whole reply with
    // the all-number one demands the very same distance, not just a near one.
    json texts = ask("getLocationDistance", {{"lat1", "31.2304"}, {"lon1", "121.4737"}, {"lat2", 30.5728}, {"lon2", 104.0668}});
    ASSERT_EQ(numbers["qv_code"], 200);
    // The distance is in metres: about 1,660 km, with 20 km of room for the earth model used.
    EXPECT_NEAR(numbers["distance"].get<double>(), 1660000, 20000) << "Shanghai to Chengdu";
    EXPECT_EQ(texts, numbers);
    // Four missing coordinates all read as 0, so both points are the same and the distance is 0.
    EXPECT_EQ(ask("getLocationDistance", json::object()), (json{{"qv_code", 200}, {"qv_msg", ""}, {"distance", 0.0}}));
    // The inner braces make a JSON array, so this covers a text that is not finite and a value of
    // the wrong type. The two coordinates left out read as 0 as well.
    EXPECT_EQ(ask("getLocationDistance", {{"lat1", "inf"}, {"lon1", {1}}}),
              (json{{"qv_code", 200}, {"qv_msg", ""}, {"distance", 0.0}}))
        << "values that are no finite number read as 0";
    // Data that is no object is an error, unlike the empty object above.
    EXPECT_EQ(ask("getLocationDistance", "31,121"), (json{{"qv_code", 500}, {"qv_msg", "参数错误"}}));
}

namespace {

// Opening a map app asks the person in an alert on the key window.
class MapAppBridgeTest : public LocationBridgeTest {
protected:
    // The base set-up comes first because it adopts the main thread and sets the clock. The
    // bundle's Info.json must exist before the app is launched, and the window needs its root
    // controller before it becomes key.
    void SetUp() override {
        LocationBridgeTest::SetUp();
        KVTestDriver::prepareEnvironment();
        kvtest::writeFile(bundle_.path() / "Info.json", std::string(R"({"CFBundleDisplayName": "澜岫"})"));
        NSBundle::setMainBundlePath(bundle_.str());
        app_ = UIApplication::launch("JQPlatformAppDelegate");
        // A fatal failure here makes the test framework skip the test body, yet TearDown still
        // runs.
        ASSERT_TRUE(app_);
        auto delegate = std::dynamic_pointer_cast<JQPlatformAppDelegate>(app_->delegate());
        auto window = std::make_shared<UIWindow>();
        delegate->setWindow(window);
        auto nav = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
        JQRouter::instance()->setRootNavigationController(nav);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        RunLoop::main().runUntilIdle();
        UIApplication::kvClearOpenedURLs();
    }
    // Undoes the set-up from the outside in: router and app go first, while the manual clock still
    // runs, and the base class puts the real clock back last.
    void TearDown() override {
        UIApplication::kvClearOpenedURLs();
        JQRouter::instance()->setRootNavigationController(nullptr);
        RunLoop::main().runUntilIdle();
        UIApplication::resetForTesting();
        KVTestDriver::resetUIState();
        NSBundle::setMainBundlePath("");
        LocationBridgeTest::TearDown();
    }

    kvtest::TempDir bundle_{"kv-bridge-maps"};
    std::shared_ptr<UIApplication> app_;
    KVTestDriver driver_;
};

}  // namespace

TEST_F(MapAppBridgeTest, OpeningAPointAsksThePersonFirst) {
    // Latitude is text and longitude a number on purpose. The title has a space and an ampersand
    // and the address a hash sign, each of which would alter the link if it were copied as it
    // stands.
    const json point = {{"lat", "31.2304"}, {"lon", 121.4737}, {"title", "门店 A&B"}, {"address", "南京路#1"}};
    UIApplication::kvSetInstalledURLSchemes({});
    EXPECT_EQ(ask("openLocation", point), (json{{"qv_code", 500}, {"qv_msg", "您尚未安装地图软件"}}));
    EXPECT_FALSE(driver_.findByTextContaining("想要打开")) << "no alert without a map app";
    // No map app is installed here either, yet the answer is the parameter error, so the data is
    // checked before the installed apps.
    EXPECT_EQ(ask("openLocation", json::array()), (json{{"qv_code", 500}, {"qv_msg", "参数错误"}}));

    UIApplication::kvSetInstalledURLSchemes({"qqmap"});
    size_t before = harness_.replies().size();
    // Posted directly because ask() would run the clock for up to 20 s waiting for a reply that
    // cannot come before the alert is tapped.
    harness_.post(plainCall("openLocation", point));
    RunLoop::main().runFor(1);
    ASSERT_TRUE(driver_.tapText("拒绝"));
    RunLoop::main().runFor(1);
    EXPECT_EQ(harness_.replies().size(), before) << "a refusal leaves the page unanswered";
    EXPECT_TRUE(UIApplication::kvOpenedURLs().empty());

    harness_.post(plainCall("openLocation", point));
    RunLoop::main().runFor(1);
    ASSERT_TRUE(driver_.tapText("允许"));
    RunLoop::main().runFor(1);
    // The count dates from before the refused call, so one more reply also proves that the refusal
    // was not answered late.
    ASSERT_EQ(harness_.replies().size(), before + 1);
    EXPECT_EQ(harness_.replies().back()["responseData"], (json{{"qv_code", 200}}));
    ASSERT_EQ(UIApplication::kvOpenedURLs().size(), 1u);
    // Coordinates get six decimals, so 31.2304 becomes 31.230400. In the title the space turns
    // into a plus sign and the ampersand into %26, and the hash sign in the address becomes %23.
    EXPECT_EQ(UIApplication::kvOpenedURLs()[0],
              "qqmap://map/marker?marker=coord:31.230400,121.473700;title:%E9%97%A8%E5%BA%97+A%26B;"
              "addr:%E5%8D%97%E4%BA%AC%E8%B7%AF%231&referer=QV")
        << "the page's texts are percent-encoded into the map app's address";
}
