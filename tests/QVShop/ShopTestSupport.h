// Shared set-up of the shop tests: one container, bundle (with a small shops
// file and the server's certificate) and local server with the shop
// endpoints for the program; a fixture that starts each test on the manual
// clock with an empty navigation stack in a key window, the member located
// in central Shanghai, and a stand-in reserve screen that records what it
// was opened with.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CoreLocation/KVLocationSimulator.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/NSBundle.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "JQRouter/JQLifecycleRouterScheme.h"
#include "JQRouter/JQRouter.h"
#include "Kits/Bugly/Bugly.h"
#include "LWRouter/LWControllerRouter.h"
#include "LWRouter/LWNavigationController.h"
#include "LocalServer/KVBrandShopServer.h"
#include "Net/NSURLCache.h"
#include "QVLBS/QVLBSServices.h"
#include "QVShop/QVShopCacheManager.h"
#include "QVShop/QVShopStatistics.h"
#include "QVShop/QVShopsDB.h"
#include "QVStorage/KVCache.h"
#include "QVStorage/QVStorageConfig.h"
#include "QVUser/QVUserManager.h"
#include "QVWebResource/QVWebResourceManager.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIWindow.h"
#include "support/AppServerEnvironment.h"
#include "support/MemberSession.h"
#include "support/RoutedWindow.h"
#include "support/TestSupport.h"

// The reserve screen as this program knows it: it keeps its parameters.
class ShopTestReservePage : public UIViewController, public LWRouteTargetProtocol, public LWContainerViewControllerProtocol {
    OBJC_CLASS(ShopTestReservePage, UIViewController)
public:
    static std::shared_ptr<LWControllerRouterConfig> configureRouter() {
        return LWControllerRouterConfig::initWithUrlPath("zuderezado://reserve");
    }
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override {
        if (const auto* p = std::any_cast<nlohmann::json>(&param->params)) query = *p;
    }
    nlohmann::json query;
};

namespace shoptest {

// Member's fix: central Shanghai. Shops 101-104 in 上海市 (104 without
// coordinates), 201-202 in 杭州市 and 301 in 宁波市 (浙江省), "999" not a
// record at all.
inline const char* kShopsFile = R"({
 "101": {"shopId": "101", "name": "外滩店", "tenantName": "澜岫生活", "address": "中山东一路1号", "fullAddress": "上海市黄浦区中山东一路1号",
         "province": 310000, "provinceName": "上海市", "city": 310100, "cityName": "上海市", "district": 310101, "districtName": "黄浦区",
         "lat": 31.2404, "lng": 121.4737, "openStartTime": "10:00", "openEndTime": "22:00", "tags": ["旗舰店"]},
 "102": {"shopId": "102", "name": "陆家嘴店", "tenantName": "澜岫臻选", "address": "世纪大道8号", "fullAddress": "上海市浦东新区世纪大道8号",
         "province": "310000", "provinceName": "上海市", "city": "310100", "cityName": "上海市", "district": 310115, "districtName": "浦东新区",
         "lat": "31.2304", "lng": "121.5237"},
 "103": {"shopId": "103", "name": "五角场店", "address": "淞沪路77号", "fullAddress": "上海市杨浦区淞沪路77号",
         "province": 310000, "provinceName": "上海市", "city": 310100, "cityName": "上海市", "district": 310110, "districtName": "杨浦区",
         "lat": 31.3004, "lng": 121.4737, "tags": "x"},
 "104": {"shopId": "104", "name": "无坐标店", "provinceName": "上海市", "city": 310100, "cityName": "上海市", "province": 310000},
 "201": {"shopId": "201", "name": "湖滨店", "fullAddress": "浙江省杭州市上城区湖滨路1号", "province": 330000, "provinceName": "浙江省",
         "city": 330100, "cityName": "杭州市", "district": 330102, "districtName": "上城区", "lat": 30.2590, "lng": 120.1640},
 "202": {"shopId": "202", "name": "西溪店", "fullAddress": "浙江省杭州市西湖区文二西路1号", "province": 330000, "provinceName": "浙江省",
         "city": 330100, "cityName": "杭州市", "district": 330106, "districtName": "西湖区", "lat": 30.2741, "lng": 120.0551},
 "301": {"shopId": "301", "name": "天一店", "fullAddress": "浙江省宁波市海曙区中山西路1号", "province": 330000, "provinceName": "浙江省",
         "city": 330200, "cityName": "宁波市", "district": 330203, "districtName": "海曙区", "lat": 29.8683, "lng": 121.5440},
 "999": "oops"
})";

