// The reserve screen's submission: one request while one is in flight, the
// queueing overlay on HTTP 429, the server's refusals, and no item, no submit.
#include "ReservationTestSupport.h"

#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "LocalServer/KVBrandTradeServer.h"
#include "QVNetworking/QVAESCrypt.h"
#include "QVNetworking/QVSafeBase.h"
#include "QVNetworking/QVSafeSettings.h"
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

// The reservation is a protected request: "QV-Info" names the key image and
// the body carries its parameters once more, sealed under the request key. A
// server holding another key refuses it.
TEST_F(ReserveTest, TheReservationTravelsSealedUnderTheRequestKey) {
    logIn(1);
    const QVSafeObj key = QVSafeBase::getKey("qvinfo");
    ASSERT_TRUE(key.safeKey && key.fileMD5);
    const std::string iv = QVSafeSettings::sharedInstance().requestIV().str();
    const auto reserve = [&] {
        auto screen = open();
        screen->reserve();
        KVTestDriver::runUntil([&] {
            settleNetwork();
            return !screen->isReserving();
        });
    };

    KVBrandTrade::setRequestKey(server(), *key.fileMD5, std::string(32, 'x'), iv);
    reserve();
    EXPECT_TRUE(showsText("请重试"));
    EXPECT_TRUE(KVBrandReservation::reservations(server()).empty());

    KVBrandTrade::clearRequestKeys(server());
    KVBrandTrade::setRequestKey(server(), *key.fileMD5, *key.safeKey, iv);
    server().clearRequests();
    reserve();
    const auto sent = requests(KVServerHost::API, kQVReservePath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("QV-Info"), *key.fileMD5);
    nlohmann::json body = sent[0].json();
    const auto plain = QVAESDecryptString(body.value("encryptParams", ""), *key.safeKey, iv);
    ASSERT_TRUE(plain);
    body.erase("encryptParams");
    EXPECT_EQ(nlohmann::json::parse(*plain, nullptr, false), body);
    EXPECT_EQ(body["itemInfoList"][0]["itemId"], "2478");
    EXPECT_EQ(body["shopId"], "S-01");
    EXPECT_EQ(KVBrandReservation::reservations(server()).size(), 1u);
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
