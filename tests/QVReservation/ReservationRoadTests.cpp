// The reservation road end to end on a steered server clock: the open
// window, reserving with the captcha once, the results, a won record's pay
// countdown through the notice and the identity check to the pay screen,
// choosing several records to pay, a lost record and an ended session.
#include "JQUI/Popup/JQActionSheetAlertView.h"
#include "Kits/VerifyKit/OVKSVerifyProof.h"
#include "LocalServer/KVBrandShopServer.h"
#include "QVFoundation/NSString+QVTools.h"
#include "QVReservation/Common/QVReservationAlertView.h"
#include "QVReservation/Detail/QVReservationChooseViewController.h"
#include "QVReservation/Detail/QVReservationDetailViewController.h"
#include "QVReservation/Entrance/QVReservationEntranceViewController.h"
#include "QVReservation/Records/QVReservationListManager.h"
#include "QVReservation/Reserve/QVReserveViewController.h"
#include "QVWebResource/QVWebResourceManager.h"
#include "QVShop/QVShopsDB.h"
#include "ReservationTestSupport.h"

using namespace reservationtest;

class RoadTest : public ReservationTest {
protected:
    void tap(const std::shared_ptr<UIView>& view) {
        driver.advance(2.5);
        ASSERT_TRUE(view) << driver.dumpViewTree();
        // The effects are what the test checks; the driver's answer only says
        // whether the hit view lies inside this one (a subview may take the touch).
        driver.tap(view);
        settleNetwork();
    }
    void tapText(const std::string& text) {
        driver.advance(0.6);
        tap(driver.findByText(text));
    }
    std::shared_ptr<QVReservationDetailViewController> openDetail(int64_t id) {
        JQRouter::instance()->pushViewControllerByUrl("zuderezado://reservationdetail", {{"reservationId", std::to_string(id)}});
        settleNetwork();
        driver.advance(0.6);
        return top<QVReservationDetailViewController>();
    }
};

