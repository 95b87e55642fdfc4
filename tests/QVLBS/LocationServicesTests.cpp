/*
 * Drives QVLBSServices against a simulated platform and a hand-moved clock, and checks what one
 * location request leaves behind. A fix or a failure set on KVLocationSimulator passes through the
 * service while the main run loop is run, and shows up in the completion block, the entry read by
 * QVLBSCacheManager, the QV-Lat and QV-Lng headers and the Bugly reports. All but the completion
 * outlive a single request, so the fixture resets the simulator, storage and reports before each
 * test. The stored entry also depends on the storage prefix key, which separates one member from
 * another.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "CoreLocation/KVLocationSimulator.h"
#include "Dispatch/Dispatch.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/NSPathUtilities.h"
#include "JQEnvironment/JQEnvironment.h"
#include "Kits/AMapLocation/AMapServices.h"
#include "Kits/Bugly/Bugly.h"
#include "QVLBS/JQLifecycleLBS.h"
#include "QVLBS/QVLBSCacheManager.h"
#include "QVLBS/QVLBSServices.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVStorage/KVCache.h"
#include "QVStorage/QVStorageConfig.h"
#include "QVStorage/QVUserStorage.h"
#include "support/TestSupport.h"

namespace {

// Counting the calls, rather than keeping a flag, lets a test tell "not yet answered" from
// "answered twice".
struct Answer {
    int calls = 0;
    CLLocationPtr location;
    AMapLocationReGeocodePtr regeocode;
    NSErrorPtr error;
};

// Keeps the order in which the reports were recorded, because tests match domains by index.
std::vector<std::string> reportDomains() {
    std::vector<std::string> domains;
    for (const auto& report : Bugly::recordedReports()) domains.push_back(report.domain);
    return domains;
}

class LocationServicesTest : public ::testing::Test {
protected:
    // The order matters: the container root is set before storage is used, and the prefix key
    // before the stored entry is removed, so that the entry removed is the one belonging to member
    // 10001.
    void SetUp() override {
        RunLoop::main().adoptCurrentThreadAsMain();
        KVClock::useManualClock(1700000000.0);
        ::unsetenv("KV_LOCATION");
        KVLocationSimulator::reset();
        KVLocationSimulator::setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
        KVAppContainer::setRoot(container_.str());
        KVCache::resetSharedCacheForTesting();
        QVStorageConfig::sharedInstance()->setPrefixKey(std::string("10001"));
        QVUserStorage::removeObjectForKey(std::string(kQVLBSLocationAndReGeocode));
        services_ = QVLBSServices::sharedServices();
        // Work queued by the set-up runs here, before the reports are cleared, so that a test
        // counts only the reports it causes itself.
        RunLoop::main().runUntilIdle();
        Bugly::resetForTesting();
    }
    void TearDown() override {
        // Twenty simulated seconds, well past the five-second time-out, let outstanding requests
        // and timers finish before the simulator and clock they use are reset.
        RunLoop::main().runFor(20);
        KVCache::resetSharedCacheForTesting();
        KVLocationSimulator::reset();
        KVClock::useRealClock();
    }

    // Starts one request and runs the clock until it is answered (at most
    // `seconds`).
    Answer locate(double seconds = 20) {
        Answer answer;
        services_->requestLocationWithCompletionBlock(
            [&answer](const CLLocationPtr& location, const AMapLocationReGeocodePtr& regeocode, const NSErrorPtr& error) {
                ++answer.calls;
                answer.location = location;
                answer.regeocode = regeocode;
                answer.error = error;
            });
        // Time moves in steps of 0.1 s and stops at the step that brings the answer, so the clock
        // ends close to the moment of the answer instead of at the full limit.
        for (double t = 0; t < seconds && answer.calls == 0; t += 0.1) RunLoop::main().runFor(0.1);
        return answer;
    }

    // Reads the headers afresh on each call. The "<absent>" marker keeps a header that was never
    // set apart from one set to "0.000000", which is a real value after a failed fix.
    static std::string header(const std::string& name) {
        const auto headers = QVNetConfig::sharedInstance()->baseHeaders();
        auto it = headers.find(name);
        return it == headers.end() ? "<absent>" : it->second;
    }

    // GoogleTest constructs a new fixture object for every test, so each one gets its own
    // container object, while services_ points to the shared service and may carry state over from
    // an earlier test.
    kvtest::TempDir container_{"kv-lbs"};
    std::shared_ptr<QVLBSServices> services_;
};

// The complete success path. The place is mapped on the way: administrativeArea comes back as
// province and subLocality as district.
TEST_F(LocationServicesTest, AFixWithItsPlaceIsAnsweredStoredAndSetAsHeaders) {
    KVLocationSimulator::setFix(CLLocationCoordinate2D{39.9087, 116.3975});
    CLPlacemark place;
    place.country = "中国";
    place.administrativeArea = "北京市";
    place.locality = "北京市";
    place.subLocality = "东城区";
    place.thoroughfare = "东长安街";
    KVLocationSimulator::setPlacemark(place);

    const Answer answer = locate();
    ASSERT_EQ(answer.calls, 1);
    ASSERT_TRUE(answer.location);
    ASSERT_TRUE(answer.regeocode);
    EXPECT_FALSE(answer.error);
    EXPECT_EQ(answer.regeocode->province, "北京市");
    EXPECT_EQ(answer.regeocode->country, "中国");
    // Headers carry six decimals whatever the input, so 39.9087 becomes "39.908700".
    EXPECT_EQ(header("QV-Lat"), "39.908700");
    EXPECT_EQ(header("QV-Lng"), "116.397500");
    EXPECT_TRUE(Bugly::recordedReports().empty());

    const auto stored = QVLBSCacheManager::sharedManager()->readLocation();
    ASSERT_TRUE(stored);
    // Storage has to give back the coordinate itself and not the text of the header, hence the
    // comparison as doubles.
    EXPECT_DOUBLE_EQ(stored->coordinate().latitude, 39.9087);
    ASSERT_TRUE(QVLBSCacheManager::sharedManager()->readAMapLocationReGeocode());
    EXPECT_EQ(QVLBSCacheManager::sharedManager()->readAMapLocationReGeocode()->district, "东城区");
}

// The one outcome in which the completion gets both a location and an error: the fix is good, but
// looking up its place failed.
TEST_F(LocationServicesTest, AFixWithoutAPlaceIsReportedTwiceButStillStoredAndAnswered) {
    KVLocationSimulator::setFix(CLLocationCoordinate2D{22.5431, 114.0579});
    KVLocationSimulator::setPlacemark(std::nullopt);

    const Answer answer = locate();
    ASSERT_EQ(answer.calls, 1);
    ASSERT_TRUE(answer.location);
    EXPECT_FALSE(answer.regeocode);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->code, AMapLocationErrorReGeocodeFailed);
    const auto domains = reportDomains();
    ASSERT_EQ(domains.size(), 2u);
    // rfind with position 0 is a starts-with test, so the variable text after the prefix is left
    // open.
    EXPECT_EQ(domains[0].rfind("Request location failure, ", 0), 0u);
    EXPECT_EQ(domains[1].rfind("获取定位成功，但逆地址失败！", 0), 0u);
    EXPECT_EQ(Bugly::recordedReports()[1].code, AMapLocationErrorReGeocodeFailed);
    EXPECT_TRUE(QVLBSCacheManager::sharedManager()->readLocation());
    EXPECT_FALSE(QVLBSCacheManager::sharedManager()->readAMapLocationReGeocode());
}

// Only the leading digits are searched for: "22.54" is found in 22.5431 as well as in "22.543100",
// so the check does not depend on how a report would format the number.
TEST_F(LocationServicesTest, ReportsAndLogsNeverCarryTheMembersCoordinatesOrStreet) {
    KVLocationSimulator::setFix(CLLocationCoordinate2D{22.5431, 114.0579});
    CLPlacemark place;
    place.country = "中国";
    place.administrativeArea = "广东省";
    place.locality = "深圳市";
    place.thoroughfare = "深南大道";
    place.name = "市民中心";
    KVLocationSimulator::setPlacemark(place);
    ASSERT_EQ(locate().calls, 1);
    // A failure after it: the reports describe both the failed and the stored fix.
    KVLocationSimulator::setFix(std::nullopt);
    ASSERT_EQ(locate().calls, 1);
    // Without this the loop below would pass on an empty list. Reports are not cleared between the
    // two requests, so those of both are searched.
    ASSERT_FALSE(Bugly::recordedReports().empty());
    for (const auto& domain : reportDomains()) {
        EXPECT_EQ(domain.find("22.54"), std::string::npos) << domain;
        EXPECT_EQ(domain.find("114.05"), std::string::npos) << domain;
        EXPECT_EQ(domain.find("深南大道"), std::string::npos) << domain;
    }
}

// Uses its own completion instead of locate(), which would run the clock up to the answer and hide
// when it came.
TEST_F(LocationServicesTest, NoFixAnswersOnlyAfterTheFiveSecondTimeOut) {
    KVLocationSimulator::setFix(std::nullopt);
    Answer answer;
    services_->requestLocationWithCompletionBlock(
        [&answer](const CLLocationPtr& location, const AMapLocationReGeocodePtr&, const NSErrorPtr& error) {
            ++answer.calls;
            answer.location = location;
            answer.error = error;
        });
    // The two runs bracket the limit: nothing at 4.9 s, exactly one answer by 5.1 s. SetUp removed
    // the stored entry, so there is no older fix to answer with.
    RunLoop::main().runFor(4.9);
    EXPECT_EQ(answer.calls, 0);
    RunLoop::main().runFor(0.2);
    ASSERT_EQ(answer.calls, 1);
    EXPECT_FALSE(answer.location);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->code, AMapLocationErrorTimeOut);
}

// A failed fix answers the stored one when there is one, else nothing with
// the kit's error and zero headers.
TEST_F(LocationServicesTest, AFailedFixFallsBackToTheStoredFixOfThisMemberOnly) {
    // Fills the store of member 10001, with the simulator's default place because no placemark is
    // set.
    KVLocationSimulator::setFix(CLLocationCoordinate2D{30.2741, 120.1551});
    ASSERT_TRUE(locate().location);

    KVLocationSimulator::setAuthorizationStatus(kCLAuthorizationStatusDenied);
    Bugly::resetForTesting();
    Answer answer = locate();
    ASSERT_EQ(answer.calls, 1);
    ASSERT_TRUE(answer.location);
    // Falling back counts as success for the caller: the failure appears only in the reports, and
    // the error stays empty.
    EXPECT_FALSE(answer.error);
    EXPECT_DOUBLE_EQ(answer.location->coordinate().longitude, 120.1551);
    ASSERT_TRUE(answer.regeocode);
    EXPECT_EQ(answer.regeocode->province, "上海市");  // the simulator's default place
    EXPECT_EQ(header("QV-Lat"), "30.274100");
    // Compares shared pointers, so the service must keep the very object it handed to the
    // completion, not an equal copy.
    EXPECT_EQ(services_->lastLocation(), answer.location);
    EXPECT_EQ(reportDomains().size(), 2u);  // the kit's failure, then the failed fix

    // Another member has no stored fix.
    QVStorageConfig::sharedInstance()->setPrefixKey(std::string("10002"));
    Bugly::resetForTesting();
    // The first member's fix was lastLocation a moment ago. An empty answer here shows that it is
    // not passed on to the next member.
    answer = locate();
    ASSERT_EQ(answer.calls, 1);
    EXPECT_FALSE(answer.location);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->code, AMapLocationErrorLocateFailed);
    EXPECT_EQ(header("QV-Lat"), "0.000000");
    EXPECT_EQ(header("QV-Lng"), "0.000000");
    const auto domains = reportDomains();
    // One report more than in the fallback case above; the additional one, at index 2, says that
    // no stored fix existed either.
    ASSERT_EQ(domains.size(), 3u);
    EXPECT_EQ(domains[2].rfind("获取定位失败，并且无定位缓存！", 0), 0u);
}

TEST_F(LocationServicesTest, AnUndecidedMemberIsAskedForPermissionAtAllTimesAndMayRefuse) {
    KVLocationSimulator::setAuthorizationStatus(kCLAuthorizationStatusNotDetermined);
    KVLocationSimulator::setAuthorizationAnswer(kCLAuthorizationStatusDenied);
    // The count is compared with its value before the request, so the test does not rely on where
    // the simulator starts counting.
    const int asked = KVLocationSimulator::authorizationRequests();
    const Answer refused = locate();
    EXPECT_EQ(KVLocationSimulator::authorizationRequests(), asked + 1);
    ASSERT_EQ(refused.calls, 1);
    EXPECT_FALSE(refused.location);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, AMapLocationErrorLocateFailed);

    // Back to undecided, so that the second request meets the question again and this time gets
    // the granting answer.
    KVLocationSimulator::setAuthorizationStatus(kCLAuthorizationStatusNotDetermined);
    KVLocationSimulator::setAuthorizationAnswer(kCLAuthorizationStatusAuthorizedAlways);
    const Answer granted = locate();
    ASSERT_TRUE(granted.location);
    // 3 is the value for permission at all times; the complete mapping is in
    // AuthorizationStatusFollowsThePlatform.
    EXPECT_EQ(QVLBSServices::locationAuthorizationStatus(), 3);
}

TEST_F(LocationServicesTest, ARequestWithoutCompletionStillUpdatesEverything) {
    KVLocationSimulator::setFix(CLLocationCoordinate2D{23.1291, 113.2644});
    services_->requestLocationWithCompletionBlock(nullptr);
    // With no completion there is nothing to wait for, so the clock simply runs for a fixed two
    // seconds.
    RunLoop::main().runFor(2);
    EXPECT_EQ(header("QV-Lat"), "23.129100");
    EXPECT_TRUE(QVLBSCacheManager::sharedManager()->readLocation());
}

// The first case pairs disabled services with full permission and still expects -1, so the service
// switch outranks the permission. The last one casts 7, a value outside the named ones, and
// expects the same 0 as an undecided member.
TEST_F(LocationServicesTest, AuthorizationStatusFollowsThePlatform) {
    struct Case {
        bool enabled;
        CLAuthorizationStatus status;
        long expected;
    } cases[] = {
        {false, kCLAuthorizationStatusAuthorizedAlways, -1}, {true, kCLAuthorizationStatusNotDetermined, 0},
        {true, kCLAuthorizationStatusRestricted, 1},         {true, kCLAuthorizationStatusDenied, 2},
        {true, kCLAuthorizationStatusAuthorizedAlways, 3},   {true, kCLAuthorizationStatusAuthorizedWhenInUse, 4},
        {true, CLAuthorizationStatus(7), 0},
    };
    for (const auto& c : cases) {
        KVLocationSimulator::setServicesEnabled(c.enabled);
        KVLocationSimulator::setAuthorizationStatus(c.status);
        EXPECT_EQ(QVLBSServices::locationAuthorizationStatus(), c.expected) << c.status;
    }
}

TEST_F(LocationServicesTest, StoredEntriesThatAreNotTwoNumbersReadAsNoLocation) {
    // In order: one number, three numbers, numbers written as strings, a single string, an array
    // without the enclosing object, an empty array, and an entry with no location at all.
    const char* entries[] = {
        R"({"location": [31.2]})",          R"({"location": [31.2, 121.4, 3]})", R"({"location": ["31.2", "121.4"]})",
        R"({"location": "31.2,121.4"})",    R"([31.2, 121.4])",                 R"({"location": []})",
        R"({"regeocode": "{\"city\":1}"})",
    };
    for (const char* text : entries) {
        QVUserStorage::setObjectForKey(nlohmann::json::parse(text), std::string(kQVLBSLocationAndReGeocode));
        EXPECT_FALSE(QVLBSCacheManager::sharedManager()->readLocation()) << text;
    }
    // The two halves are read independently: broken regeocode text does not spoil the location
    // beside it. The integer 121 also shows that a coordinate need not be written with a decimal
    // point.
    QVUserStorage::setObjectForKey(nlohmann::json::parse(R"({"location": [31.2, 121], "regeocode": "not json"})"),
                                   std::string(kQVLBSLocationAndReGeocode));
    EXPECT_TRUE(QVLBSCacheManager::sharedManager()->readLocation());
    EXPECT_FALSE(QVLBSCacheManager::sharedManager()->readAMapLocationReGeocode());
}

TEST_F(LocationServicesTest, DistancesAreMetresOnTheEarthAndZeroWithoutAPoint) {
    auto shanghai = std::make_shared<CLLocation>(31.2304, 121.4737);
    auto beijing = std::make_shared<CLLocation>(39.9042, 116.4074);
    const double metres = QVLBSServices::distanceBetweenTwoLocationLocationTo(shanghai, beijing);
    // Rough check: 8.67 degrees of latitude are about 965 km and 5.07 degrees of longitude at this
    // height about 458 km, which together give about 1,067 km. The 5 km margin leaves room for
    // different earth models.
    EXPECT_NEAR(metres, 1067000, 5000);
    EXPECT_EQ(QVLBSServices::distanceBetweenTwoLocationLocationTo(shanghai, nullptr), 0);
    EXPECT_EQ(QVLBSServices::distanceBetweenTwoLocationLocationTo(nullptr, beijing), 0);

    // Cleared explicitly because the service is shared and an earlier test may have left a
    // location in it.
    services_->setLastLocation(nullptr);
    EXPECT_EQ(services_->distanceBetweenCurrentLocationAndSpecificLocation(beijing), 0);
    services_->setLastLocation(shanghai);
    EXPECT_NEAR(services_->distanceBetweenCurrentLocationAndSpecificLocation(beijing), metres, 0.001);
}

TEST_F(LocationServicesTest, TheLaunchModuleGivesTheKitTheKeyOfThisBuild) {
    const nlohmann::json config = {{"qaAmapAPIKey", "qa"},     {"devAmapAPIKey", "dev"}, {"onlineAmapAPIKey", "online"},
                                   {"erpAmapAPIKey", "erp"},   {"dezoAmapAPIKey", "dezo"}};
    // The online id is a prefix of the dev and erp ids, so a plain prefix match would pick the
    // wrong key. A missing id falls back to the online key.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"com.korvane.mall.dev", "dev"}, {"com.ovks.brisval", "qa"},     {"com.korvane.mall.erp", "erp"},
        {"com.dezo.pelk", "dezo"},       {"com.korvane.mall", "online"}, {std::nullopt, "online"},
    };
    for (const auto& [bundleId, key] : cases) {
        JQEnvironment::instance()->setAppBundleId(bundleId);
        // Each case gets a new module, but the kit and the service are shared, so every launch has
        // to replace the key left by the case before.
        auto module = std::make_shared<JQLifecycleLBS>();
        module->initWithConfig(config);
        EXPECT_TRUE(module->applicationDidFinishLaunchingWithOptions(nullptr, {}));
        EXPECT_EQ(AMapServices::sharedServices()->apiKey(), key) << bundleId.value_or("(none)");
        EXPECT_EQ(QVLBSServices::sharedServices()->amapApiKey(), key);
    }
    // The environment is shared as well, so the last id must not leak into later tests.
    JQEnvironment::instance()->setAppBundleId(std::nullopt);
}

}  // namespace
