// The reserve screen's submission: one request while one is in flight, the
// queueing overlay on HTTP 429, the server's refusals, and no item, no submit.
#include "ReservationTestSupport.h"

#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "QVReservation/Records/QVReservationListManager.h"
#include "QVReservation/Reserve/QVReserveViewController.h"

using namespace reservationtest;

class ReserveTest : public ReservationTest {
protected:
    std::shared_ptr<QVReserveViewController> open(bool withItem = true) {
        auto param = std::make_shared<LWControllerRouteParam>();
        nlohmann::json params = {{"sessionId", "20261217"}, {"shop", {{"shopId", "S-01"}, {"shopName", "一号店"}}}};
        if (withItem) params["item"] = {{"itemId", "2478"}, {"count", 1}, {"title", "典藏酒"}, {"price", "1499.00"}};
        param->params = params;
        auto screen = std::make_shared<QVReserveViewController>();
        screen->receiveRoute(param);
        show(screen);
        return screen;
    }
    size_t posts() { return requests(KVServerHost::API, kQVReservePath).size(); }
};

TEST_F(ReserveTest, ASecondTapWhileTheFirstIsInFlightSendsNothing) {
    logIn(1);
    auto screen = open();
    server().setFault(KVServerHost::API, "POST", kQVReservePath, KVServerFault{.delayMs = 400});
    screen->reserve();
    EXPECT_TRUE(screen->isReserving());
    screen->reserve();
    screen->reserve();
    KVTestDriver::runUntil([&] {
        settleNetwork();
        return !screen->isReserving();
    });
    EXPECT_FALSE(screen->isReserving());
    EXPECT_EQ(posts(), 1u);
    EXPECT_EQ(KVBrandReservation::reservations(server()).size(), 1u);
}

TEST_F(ReserveTest, AReservationMadeAfterTheMemberLeftIsStillStored) {
    logIn(1);
    int successes = 0;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        kQVReservationSuccessNotification, nullptr, nullptr, [&](const NSNotification&) { ++successes; });
    QVReservationListManager::saveReservationListToLocal(std::make_shared<QVReservationListVO>());
    std::weak_ptr<QVReserveViewController> left;
    {
        auto screen = open();
        left = screen;
        screen->reserve();
        // The member goes back before the answer is in.
        JQRouter::instance()->setRootNavigationController(nullptr);
        navigation.reset();
        window.reset();
    }
    ASSERT_TRUE(left.expired());
    settleNetwork();
    ASSERT_EQ(KVBrandReservation::reservations(server()).size(), 1u);
    const int64_t id = KVBrandReservation::reservations(server())[0]["reservationId"].get<int64_t>();
    auto cache = QVReservationCacheManager::sharedManager();
    EXPECT_EQ(cache->getReservationIdWithSessionId(20261217, "2478"), id);
    auto detail = cache->reservationDetailModelForReservation(id);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->status, 0);
    ASSERT_NE(detail->shopVO, nullptr);
    EXPECT_EQ(detail->shopVO->shopId, "S-01");
    ASSERT_EQ(detail->itemVOList.size(), 1u);
    EXPECT_EQ(detail->itemVOList[0]->itemId, "2478");
    EXPECT_EQ(QVReservationListManager::loadReservationListFromLocal(), nullptr);
    EXPECT_EQ(successes, 1);
    EXPECT_FALSE(showsText("继续申购")) << "no alert for a screen that is gone";
    NSNotificationCenter::defaultCenter()->removeObserver(token);
}

TEST_F(ReserveTest, RefusalsAndOverloadShowTheirAnswers) {
    logIn(1);
    // Outside the open window: the server's message with "关闭", no lookup.
    setClocks(at(13));
    auto screen = open();
    screen->reserve();
    settleNetwork();
    driver.advance(0.6);
    EXPECT_TRUE(showsText("本场申购未开始或已结束"));
    EXPECT_TRUE(requests(KVServerHost::API, kQVReservationIdQueryPath).empty());

    // Overloaded: the queueing overlay for 15 seconds, no toast.
    setClocks(at(10));
    server().setFault(KVServerHost::API, "POST", kQVReservePath, KVServerFault{.httpStatus = 429});
    auto busy = open();
    busy->reserve();
    settleNetwork();
    EXPECT_NE(jq_getQueuingLoadingView(busy->view()), nullptr);
    auto overlay = jq_getQueuingLoadingView(busy->view());
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(driver.isVisible(*overlay));
    driver.advance(14);
    EXPECT_TRUE(driver.isVisible(*overlay));
    driver.advance(1.5);
    EXPECT_FALSE(driver.isVisible(*overlay));

    // Without an item the bar is grey and nothing can be sent.
    server().clearFaults();
    server().clearRequests();
    auto empty = open(false);
    EXPECT_FALSE(empty->selfView()->confirmView()->isEnabled());
    EXPECT_EQ(empty->selfView()->confirmView()->confirmLabel()->text(), "不可申购");
    driver.tap(empty->selfView()->confirmView());
    settleNetwork();
    EXPECT_EQ(posts(), 0u);
}

// The shop screens hand over their own shop record, which names the shop
// "name": the card must still show it, with the dealer and the address.
TEST_F(ReserveTest, TheShopCardNamesAShopHandedOverByTheShopScreens) {
    logIn(1);
    auto param = std::make_shared<LWControllerRouteParam>();
    param->params = nlohmann::json{{"sessionId", "20261217"},
                                   {"shop", {{"shopId", "101000"}, {"name", "澜岫东城区科技路店"}, {"tenantName", "北辰零售"},
                                             {"address", "科技路338号恒隆广场1层"}}},
                                   {"item", {{"itemId", "2478"}, {"count", 1}, {"title", "典藏酒"}, {"price", "1499.00"}}}};
    auto screen = std::make_shared<QVReserveViewController>();
    screen->receiveRoute(param);
    show(screen);
    for (const char* text : {"澜岫东城区科技路店", "北辰零售", "科技路338号恒隆广场1层"}) EXPECT_TRUE(showsText(text)) << text;
}