TEST_F(RoadTest, ReserveWithTheCaptchaThenWinAndPay) {
    logIn(1);
    KVBrandReservation::setCaptchaRequired(server(), true);
    auto entrance = std::make_shared<QVReservationEntranceViewController>();
    show(entrance);

    // 10:00: the window is open; the member asks for the first item.
    auto card = std::dynamic_pointer_cast<QVReservationEntranceCell>(
        entrance->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_NE(card, nullptr);
    tap(card->reserveBtn());
    ASSERT_EQ(router->routes.size(), 1u);
    ASSERT_EQ(router->routes[0].first, "selectshop");

    // The shop choice (another module's screen) hands over to the reserve screen.
    auto param = std::make_shared<LWControllerRouteParam>();
    param->params = nlohmann::json{
        {"sessionId", router->routes[0].second["sessionId"]},
        {"shop", {{"shopId", "S-01"}, {"shopName", "一号店"}}},
        {"item", {{"itemId", router->routes[0].second["itemId"]}, {"count", 1}, {"title", "典藏酒 500ml"}, {"price", "1499.00"}}}};
    auto reserveScreen = std::make_shared<QVReserveViewController>();
    reserveScreen->receiveRoute(param);
    show(reserveScreen);
    auto reserve = top<QVReserveViewController>();
    ASSERT_NE(reserve, nullptr) << driver.dumpViewTree();
    ASSERT_TRUE(reserve->selfView()->confirmView()->isEnabled());

    // The shops file the shop lists come from: the detail names the shop as they do.
    kvtest::TempDir shops{"kv-road-shops"};
    kvtest::writeFile(shops.path() / "shops.json", std::string(R"({"S-01": {"shopId": "S-01", "name": "一号店",
        "tenantName": "澜岫生活", "address": "中山东一路1号", "fullAddress": "上海市黄浦区中山东一路1号",
        "lat": 31.2397, "lng": 121.4906}})"));
    KVBrandShopOptions shopOptions;
    shopOptions.shopsFile = (shops.path() / "shops.json").string();
    KVBrandShop::install(server(), shopOptions);

    // A records page cached before the reservation must not outlive it.
    QVReservationListManager::saveReservationListToLocal(std::make_shared<QVReservationListVO>());

    // The first submission meets the captcha; the second carries its result.
    tap(reserve->selfView()->confirmView());
    const auto posts = [&] { return requests(KVServerHost::API, "/xhr/front/mall/reservation/add"); };
    ASSERT_EQ(posts().size(), 1u);
    EXPECT_TRUE(QVVerifyCodeMnager::manager()->kitManager()->isShowing());
    ASSERT_TRUE(reserve->qmLogId().has_value());
    const std::string logId = *reserve->qmLogId();
    EXPECT_FALSE(logId.empty());
    driver.advance(1.1);
    settleNetwork();
    ASSERT_EQ(posts().size(), 2u);
    const nlohmann::json retry = posts()[1].json();
    EXPECT_EQ(retry.value("qmLogId", ""), logId);
    EXPECT_TRUE(KVBrandAccount::verifyCaptchaProof(retry.value("qmToken", ""), kCaptchaId, OVKSVerifyProof::secret()));
    EXPECT_EQ(retry["itemInfoList"], nlohmann::json::parse(R"([{"count":1,"itemId":"2478"}])"));
    ASSERT_EQ(KVBrandReservation::reservations(server()).size(), 1u);
    const int64_t id = KVBrandReservation::reservations(server())[0]["reservationId"].get<int64_t>();
    EXPECT_EQ(QVReservationCacheManager::sharedManager()->getReservationIdWithSessionId(20261217, "2478"), id);
    EXPECT_EQ(QVReservationListManager::loadReservationListFromLocal(), nullptr);

    // A second tap on the same item in the same session: the server refuses, once per member.
    EXPECT_TRUE(showsText("预约成功，请于18:00后查看申购结果"));
    tapText("继续申购");
    tap(reserve->selfView()->confirmView());
    driver.advance(0.6);
    EXPECT_TRUE(showsText("您已预约过该商品"));
    tapText("关闭");

    // The detail while waiting for the lottery.
    auto detail = openDetail(id);
    ASSERT_NE(detail, nullptr);
    ASSERT_NE(detail->detailModel(), nullptr);
    EXPECT_EQ(detail->detailModel()->status, 0);
    EXPECT_TRUE(showsText("静候申购结果"));

    // 18:00: the results are out and the member won. The cached copy has
    // expired on the server's clock, so the detail is asked again.
    KVBrandReservation::setResult(server(), id, "won");
    setClocks(at(18, 0, 5));
    JQRouter::instance()->popViewControllerAnimated(false);
    settleNetwork();
    detail = openDetail(id);
    ASSERT_NE(detail, nullptr);
    ASSERT_EQ(detail->detailModel()->status, 2);
    EXPECT_TRUE(detail->isCountingDown());
    auto info = detail->selfView()->infoCell();
    ASSERT_NE(info, nullptr);
    EXPECT_GT(detail->detailModel()->countdownInSeconds, 29 * 60);
    EXPECT_EQ(info->descLabel()->text(),
              "请在 " + NSString_qv_humanReaableRepresentationOfTime(detail->detailModel()->countdownInSeconds) +
                  "\n内完成支付方式选择，逾期视为自愿放弃");
    EXPECT_EQ(detail->backgroundImageName(), "reservation_red_bg");
    EXPECT_TRUE(showsText("上海市黄浦区中山东一路1号")) << "the shop as the shop lists named it";
    EXPECT_TRUE(showsText("（澜岫生活）"));
    EXPECT_FALSE(showsText("本地市本地路 1 号"));

    // Pay: the notice, which can be agreed to after its ten seconds.
    tap(info->goBtn());
    ASSERT_NE(detail->bottomPopupView(), nullptr);
    tap(info->goBtn());  // a second tap opens no second notice
    std::shared_ptr<QVReservationAlertView> sheet;
    for (const auto& v : detail->bottomPopupView()->containerView()->subviews())
        if (auto s = std::dynamic_pointer_cast<QVReservationAlertView>(v)) sheet = s;
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->confirmBtn()->isEnabled());
    driver.advance(10.5);
    tap(sheet->checkBoxBtn());
    tap(sheet->confirmBtn());
    EXPECT_EQ(detail->bottomPopupView()->superview(), nullptr);
    driver.advance(0.6);
    tapText("人脸识别认证");
    ASSERT_FALSE(router->routes.empty());
    EXPECT_EQ(router->routes.back().first, "faceauth");

    // The face check reports success through the registry: the pay screen opens with the record's id.
    auto service = QVMediator::sharedInstance()->serviceForProtocol(kQVIdentityAuthProtocol);
    ASSERT_EQ(service, detail);
    objc::send<void(bool)>(service, "onIdentityAuthResult:", true);
    ASSERT_EQ(router->routes.back().first, "placeorder");
    EXPECT_EQ(nlohmann::json::parse(router->routes.back().second.value("orderIdList", "")),
              nlohmann::json::array({std::to_string(id)}));
    EXPECT_EQ(router->routes.back().second.value("orderIdList", ""), "[\n  \"" + std::to_string(id) + "\"\n]");
}

TEST_F(RoadTest, ALostRecordAndAnEndedSessionShowTheirStates) {
    logIn(1);
    setClocks(at(10));
    auto reserveRequest = std::make_shared<QVReserveRequest>();
    reserveRequest->sessionId = 20261217;
    reserveRequest->shopId = "S-02";
    reserveRequest->itemInfoList = std::vector<QVReserveItemModel>{{"3311", 1}};
    int64_t id = 0;
    reserveRequest->startWithSuccess(
        [&](const auto&, const auto&, const std::any& data) {
            if (auto m = QVDataObject<QVReserveModel>(data)) id = m->reservationList.at(0)->reservationId;
        },
        nullptr);
    settleNetwork();
    ASSERT_GT(id, 0);

    // 13:00: the session has ended; the card says so and does nothing.
    setClocks(at(13));
    auto entrance = std::make_shared<QVReservationEntranceViewController>();
    show(entrance);
    auto card = std::dynamic_pointer_cast<QVReservationEntranceCell>(
        entrance->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->reserveBtn()->currentTitle(), "本场申购已结束");
    tap(card->reserveBtn());
    EXPECT_TRUE(router->routes.empty());

    // 19:00, not won.
    setClocks(at(19));
    auto detail = openDetail(id);
    ASSERT_NE(detail, nullptr);
    ASSERT_NE(detail->detailModel(), nullptr);
    EXPECT_EQ(detail->detailModel()->status, 1);
    EXPECT_TRUE(showsText("继续努力，明天再来"));
    EXPECT_TRUE(detail->selfView()->infoCell()->goBtn()->isHidden());
    EXPECT_FALSE(detail->isCountingDown());
    EXPECT_EQ(detail->backgroundImageName(), "reservation_gray_bg");
    // The verified member gets the result page, its values encoded.
    ASSERT_NE(detail->resultButton(), nullptr);
    tap(detail->resultButton());
    EXPECT_EQ(router->routes.back().second.value("url", ""),
              QVNetConfig::sharedInstance()->getH5Host() + "/qv/reserve/shop?sessionId=20261217&itemCode=3311&shopId=S-02");
}

