// The app's statistics end to end: the tab bar's pages and taps, shown and
// tapped as a member would, reach the local tracking host in order inside
// the app's envelope; uploads wait for the privacy agreement; page events and
// the tracking resource are read defensively.
#include <thread>

#include <gtest/gtest.h>

#include "Foundation/NSArray.h"
#include "Kits/Bugly/Bugly.h"
#include "OVZuzadavu/OVZuzadavu.h"
#include "QVServices/QVOVZuzadavuManager.h"

#include "Foundation/NSNotificationCenter.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "JQRouter/JQLifecycleRouterScheme.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Base/JQBaseController.h"
#include "LocalServer/KVBrandTrackServer.h"
#include "OVStatistics/Event/OVSConnectionManager.h"
#include "OVStatistics/OVSConfig.h"
#include "OVStatistics/OVStatistics.h"
#include "QVCommon/JQPrivacyCheck.h"
#include "QVCart/QVCartStatistics.h"
#include "QVInvoice/QVInvoiceStatistics.h"
#include "QVHome/Cells/QVHomeStatistics.h"
#include "LWRouter/LWContainerViewController.h"
#include "LocalServer/KVBrandCartServer.h"
#include "LocalServer/KVBrandMallServer.h"
#include "QVMall/Classes/Mall/QVMallController.h"
#include "QVMall/Classes/QVMallStatistics.h"
#include "QVOrderConfirm/QVOrderConfirmSupport.h"
#include "QVStatistics/JQLifecycleStatistics.h"
#include "QVStatistics/QVStatisticsConfig.h"
#include "QVStatistics/QVStatisticsWiring.h"
#include "QVAddressManager/QVAddressStatistics.h"
#include "QVShop/QVShopStatistics.h"
#include "QVStatistics/QVTrackingDB.h"
#include "QVTabBar/QVTabBarController.h"
#include "QVTabBar/QVTabbarItem.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/KVTestDriver.h"
#include "support/AppServerEnvironment.h"

// The tab roots the tab bar makes by class name are the real ones here: the
// statistics wiring links the home, mall and mine tabs.

namespace {

class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment* environment = new Environment();
        return *environment;
    }

private:
    Environment() : AppServerEnvironment("kv-qvstatistics") {
        KVBrandTrack::install(server());
        KVBrandMall::install(server());
        KVBrandCart::install(server());
    }
};

class AppStatistics : public ::testing::Test {
protected:
    void SetUp() override {
        auto& env = Environment::shared();
        KVTestDriver::prepareEnvironment();
        auto user = QVUserManager::currentUser();
        user->setUserId("8812");
        user->setToken("tok-8812");
        user->setMobile("13812345678");
        JQLifecycleManager::instance()->registerModuleClass(JQLifecycleRouterScheme::class_(), "RouterScheme",
                                                            {{"scheme", "zuderezado"}, {"web_target", "webview"}});
        static std::shared_ptr<JQLifecycleStatistics> module = [] {
            auto made = std::make_shared<JQLifecycleStatistics>();
            made->applicationDidFinishLaunchingWithOptions(nullptr, {});
            return made;
        }();
        OVStatistics::sharedInstance()->flush();
        tab = QVTabBarController::create();
        nav = std::make_shared<LWNavigationController>(tab);
        nav->setNavigationBarHidden(true, false);
        JQRouter::instance()->setRootNavigationController(nav);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        driver.settle();
        env.server().clearRequests();
    }
    void TearDown() override {
        JQRouter::instance()->setRootNavigationController(nullptr);
        KVTestDriver::resetUIState();
        driver.settle(30);
    }

    void tapTab(size_t i) {
        driver.tap(tab->segmentsTabbar()->segmentCells().at(i));
        driver.settle();
    }
    // Sends what is queued and waits until the host holds `count` events.
    bool uploadUntil(size_t count) {
        return KVTestDriver::runUntil(
            [&] {
                KVClock::advance(5);  // lets a retry that waits out a refusal come due
                OVSConnectionManager::sharedInstance().sendEvents();
                OVStatistics::sharedInstance()->flush();
                return KVBrandTrack::events(Environment::shared().server()).size() >= count;
            },
            60);
    }

