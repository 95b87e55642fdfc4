// The reserve screen's submission: one request while one is in flight, the
// queueing overlay on HTTP 429, the server's refusals, and no item, no submit.
#include <map>

#include "JQFoundation/UIImage+JQColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "LocalServer/KVBrandTradeServer.h"
#include "QVNetworking/QVAESCrypt.h"
#include "QVNetworking/QVSafeBase.h"
#include "QVNetworking/QVSafeSettings.h"
#include "QVReservation/Records/QVReservationListManager.h"
#include "QVReservation/Reserve/QVReserveViewController.h"
#include "ReservationTestSupport.h"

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
// "name": the card must still show it, with the dealer and the full address.
TEST_F(ReserveTest, TheShopCardNamesAShopHandedOverByTheShopScreens) {
    logIn(1);
    auto param = std::make_shared<LWControllerRouteParam>();
    param->params =
        nlohmann::json{{"sessionId", "20261217"},
                       {"shop",
                        {{"shopId", "101000"},
                         {"name", "澜岫东城区科技路店"},
                         {"tenantName", "北辰零售"},
                         {"address", "科技路338号恒隆广场1层"},
                         {"fullAddress", "北京市东城区科技路338号恒隆广场1层"}}},
                       {"item", {{"itemId", "2478"}, {"count", 1}, {"title", "典藏酒"}, {"price", "1499.00"}}}};
    auto screen = std::make_shared<QVReserveViewController>();
    screen->receiveRoute(param);
    show(screen);
    for (const char* text : {"澜岫东城区科技路店", "（北辰零售）", "北京市东城区科技路338号恒隆广场1层"})
        EXPECT_TRUE(showsText(text)) << text;
}