TEST_F(RoadTest, SeveralWonRecordsAreChosenGroupedAndSentToPay) {
    logIn(1);
    nlohmann::json records = nlohmann::json::array();
    // The records name their shop by id; the shops file names shop A only.
    // The file the app ships is the offline-resource store's built-in copy;
    // a store made now records its version, as a launch does.
    const auto shops = env().root() / "korvane-mall.bundle" / "QVWebResource.bundle" / "qvshops.json";
    kvtest::writeFile(shops, std::string(R"({"A": {"shopId": "A", "name": "澜岫一号店"}})"));
    std::make_shared<QVWebResourceManager>();
    QVShopsDB::resetSharedDBForTesting();
    struct Reset {
        std::filesystem::path file;
        ~Reset() {
            std::filesystem::remove(file);
            QVShopsDB::resetSharedDBForTesting();
        }
    } reset{shops};
    auto record = [](int64_t id, const char* shop, int64_t time, const char* price) {
        return nlohmann::json{{"reservationId", id}, {"shopId", shop}, {"itemName", "酒"},
                              {"price", price},      {"count", 1},     {"reservationTime", time}};
    };
    records.push_back(record(4711, "A", 1, "1288.00"));
    records.push_back(record(4712, "A", 3, "0.10"));
    records.push_back(record(4713, "B", 4, "0.20"));
    records.push_back(record(4714, "A", 5, "1288.00"));
    auto root = std::make_shared<UIViewController>();
    show(root);
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://reservationChoose", {{"reservationList", records}});
    settleNetwork();
    driver.advance(0.6);
    auto choose = top<QVReservationChooseViewController>();
    ASSERT_NE(choose, nullptr);

    // Groups newest first, each followed by its records newest first.
    std::vector<std::string> order;
    for (const auto& row : choose->dataList()) {
        if (auto g = std::dynamic_pointer_cast<QVReservationChooseModel>(row)) order.push_back("group " + *g->shopId);
        if (auto r = std::dynamic_pointer_cast<QVReserveListItemModel>(row)) order.push_back(std::to_string(r->reservationId));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"group A", "4714", "4712", "4711", "group B", "4713"}));
    // Group titles: the local shop record's name, else nothing.
    std::vector<std::string> titles;
    for (long row : {0L, 4L}) {
        auto cell = std::dynamic_pointer_cast<QVReservationChooseShopCell>(
            choose->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
        ASSERT_NE(cell, nullptr) << row;
        titles.push_back(cell->titleLabel()->text());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"澜岫一号店", ""}));
    // Exact money: 1288.00 + 0.10 + 0.20 + 1288.00 in hundredths, not binary floats.
    EXPECT_EQ(choose->totalCents(), 257630);
    EXPECT_EQ(choose->bottomView()->totalLabel()->text(), "合计￥2576.30");
    EXPECT_EQ(choose->bottomView()->settleButton()->currentTitle(), "结算(4)");

    // Un-choose everything, then choose group B only.
    tap(choose->bottomView()->allChooseArea());
    EXPECT_EQ(choose->bottomView()->settleButton()->currentTitle(), "结算(0)");
    EXPECT_EQ(choose->bottomView()->totalLabel()->text(), "合计￥0.00");
    tap(choose->bottomView()->settleButton());
    EXPECT_TRUE(showsText("您还没有选择申购单哦"));
    choose->tableViewDidSelectRowAtIndexPath(choose->tableView().get(), NSIndexPath::indexPathForRow(4, 0));
    choose->tableViewDidSelectRowAtIndexPath(choose->tableView().get(), NSIndexPath::indexPathForRow(1, 0));
    EXPECT_EQ(choose->totalCents(), 128820);
    tap(choose->bottomView()->settleButton());
    tap(choose->bottomView()->settleButton());  // the pay screen opens once
    ASSERT_EQ(router->routes.size(), 1u);
    EXPECT_EQ(router->routes[0].first, "placeorder");
    EXPECT_EQ(nlohmann::json::parse(router->routes[0].second.value("orderIdList", "")),
              nlohmann::json::parse(R"(["4713", "4714"])"));
}