    // The mall tab's screen, once its pool pages are built.
    std::shared_ptr<QVMallController> mallWithPages() {
        std::shared_ptr<QVMallController> mall;
        KVTestDriver::runUntil(
            [&] {
                auto container = std::dynamic_pointer_cast<LWContainerViewController>(tab->selectedViewController());
                auto navigation = container ? container->rootNavigationController() : nullptr;
                mall = navigation && !navigation->viewControllers().empty()
                           ? std::dynamic_pointer_cast<QVMallController>(navigation->viewControllers().front())
                           : nullptr;
                return mall && mall->pageControllerView() && mall->pageControllerView()->pageControllerView(0);
            },
            30);
        driver.settle();
        return mall && mall->pageControllerView() && mall->pageControllerView()->pageControllerView(0) ? mall : nullptr;
    }
    // The events the host holds under a name.
    static std::vector<nlohmann::json> named(const std::string& name) {
        std::vector<nlohmann::json> found;
        for (const auto& event : KVBrandTrack::events(Environment::shared().server()))
            if (event.value("event_name", "") == name) found.push_back(event);
        return found;
    }

    std::shared_ptr<QVTabBarController> tab;
    std::shared_ptr<LWNavigationController> nav;
    std::shared_ptr<UIWindow> window;
    KVTestDriver driver;
};

}  // namespace

TEST_F(AppStatistics, PagesAndTapsReachTheTrackingHostInOrderOnceThePrivacyAgreementIsStored) {
    auto& server = Environment::shared().server();
    // The mall tab records no page view of its own (its pages do, once
    // loaded), so the road goes to the member's tab and back home.
    tapTab(4);
    tapTab(0);
    // Suspended until the agreement: every batch is refused and kept.
    ASSERT_TRUE(QVStatisticsConfig::instance()->isSuspending());
    OVSConnectionManager::sharedInstance().sendEvents();
    OVStatistics::sharedInstance()->flush();
    // The send has run on the statistics queue; a request it started is in
    // flight now, and answered once the loop is idle.
    driver.runUntilIdle();
    EXPECT_TRUE(KVBrandTrack::events(server).empty());
    EXPECT_EQ(KVBrandTrack::attempts(server), 0);

    NSNotificationCenter::defaultCenter()->postNotificationName(kPrivacyCloudyAgreementAlertDidAgreed, nullptr);
    driver.runUntilIdle();
    ASSERT_TRUE(uploadUntil(5));
    std::vector<std::string> names;
    std::vector<nlohmann::json> events;
    for (const auto& event : KVBrandTrack::events(server)) {
        if (event.value("event_name", "") == "special_newdevice") continue;  // a new device's one-time event
        // The member's tab records its rows' exposures as they show.
        if (event.value("event_name", "").starts_with("show_mine_")) continue;
        names.push_back(event.value("event_name", ""));
        events.push_back(event);
    }
    // The tab bar records a tap once the tab has switched.
    const std::vector<std::string> expected = {"view_homepage", "view_mine", "click_homepage_tab", "view_homepage",
                                               "click_homepage_tab"};
    ASSERT_GE(names.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - 5, names.end()), expected);
    const auto& mine = events[events.size() - 4];
    EXPECT_EQ(mine["locpage"], "zuderezado://mine");
    EXPECT_EQ(mine["frompage"], "zuderezado://homepage");
    EXPECT_EQ(events[events.size() - 3].value("parameters", nlohmann::json::object()).value("name", ""), "我的");
    EXPECT_EQ(events[events.size() - 3]["locpage"], "zuderezado://mine");

    const auto batch = KVBrandTrack::batches(server).back();
    EXPECT_EQ(batch["account"], "13812345678");  // refreshed to the mobile number
    EXPECT_EQ(batch["uid"], "8812");
    EXPECT_EQ(batch["OS_V"].get<std::string>().rfind("iOS ", 0), 0u);
    EXPECT_FALSE(batch.contains("app_v"));  // the version goes with each event
    EXPECT_EQ(events.back()["app_v"], "QV 3.2.1/");
    EXPECT_EQ(batch["frequency"], "30");
    EXPECT_FALSE(batch["uuid"].get<std::string>().empty());
    for (const auto& request : server.requests(KVServerHost::Tracking, KVBrandTrack::kUploadPath)) {
        EXPECT_EQ(request.header("username"), "13812345678");
        EXPECT_EQ(request.header("level"), "INFO");
    }
}

