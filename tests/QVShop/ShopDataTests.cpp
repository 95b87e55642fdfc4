/*
 * Tests of the shop data layer without any screen: reading server answers and shop records,
 * merging the two, caching, building request paths and rounding times. The fixture gives each test
 * a wiped container, a fixed clock and freshly reset shared objects. A merge test parses a server
 * answer into a list model, and synchShopsData() then fills each shop from the record QVShopsDB
 * holds under its id. The database keeps its loaded map until it is reset, so a test that changes
 * the bundle or installs a file must reset it before the change shows.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Dispatch/KVClock.h"
#include "Foundation/NSUserDefaults.h"
#include "QVShop/QVProvinceQueryRequest.h"
#include "QVShop/QVSelectShopReservationCountQueryRequest.h"
#include "QVShop/QVShopListModel.h"
#include "QVShop/QVShopQueryRequest.h"
#include "QVShop/QVShopRequestUtil.h"
#include "ShopTestSupport.h"
#include "support/RecordingLogger.h"

namespace {

using shoptest::env;

class ShopDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters here: the container is wiped before the resource store records its
        // built-in versions, and the bundle path is set before the database is reset, so the next
        // load reads this bundle.
        RunLoop::main().adoptCurrentThreadAsMain();
        // Time stands still at this second unless a test moves it. The cache test depends on the
        // value, since its validTime limits are the same instant in milliseconds.
        KVClock::useManualClock(1700000000.0);
        env().wipeContainer();
        NSUserDefaults::resetStandardUserDefaults();
        shoptest::Environment::launchResourceStore();
        KVCache::resetSharedCacheForTesting();
        QVStorageConfig::sharedInstance()->setPrefixKey(std::string("10001"));
        // Set again for each test because the missing-file test points the bundle path at a
        // temporary directory.
        NSBundle::setMainBundlePath((env().root() / "korvane-mall.bundle").string());
        QVShopsDB::resetSharedDBForTesting();
        // With no last location, distances stay 0 until a test supplies a fix.
        QVLBSServices::sharedServices()->setLastLocation(nullptr);
        Bugly::resetForTesting();
    }
    void TearDown() override {
        QVShopsDB::resetSharedDBForTesting();
        KVCache::resetSharedCacheForTesting();
        KVClock::useRealClock();
    }
};

// Each member may arrive as its own type or as text: "310100" reads as 310100, "31.5" as 31.5 and
// "YES" as true. An object, an array, null or text that is no number gives 0, and tags that are
// not an array give an empty list.
TEST_F(ShopDataTest, RecordMembersOfEitherTypeReadTheSameAndOthersFallBack) {
    struct Case {
        const char* record;
        int64_t city;
        double lat;
        size_t tags;
        bool layaway;
    } cases[] = {
        {R"({"city": 310100, "lat": 31.5, "tags": ["a", "b"], "layaway": true})", 310100, 31.5, 2, true},
        {R"({"city": "310100", "lat": "31.5", "tags": [], "layaway": "YES"})", 310100, 31.5, 0, true},
        {R"({"city": {"code": 1}, "lat": [1], "tags": "x", "layaway": "no"})", 0, 0, 0, false},
        {R"({"city": "abc", "lat": null, "layaway": 0})", 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        QVShopInfoModel shop;
        shop.shopTel = "kept";
        shop.localFeedData(nlohmann::json::parse(c.record));
        EXPECT_EQ(shop.city, c.city) << c.record;
        EXPECT_EQ(shop.lat, c.lat) << c.record;
        EXPECT_EQ(shop.tags.size(), c.tags) << c.record;
        EXPECT_EQ(shop.layaway, c.layaway) << c.record;
        EXPECT_EQ(shop.shopId, "") << "the record replaces the list's id";
        EXPECT_EQ(shop.shopTel, "kept") << "server fields are left alone";
    }
    QVShopInfoModel untouched;
    untouched.name = "n";
    // A record that is not an object is ignored as a whole, so the name set before stays.
    untouched.localFeedData(nlohmann::json::array({1}));
    EXPECT_EQ(untouched.name, "n");
}

TEST_F(ShopDataTest, TheDatabaseFindsRecordsByExactIdOnly) {
    auto db = QVShopsDB::sharedDB();
    ASSERT_TRUE(db->shopsDataMap());
    ASSERT_TRUE(db->shopDataWithId("101"));
    EXPECT_EQ((*db->shopDataWithId("101"))["name"], "外滩店");
    EXPECT_FALSE(db->shopDataWithId(""));
    // "10" is only the beginning of "101", which shows that ids are not matched by prefix.
    EXPECT_FALSE(db->shopDataWithId("10"));
    // In the shops file "999" holds plain text rather than an object, so it counts as not found,
    // and no report is made for it.
    EXPECT_FALSE(db->shopDataWithId("999")) << "a member that is not a record";
    EXPECT_TRUE(Bugly::recordedReports().empty());
}

TEST_F(ShopDataTest, AMissingOrBrokenShopsFileIsReportedAndEmptiesEveryList) {
    kvtest::TempDir bundle("kv-shop-nofile");
    NSBundle::setMainBundlePath(bundle.str());
    QVShopsDB::resetSharedDBForTesting();
    EXPECT_FALSE(QVShopsDB::sharedDB()->shopsDataMap());
    ASSERT_EQ(Bugly::recordedReports().size(), 1u);
    EXPECT_EQ(Bugly::recordedReports()[0].domain, "com.qv.shop");
    EXPECT_EQ(Bugly::recordedReports()[0].code, -1);
    EXPECT_EQ(std::any_cast<std::string>(Bugly::recordedReports()[0].userInfo.at("filePath")), "invalid path");

    // The file now exists but breaks off after an opening brace, so this time it is the parsing
    // that fails. The reports are not cleared in between, which is why the count below is 2.
    kvtest::writeFile(bundle.path() / "QVWebResource.bundle" / "qvshops.json", std::string("{\"101\": {"));
    QVShopsDB::resetSharedDBForTesting();
    EXPECT_FALSE(QVShopsDB::sharedDB()->shopsDataMap());
    EXPECT_EQ(Bugly::recordedReports().size(), 2u);

    auto list = QVShopListModel::modelWithJSON(nlohmann::json::parse(R"({"shops": [{"shopId": "101"}]})"));
    // With no map loaded no id can be matched, so the merge drops even shop 101.
    list->synchShopsData();
    EXPECT_TRUE(list->shops.empty());
}

TEST_F(ShopDataTest, AShopsFileTheStoreInstalledIsReadFromTheNextLaunch) {
    auto logger = std::make_shared<kvtest::RecordingLogger>();
    KVLog::add(logger);
    ASSERT_TRUE(QVShopsDB::sharedDB()->shopDataWithId("101")) << "the built-in copy";

    // What an update from the CDN leaves: the new file where the store keeps
    // it, and its version recorded.
    const std::string installed = QVWebResourceManager::localWebResourcePath() + "/qvshops.json";
    kvtest::writeFile(installed, std::string(R"({"501": {"shopId": "501", "name": "新装店"}})"));
    QVWebResourceManager::sharedManager()->updateVerion(3, "qvshops");
    EXPECT_TRUE(QVShopsDB::sharedDB()->shopDataWithId("101")) << "the loaded map stays until the next launch";

    // Stands in for the next launch: the reset drops the loaded map, and sharedDB() then has to
    // choose and read a file again.
    QVShopsDB::resetSharedDBForTesting();
    auto db = QVShopsDB::sharedDB();
    ASSERT_TRUE(db->shopDataWithId("501"));
    EXPECT_EQ((*db->shopDataWithId("501"))["name"], "新装店");
    // The installed file replaces the built-in one rather than adding to it, so 101 is gone.
    EXPECT_FALSE(db->shopDataWithId("101"));
    // Flushed before the records are read, so that the message about the load has reached the
    // logger.
    KVLog::flushAll();
    bool loggedPath = false;
    for (const auto& r : logger->records())
        loggedPath = loggedPath || r.message.find("Load shops data at: " + installed) != std::string::npos;
    EXPECT_TRUE(loggedPath);
    KVLog::remove(logger);
    EXPECT_TRUE(Bugly::recordedReports().empty());
}

TEST_F(ShopDataTest, MergingKeepsServerOrderDropsUnknownShopsAndMeasuresFromTheLastFix) {
    // The answer mixes types on purpose: a rank as text, a numeric id and phone number, an id the
    // shops file lacks, and an element that is no object. Only 103 and 101 survive, in that order.
    const auto answer = nlohmann::json::parse(
        R"({"isRanked": 1, "shops": [{"shopId": "103", "rankValue": "7", "hasInventory": 1},
                                      {"shopId": "555"}, {"shopId": 101, "shopTel": 4001}, "junk"]})");
    auto list = QVShopListModel::modelWithJSON(answer);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isRanked);
    list->synchShopsData();
    ASSERT_EQ(list->shops.size(), 2u);
    EXPECT_EQ(list->shops[0]->shopId, "103");
    EXPECT_EQ(list->shops[0]->rankValue, 7);
    EXPECT_EQ(list->shops[1]->shopId, "101");
    EXPECT_EQ(list->shops[1]->shopTel, "4001");
    EXPECT_EQ(list->shops[1]->distance, 0) << "no fix yet";

    QVLBSServices::sharedServices()->setLastLocation(std::make_shared<CLLocation>(31.2304, 121.4737));
    // Parsed afresh so that the merge runs with the fix in place. Shop 101 lies 0.01 degrees of
    // latitude north of it on the same meridian, which is about 1112 metres.
    auto located = QVShopListModel::modelWithJSON(answer);
    located->synchShopsData();
    EXPECT_NEAR(located->shops[1]->distance, 1112, 5);
    const auto& groups = located->shopsGroupedByCityMap();
    ASSERT_EQ(groups.count(310100), 1u);
    // Shop 103 comes first in the answer but lies 0.07 degrees away, so 101 at the front shows
    // that the group is sorted by distance.
    EXPECT_EQ(groups.at(310100).shops.front()->shopId, "101") << "nearest first";
}

TEST_F(ShopDataTest, RandomRanksStayWithinTheirRange) {
    QVShopInfoModel shop;
    for (int i = 0; i < 2000; ++i) {
        shop.generateRandomRankValue();
        ASSERT_GE(shop.rankValue, 0);
        ASSERT_LE(shop.rankValue, 999999);
    }
}

TEST_F(ShopDataTest, PathsCarryTheClassWideValuesAsEncodedSegments) {
    // The values belong to the class, not to one request, so the defaults 0, province and itemId
    // can be seen only before a setter has run in this process.
    EXPECT_EQ(*QVShopQueryV3Request().classRequestPath(), "xhr/front/mall/shop/list/slim/v3/0/province/itemId");
    QVShopQueryV3Request::setSessionId(12);
    QVShopQueryV3Request::setProvinceName("上海市");
    // Slashes, the question mark, the equals sign and even the dots are escaped, so the whole item
    // id remains a single path segment.
    QVShopQueryV3Request::setItemId("../../xhr/front/user/info?x=1");
    EXPECT_EQ(*QVShopQueryV3Request().classRequestPath(),
              "xhr/front/mall/shop/list/slim/v3/12/%E4%B8%8A%E6%B5%B7%E5%B8%82/"
              "%2E%2E%2F%2E%2E%2Fxhr%2Ffront%2Fuser%2Finfo%3Fx%3D1");
    const std::string cdn = *QVCDNShopQueryV3Request().classRequestPath();
    // Searching backwards from position 0 can match only at the start, so this checks that the CDN
    // path is the V3 path with more segments after it.
    EXPECT_EQ(cdn.rfind(*QVShopQueryV3Request().classRequestPath() + "/", 0), 0u) << cdn;
    QVShopQueryRequest::setProvinceName("..");
    EXPECT_EQ(*QVShopQueryRequest().classRequestPath(), "xhr/front/mall/shop/list/slim/%2E%2E");
}

TEST_F(ShopDataTest, TimeBucketsFollowTheLocalDayAndTheMinute) {
    ::setenv("TZ", "Asia/Shanghai", 1);
    ::tzset();
    KVClock::setWall(1700063940.0);  // 23:59:00 local on one day
    const double day1 = QVShopRequestUtil::getTimeInterval();
    KVClock::advance(30);
    EXPECT_EQ(QVShopRequestUtil::getTimeInterval(), day1);
    KVClock::advance(60);  // 00:00:30 the next day
    // Buckets are in milliseconds, so the next local day is 86400000 further on.
    EXPECT_EQ(QVShopRequestUtil::getTimeInterval(), day1 + 86400000.0);

    // The clock is now at 00:00:30. Twenty seconds more is still the same minute, and another
    // forty reach 00:01:30, one bucket of 60000 ms later.
    const double minute = QVSelectShopReservationCountQueryRequest::getTimeInterval();
    KVClock::advance(20);
    EXPECT_EQ(QVSelectShopReservationCountQueryRequest::getTimeInterval(), minute);
    KVClock::advance(40);
    EXPECT_EQ(QVSelectShopReservationCountQueryRequest::getTimeInterval(), minute + 60000.0);
    ::unsetenv("TZ");
    ::tzset();
}

TEST_F(ShopDataTest, CachedRecordsExpireAtTheirValidTimeAndProvincesIgnoreNil) {
    auto cache = QVShopCacheManager::sharedManager();
    const int64_t now = 1700000000000;
    cache->saveDataForKey(nlohmann::json{{"validTime", now + 1}}, std::string("a"));
    // A validTime equal to the present moment already counts as expired; the record must lie at
    // least 1 ms ahead to be returned.
    cache->saveDataForKey(nlohmann::json{{"validTime", now}}, std::string("b"));
    EXPECT_TRUE(cache->validDataForKey("a"));
    EXPECT_FALSE(cache->validDataForKey("b"));
    EXPECT_FALSE(cache->currentCache().contains("b")) << "an expired record is removed";

    cache->saveCurrentProvince(std::string("浙江省"));
    cache->saveCurrentProvince(std::nullopt);
    EXPECT_EQ(cache->currentProvince(), "浙江省");
    // The prefix key separates members: the province saved under 10001 cannot be seen under 10002.
    QVStorageConfig::sharedInstance()->setPrefixKey(std::string("10002"));
    EXPECT_FALSE(cache->currentProvince()) << "another member's entry";
}

}  // namespace