class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }
    // The shops file the app ships: the offline-resource store's built-in copy.
    std::filesystem::path storeBundle() const { return root() / "korvane-mall.bundle" / "QVWebResource.bundle"; }
    std::string shopsFile() const { return (storeBundle() / "qvshops.json").string(); }
    // What a launch does before any screen: the offline-resource store
    // records the built-in version of each file it does not know yet (in a
    // fresh container, all of them).
    static void launchResourceStore() { std::make_shared<QVWebResourceManager>(); }
    void installShopRoutes() {
        KVBrandShopOptions options;
        options.shopsFile = shopsFile();
        KVBrandShop::install(server(), options);
    }

private:
    Environment() : AppServerEnvironment("kv-shop") {
        kvtest::writeFile(storeBundle() / "qvshops.json", std::string(kShopsFile));
    }
};

inline Environment& env() { return Environment::shared(); }

class ShopScreenTest : public ::testing::Test, protected kvtest::RoutedWindow {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        env().server().reset();
        env().installShopRoutes();
        env().wipeContainer();
        Environment::launchResourceStore();
        KVCache::resetSharedCacheForTesting();
        // CDN pages are cacheable: each test starts without the last one's.
        NSURLCache::sharedURLCache()->removeAllCachedResponses();
        QVStorageConfig::sharedInstance()->setPrefixKey(std::string("10001"));
        QVShopsDB::resetSharedDBForTesting();
        Bugly::resetForTesting();
        ::unsetenv("KV_LOCATION");
        KVLocationSimulator::reset();
        KVLocationSimulator::setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
        QVLBSServices::sharedServices()->setLastLocation(nullptr);
        JQLifecycleManager::instance()->registerModuleClass(JQLifecycleRouterScheme::class_(), "RouterScheme",
                                                            {{"scheme", "zuderezado"}, {"web_target", "webview"}});
        openWindow();
        driver.runUntilIdle();
    }
    void TearDown() override {
        closeRoutedWindow();
        KVTestDriver::resetUIState();
        driver.settle(30);
        KVLocationSimulator::reset();
        KVCache::resetSharedCacheForTesting();
    }

    bool runUntil(const std::function<bool()>& done, double seconds = 30) {
        return kvtest::runClockUntil(done, seconds, 0.25);
    }

    std::vector<KVServerRequest> requestsUnder(KVServerHost host, const std::string& prefix) const {
        std::vector<KVServerRequest> found;
        for (const auto& r : env().server().requests()) {
            if (r.host == host && r.path.rfind(prefix, 0) == 0) found.push_back(r);
        }
        return found;
    }

    KVTestDriver driver;
};

// The shop screens' statistics events while it lives, as "name" or
// "name shopid" texts, in order.
struct RecordedShopEvents {
    std::vector<std::string> events;
    RecordedShopEvents() {
        QVShopStatistics::setRecorder([this](const std::string& event, const nlohmann::json& parameters) {
            events.push_back(parameters.contains("shopid") ? event + " " + parameters["shopid"].get<std::string>()
                                                           : event);
        });
    }
    ~RecordedShopEvents() { QVShopStatistics::setRecorder(nullptr); }
    long count(const std::string& event) const { return std::count(events.begin(), events.end(), event); }
};

}  // namespace shoptest