TEST_F(AppStatistics, PageEventsAreBoundedAndNeverRealTime) {
    QVStatisticsConfig::instance()->resume();
    const std::string big = R"({"event_name":"click_big","pad":")" + std::string(20000, 'x') + "\"}";
    EXPECT_FALSE(QVStatisticsWiring::recordPageEvent(big));
    EXPECT_FALSE(QVStatisticsWiring::recordPageEvent("[1,2]"));
    EXPECT_TRUE(QVStatisticsWiring::recordPageEvent(R"({"event_name":"click_page_buy","realTime":true})"));
    auto& server = Environment::shared().server();
    auto arrived = [&](const std::string& name) {
        for (const auto& event : KVBrandTrack::events(server)) {
            if (event.value("event_name", "") == name) return true;
        }
        return false;
    };
    ASSERT_TRUE(KVTestDriver::runUntil(
        [&] {
            KVClock::advance(5);
            OVSConnectionManager::sharedInstance().sendEvents();
            OVStatistics::sharedInstance()->flush();
            return arrived("click_page_buy");
        },
        60));
    EXPECT_FALSE(arrived("click_big"));
    for (const auto& upload : server.requests(KVServerHost::Tracking, KVBrandTrack::kUploadPath)) {
        EXPECT_EQ(upload.body.find("click_big"), std::string::npos);
    }
}

TEST_F(AppStatistics, TheCartInvoiceCheckoutMallAndHomeEventsReachTheTrackingHost) {
    QVStatisticsConfig::instance()->resume();
    QVCartStatistics::recordEvent("click_shoppingcart_edit");
    QVMallStatistics::recordEvent("click_categorymall_cart");
    QVHomeStatistics::recordNTK("click_homepage_purchase", {{"name", "新品"}, {"contentid", ""}});
    QVInvoiceStatistics::recordEvent("show_invoice");
    QVOrderConfirmStatistics::recordEvent("click_composeorder_submit", {{"orderId", "1"}});
    auto& server = Environment::shared().server();
    auto arrived = [&](const std::string& name) {
        for (const auto& event : KVBrandTrack::events(server)) {
            if (event.value("event_name", "") == name) return true;
        }
        return false;
    };
    EXPECT_TRUE(KVTestDriver::runUntil(
        [&] {
            KVClock::advance(5);
            OVSConnectionManager::sharedInstance().sendEvents();
            OVStatistics::sharedInstance()->flush();
            return arrived("click_shoppingcart_edit") && arrived("show_invoice") && arrived("click_composeorder_submit") &&
                   arrived("click_categorymall_cart") && arrived("click_homepage_purchase");
        },
        60));
}

TEST_F(AppStatistics, ShopAndAddressEventsReachTheTrackingHostWithTheirParameters) {
    QVStatisticsConfig::instance()->resume();
    QVShopStatistics::recordEvent("click_selectshop_reserv", {{"shopid", "101"}});
    QVAddressStatistics::recordEvent("click_addresseditor_preservation");
    auto& server = Environment::shared().server();
    auto find = [&](const std::string& name) -> nlohmann::json {
        for (const auto& event : KVBrandTrack::events(server))
            if (event.value("event_name", "") == name) return event;
        return nullptr;
    };
    ASSERT_TRUE(KVTestDriver::runUntil(
        [&] {
            KVClock::advance(5);
            OVSConnectionManager::sharedInstance().sendEvents();
            OVStatistics::sharedInstance()->flush();
            return !find("click_selectshop_reserv").is_null() && !find("click_addresseditor_preservation").is_null();
        },
        60));
    EXPECT_EQ(find("click_selectshop_reserv").value("parameters", nlohmann::json::object()).value("shopid", ""), "101");
}