// The cards' marks and the rules' logo: a special session shows the special
// title, rule and logo.
TEST_F(ReserveTest, TheCardsShowTheirMarksAndASpecialSessionItsOwnRules) {
    // The style's named pictures, as the app's assets would answer them.
    std::map<std::string, std::shared_ptr<UIImage>> named = {
        {"pick_up_methods_ic", UIImage_imageWithColorSize(UIColor::redColor(), CGSizeMake(28, 15))},
        {"position_ic", UIImage_imageWithColorSize(UIColor::redColor(), CGSizeMake(12, 12))},
        {"id_card_ic", UIImage_imageWithColorSize(UIColor::redColor(), CGSizeMake(18, 12))},
        {"certified", UIImage_imageWithColorSize(UIColor::redColor(), CGSizeMake(40, 20))},
    };
    JQStyleSpec::sharedInstance()->setHandleImage([&](const std::string& name) -> std::shared_ptr<UIImage> {
        auto it = named.find(name);
        return it == named.end() ? nullptr : it->second;
    });
    struct Unhook {
        ~Unhook() { JQStyleSpec::sharedInstance()->setHandleImage(nullptr); }
    } unhook;
    logIn(1);
    auto cache = QVReservationCacheManager::sharedManager();
    cache->setReservationtitle("普通场规则");
    cache->setReservationLogo(KVBrandImages::url(server(), "tail-logo.png"));
    cache->setSpecialReservationtitle("特别场规则");
    cache->setSpecialReservationLogo(KVBrandImages::url(server(), "float-icon.png"));
    cache->saveSpecailReservationRule("特别场每人限一件");

    auto param = std::make_shared<LWControllerRouteParam>();
    param->params =
        nlohmann::json{{"sessionId", "20261217"},
                       {"isSpecial", 1},
                       {"shop",
                        {{"shopId", "S-01"},
                         {"name", "一号店"},
                         {"tenantName", "北辰零售"},
                         {"fullAddress", "北京市东城区科技路338号"}}},
                       {"item", {{"itemId", "2478"}, {"count", 1}, {"title", "典藏酒"}, {"price", "1499.00"}}}};
    auto screen = std::make_shared<QVReserveViewController>();
    screen->receiveRoute(param);
    show(screen);
    settleNetwork();

    auto shop = driver.findFirst<QVReserveShopInfoCell>();
    ASSERT_NE(shop, nullptr);
    EXPECT_TRUE(shop->clipsToBounds());
    EXPECT_EQ(shop->pickUpMethodsImageView()->frame(), CGRectMake(20, 19, 28, 15));
    ASSERT_TRUE(shop->pickUpMethodsImageView()->image());
    const CGRect name = shop->shopNameLabel()->frame(), tenant = shop->tenantNameLabel()->frame(),
                 address = shop->addressLabel()->frame(), pin = shop->lbsImageView()->frame();
    EXPECT_EQ(name.origin.x, 52);
    EXPECT_DOUBLE_EQ(CGRectGetMidY(name), 26.5);
    EXPECT_EQ(shop->tenantNameLabel()->text(), "（北辰零售）");
    EXPECT_EQ(tenant.origin, CGPointMake(45, CGRectGetMaxY(name) + 8));
    EXPECT_EQ(shop->addressLabel()->text(), "北京市东城区科技路338号");
    EXPECT_EQ(address.origin, CGPointMake(34, CGRectGetMaxY(tenant) + 8));
    EXPECT_EQ(pin.origin.x, 20);
    EXPECT_DOUBLE_EQ(CGRectGetMidY(pin), CGRectGetMidY(address));

    auto person = driver.findFirst<QVReserveUserInfoCell>();
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(person->nameLabel()->text(), "预约人: 张三");
    EXPECT_EQ(person->nameLabel()->frame().origin, CGPointMake(21, 16));
    EXPECT_EQ(person->authStatusName(), "certified");
    const CGRect badge = person->authStatusImageView()->frame();
    EXPECT_EQ(badge.size, CGSizeMake(32, 16)) << "16 high at the badge's proportions";
    EXPECT_EQ(badge.origin.x, CGRectGetMaxX(person->nameLabel()->frame()) + 8);
    EXPECT_EQ(person->idNumberLabel()->frame().origin,
              CGPointMake(43, CGRectGetMaxY(person->nameLabel()->frame()) + 8));
    EXPECT_EQ(person->identityImageView()->frame().size, CGSizeMake(18, 12));
    EXPECT_DOUBLE_EQ(CGRectGetMidY(person->identityImageView()->frame()),
                     CGRectGetMidY(person->idNumberLabel()->frame()));

    auto rules = driver.findFirst<QVReservePolicyCell>();
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->titleLabel()->text(), "特别场规则");
    EXPECT_EQ(rules->contentLabel()->text(), "特别场每人限一件");
    EXPECT_EQ(rules->titleHoleView()->frame(), CGRectMake(7, 52, 6, 6));
    EXPECT_EQ(rules->titleHoleView()->layer()->cornerRadius(), 3);
    EXPECT_EQ(rules->xiaoxiuImageView()->frame(), CGRectMake(QVReservePolicyCell::cellWidth() - 100, 8, 100, 62));
    ASSERT_TRUE(rules->xiaoxiuImageView()->image());
    EXPECT_EQ(rules->xiaoxiuImageView()->image()->pixelWidth(), rules->xiaoxiuImageView()->image()->pixelHeight())
        << "the special session's square logo, not the ordinary wide one";
    EXPECT_TRUE(driver.renderToPNG((kvtest::pictureDir("QVReservation") / "reserve-cards.png").string()));

    // Each real-name status has its badge; a badge picture the assets lack takes no room.
    named.clear();
    for (const auto& [status, badgeName] : std::vector<std::pair<int64_t, std::string>>{{0, "uncertification"},
                                                                                        {1, "certified"},
                                                                                        {2, "certifysubmitted"},
                                                                                        {3, "certifyfailed"},
                                                                                        {7, "uncertification"}}) {
        logIn(status);
        auto card = std::make_shared<QVReserveUserInfoCell>();
        card->setFrame(CGRectMake(0, 0, 345, 76));
        card->layoutIfNeeded();
        EXPECT_EQ(card->authStatusName(), badgeName) << status;
        EXPECT_EQ(card->authStatusImageView()->frame().size, CGSizeMake(0, 0)) << status;
    }
}

// Only a shop that supports the map opens one from its card.
TEST_F(ReserveTest, TheReserveScreensShopCardIgnoresTaps) {
    logIn(1);
    application.launch();
    ASSERT_TRUE(application);
    UIApplication::kvSetInstalledURLSchemes({"baidumap"});
    open();
    auto shop = driver.findFirst<QVReserveShopInfoCell>();
    ASSERT_NE(shop, nullptr);
    driver.tap(shop);
    driver.advance(0.6);
    EXPECT_FALSE(driver.findByTextContaining("想要打开"));
    EXPECT_FALSE(showsText("您尚未安装地图软件"));
}