// The mall tab is no page of its own: its events count against the pool page
// it shows, the reservation list once that is chosen.
TEST_F(AppStatistics, MallEventsAreCountedAgainstThePageTheMallShows) {
    QVStatisticsConfig::instance()->resume();
    tapTab(1);
    auto mall = mallWithPages();
    ASSERT_TRUE(mall);
    QVMallStatistics::recordEvent("click_categorymall_shown");
    ASSERT_TRUE(driver.tapText("预约"));
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return mall->pageControllerView()->currentPageIndex() == 1; }, 10));
    driver.settle();
    QVMallStatistics::recordEvent("click_categorymall_search");
    ASSERT_TRUE(KVTestDriver::runUntil(
        [&] {
            KVClock::advance(5);
            OVSConnectionManager::sharedInstance().sendEvents();
            OVStatistics::sharedInstance()->flush();
            return !named("click_categorymall_search").empty();
        },
        60));
    // The pool bar's exposure events after the pages were built, and the
    // tab's own events, each on the page shown then.
    const auto shows = named("show_categorymall_onlinesales");
    ASSERT_FALSE(shows.empty());
    EXPECT_EQ(shows.back()["locpage"], "zuderezado://categorymall");
    ASSERT_EQ(named("click_categorymall_shown").size(), 1u);
    EXPECT_EQ(named("click_categorymall_shown")[0]["locpage"], "zuderezado://categorymall");
    ASSERT_EQ(named("click_categorymall_search").size(), 1u);
    EXPECT_EQ(named("click_categorymall_search")[0]["locpage"], "zuderezado://reservationIndexentrance");
    EXPECT_EQ(named("click_categorymall_search")[0]["frompage"], "zuderezado://categorymall");
}

// The crash guard's reports name the page the member was on, whether the
// fault was caught on the main thread or on another one; on the mall tab that
// is the pool page it shows.
TEST_F(AppStatistics, ACaughtFaultNamesThePageItHappenedOn) {
    OVZuzadavu::sharedInstance()->setDelegate(QVOVZuzadavuManager::sharedInstance());
    Bugly::resetForTesting();
    tapTab(1);
    ASSERT_TRUE(mallWithPages());
    EXPECT_EQ(NSArray::arrayWithObjects({})->objectAtIndex(3), nullptr);
    std::thread([] { EXPECT_EQ(NSArray::arrayWithObjects({})->objectAtIndex(5), nullptr); }).join();
    tapTab(4);
    EXPECT_EQ(NSArray::arrayWithObjects({})->objectAtIndex(7), nullptr);
    OVZuzadavu::sharedInstance()->setDelegate(nullptr);
    // The guard's reports only (the member's tab reports its failed refresh too).
    std::vector<std::decay_t<decltype(Bugly::recordedReports().front())>> reports;
    for (const auto& report : Bugly::recordedReports())
        if (report.domain.starts_with("CrashReport:")) reports.push_back(report);
    ASSERT_EQ(reports.size(), 3u);
    const char* pages[] = {"zuderezado://categorymall", "zuderezado://categorymall", "zuderezado://mine"};
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_TRUE(reports[i].domain.starts_with(std::string("CrashReport:") + pages[i] + "||errorClass = "))
            << reports[i].domain;
        EXPECT_EQ(reports[i].code, 501);
    }
}

TEST(QVTrackingDB, GapTimeSetsThePeriodOrStopsUploads) {
    struct Case {
        nlohmann::json config;
        double seconds;
        bool stop;
    } cases[] = {
        {{{"gapTime", 5000}}, 5, false},
        {{{"gapTime", 1500}}, 1, false},
        {{{"gapTime", 999}}, 0, false},
        {{{"gapTime", -1}}, 30, true},
        {{{"gapTime", -7}}, 30, false},
        {{{"gapTime", "5000"}}, 30, false},
        {nullptr, 30, false},
        // Numbers no integer holds saturate, fractions are cut.
        {{{"gapTime", 1e300}}, 9223372036854775.0, false},
        {{{"gapTime", -1e300}}, 30, false},
        {{{"gapTime", 1500.9}}, 1, false},
    };
    for (const auto& test : cases) {
        const auto period = QVTrackingDB::periodFromConfig(test.config);
        EXPECT_EQ(period.seconds, test.seconds) << test.config.dump();
        EXPECT_EQ(period.serverCallStop, test.stop) << test.config.dump();
    }
}
