// The checkout of cart goods: compose, the member's choices (delivery with an
// address from the address book, pickup with a city from the chooser, the
// invoice from the invoice form, the pay channel from the sheet), submitting
// once, and paying through the cashier with each channel stand-in.
#include <limits>
#include <utility>

#include "ConfirmTestSupport.h"
#include "JQFoundation/JQLayout.h"
#include "LWRouter/UIViewController+LWControllerTree.h"
#include "QVNetworking/QVAESCrypt.h"
#include "QVNetworking/QVMediator.h"
#include "QVNetworking/QVSafeBase.h"
#include "QVNetworking/QVSafeSettings.h"
#include "QVOrderConfirm/QVOrderCityViewController.h"
#include "QVOrderConfirm/QVOrderConfirmSupport.h"
#include "QVOrderConfirm/QVOrderPayCells.h"
#include "QVOrderConfirm/QVOrderPayViaBottomSheetView.h"
#include "QVOrderConfirm/QVOrderPayViewController.h"
#include "QVPaymentCollection/QVPaySDKViewController.h"
#include "Runtime/MessageSend.h"
#include "UIKit/UITableView.h"
#include "qvpaySdk/UnionPayViewController.h"

// The invoice form stands in here: it keeps what it was opened with; the
// test answers for it through the service registry, as the form does on save.
class ConfirmInvoiceForm : public UIViewController, public LWRouteTargetProtocol, public LWContainerViewControllerProtocol {
    OBJC_CLASS(ConfirmInvoiceForm, UIViewController)
public:
    static std::shared_ptr<LWControllerRouterConfig> configureRouter() {
        return LWControllerRouterConfig::initWithUrlPath("zuderezado://invoice");
    }
    // The pointer form of any_cast gives null when the route carries another type, so input then
    // stays empty instead of the cast throwing. A missing key also leaves it empty, through the
    // default given to value().
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override {
        if (const auto* json = std::any_cast<nlohmann::json>(&param->params)) input = json->value("invoiceIntiInfo", "");
    }
    std::string input;
};
OBJC_REGISTER(ConfirmInvoiceForm);
LW_EXPORT_ROUTE(ConfirmInvoiceForm);

namespace confirmtest {
namespace {

// Adds two things to the confirm fixture: the names of the statistics events, and an address book
// with a default and a second entry. The helpers open a screen, tap rows and pay, and they count
// requests from the last clearRequests().
class CheckoutTest : public ConfirmTest {
protected:
    void SetUp() override {
        // The base has to run first: it resets the server and logs in the member under kToken, and
        // the addresses below are stored for that same token.
        ConfirmTest::SetUp();
        statistics.clear();
        // The recorder captures this fixture, so TearDown has to take it away before the object
        // goes.
        QVOrderConfirmStatistics::setRecorder([this](const std::string& name, const nlohmann::json&) { statistics.push_back(name); });
        // Entry 7 is the default and is the one a delivery order shows first. Entry 9 exists to be
        // picked instead.
        KVBrandAddress::setAddresses(server(), kToken, nlohmann::json::parse(R"([
            {"shipAddressId": 7, "name": "张三", "mobile": "13812345678", "provinceId": "310000", "provinceName": "上海市",
             "cityId": "310100", "cityName": "上海市", "address": "人民路 1 号", "dft": true},
            {"shipAddressId": 9, "name": "李四", "mobile": "13900001111", "provinceId": "310000", "provinceName": "上海市",
             "cityId": "310100", "cityName": "上海市", "address": "南京路 8 号", "dft": false}])"));
    }
    void TearDown() override {
        // Removed before the base teardown, which still runs the loop while it closes the window,
        // so nothing is recorded into statistics by then.
        QVOrderConfirmStatistics::setRecorder(nullptr);
        ConfirmTest::TearDown();
    }

    std::shared_ptr<QVOrderPayViewController> open(const nlohmann::json& params) {
        // Dropping the earlier requests lets a test count from this opening: the compose it causes
        // is number one.
        server().clearRequests();
        JQRouter::instance()->pushViewControllerByUrl("zuderezado://composeorder", params);
        driver.advance(0.6);
        auto screen = topScreen<QVOrderPayViewController>();
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        // Either a model or the error state ends the wait, because some tests open the screen
        // expecting it to fail.
        waitFor([&] { return screen->batchModel || screen->selfView()->isErrorShown(); });
        settleNetwork();
        return screen;
    }
    // Taps the row whose cell shows the text.
    bool tapRow(const std::string& text) {
        // The text sits in a label inside the cell, so the search climbs the superviews until it
        // meets a cell. It gives false when the text is not on screen or no cell encloses it.
        std::shared_ptr<UIView> v = driver.findByText(text);
        while (v && !std::dynamic_pointer_cast<UITableViewCell>(v)) v = v->superview();
        return v && driver.tap(v);
    }
    std::vector<KVServerRequest> submits() const { return requests("/xhr/front/trade/order/standard/submit"); }
    // Pays in the cashier with the channel of that row, answering success.
    void payInCashier(long channelRow, KVPayChannel channel) {
        // An ASSERT in this helper ends only the helper, not the test that called it, so the
        // caller's own checks still run after a failure here.
        ASSERT_TRUE(waitFor([&] { return topScreen<QVPaySDKViewController>() != nullptr; })) << screenText();
        auto cashier = topScreen<QVPaySDKViewController>();
        driver.advance(0.5);
        // The outcome is scripted before the pay button is tapped, so it is in place when the
        // channel is asked to pay. The address given is the settle endpoint on the local server's
        // Pay host.
        KVPayChannelSimulator::shared().setScript(
            channel, {KVPayChannelOutcome::Success, true, 1, server().baseURL(KVServerHost::Pay, false) + "/settle-api-server/local/settle"});
        ASSERT_TRUE(driver.tap(cashier->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(channelRow, 0))));
        ASSERT_TRUE(driver.tap(cashier->payButton()));
        // This flag is awaited for all the channels the test passes in, not just for UnionPay.
        ASSERT_TRUE(waitFor([] { return UnionPayViewController::requestPayFlag(); }));
        driver.advance(1);
        // Callers look for the result page as soon as this returns, so it waits for the cashier to
        // report its push and then lets the remaining answers land.
        ASSERT_TRUE(waitFor([&] { return cashier->havePush; }));
        settleNetwork();
    }

    // Three pieces in two lines. Both the delivery and the pickup test expect 5197.50 for them, so
    // delivery adds nothing to this order.
    const nlohmann::json items = nlohmann::json::array({{{"skuId", "2478"}, {"count", 2}}, {{"skuId", "3311"}, {"count", 1}}});
    std::vector<std::string> statistics;
};

// Each round is a whole purchase with one channel: compose, choose delivery, change the address,
// add an invoice, submit, pay, and check the server's order and the result page. It ends at the
// root screen so that the next round can open anew.
TEST_F(CheckoutTest, DeliveryToAnAddressFromTheBookWithAnInvoiceIsPaidThroughEachChannel) {
    struct Case {
        // The row of the channel in the cashier's table, which need not follow the order of these
        // cases: WeChat is row 2, Alipay row 3.
        long row;
        KVPayChannel channel;
    };
    const Case cases[] = {{0, KVPayChannel::UnionPay}, {2, KVPayChannel::WeChat}, {3, KVPayChannel::Alipay}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Emptied for each round, since the checks below expect no tracking event at all from a
        // purchase that succeeds.
        events.clear();
        auto screen = open({{"items", items.dump()}, {"bizId", "77"}});
        ASSERT_TRUE(screen);
        const auto composed = requests("/xhr/front/trade/order/standard/compose");
        ASSERT_EQ(composed.size(), 1u);
        // The route receives the goods as JSON text, but the request has to carry them as a real
        // array. Comparing with items rather than its dump proves the conversion.
        EXPECT_EQ(composed[0].json()["itemList"], items);
        // The route named no delivery, and -1 is how the request says that none is chosen. 0
        // stands for pickup and 1 for delivery.
        EXPECT_EQ(composed[0].json()["deliverMethod"], -1);
        // The bizId of the route ends up as the last part of this header.
        EXPECT_EQ(composed[0].header("QV-BIZID"), "qv.shop.app.77");

        // No method chosen yet: submitting asks for one.
        EXPECT_EQ(screen->selfView()->qvPayPriceL()->text(), "");
        ASSERT_TRUE(driver.tap(screen->selfView()->qvOnLineBtn()));
        EXPECT_TRUE(showsText("请选择收货方式"));
        EXPECT_TRUE(submits().empty());

        ASSERT_TRUE(driver.tapText("快递配送")) << screenText();
        driver.runUntilIdle();
        EXPECT_EQ(screen->deliveryType, 1);
        EXPECT_TRUE(showsText("张三")) << screenText();
        EXPECT_TRUE(showsText("138****5678"));
        EXPECT_TRUE(showsText("我要开发票"));
        // The total was empty before the tap and appears once a method is chosen.
        EXPECT_EQ(screen->selfView()->qvPayPriceL()->text(), "应付金额：¥5197.50");
        if (c.row == 0) EXPECT_TRUE(driver.renderToPNG((kvtest::pictureDir("QVOrderConfirm") / "checkout-delivery.png").string()));

        // Another address from the book: compose again with its id.
        ASSERT_TRUE(tapRow("张三")) << screenText();
        driver.settle(1);
        ASSERT_TRUE(driver.tapText("李四")) << screenText();
        driver.settle(1);
        // The count is 2 because open() cleared the list and its own compose was the first. A
        // request is counted before its answer is read, so the name in the model is awaited as
        // well.
        ASSERT_TRUE(waitFor([&] { return requests("/xhr/front/trade/order/standard/compose").size() == 2 && screen->batchModel->userAddress &&
                                         screen->batchModel->userAddress->name == "李四"; })) << screenText() << requests("/xhr/front/trade/order/standard/compose").size();
        settleNetwork();
        // Compose sends the id as text, while submit further down sends it as the number 9. JSON
        // comparison tells the two apart, so the quotes matter.
        EXPECT_EQ(requests("/xhr/front/trade/order/standard/compose")[1].json()["addressInfo"], (nlohmann::json{{"shipAddressId", "9"}}));
        EXPECT_EQ(eventNames(), std::vector<std::string>{}) << "successes are not recorded";
        // The compose answer keeps the server's method; the member picks delivery again.
        if (screen->deliveryType != 1) ASSERT_TRUE(driver.tapText("快递配送"));
        driver.runUntilIdle();

        // The invoice form answers through the registry.
        ASSERT_TRUE(tapRow("我要开发票")) << screenText();
        driver.settle(1);
        auto form = topScreen<ConfirmInvoiceForm>();
        ASSERT_TRUE(form);
        // The form is opened with JSON text, which has to be parsed before its fields can be read.
        EXPECT_EQ(nlohmann::json::parse(form->input).value("invoiceEnable", false), true);
        auto service = QVMediator::sharedInstance()->serviceForProtocol(std::string("QVInvoiceServiceProtocol"));
        // Checked before the send, so a service that is absent or lacks the method fails here with
        // a plain message.
        ASSERT_TRUE(service && service->respondsToSelector("invoiceInfoUpdate:"));
        // The kind and the title type decide the row's texts below. Only the inner normalInvoiceVO
        // is expected in the submit request, not this whole wrapper.
        const nlohmann::json invoice = {{"submitType", 1}, {"normalInvoiceVO", {{"type", 0}, {"titleType", 1}, {"title", "某某公司"}}}};
        // The answer is given while the form is still on top, and only then does the form go back.
        objc::send<void(const std::any&)>(service, "invoiceInfoUpdate:", std::any(invoice));
        lw_back(form);
        driver.settle(1);
        EXPECT_TRUE(showsText("普通发票")) << screenText();
        EXPECT_TRUE(showsText("单位"));

        ASSERT_TRUE(driver.tap(screen->selfView()->qvOnLineBtn()));
        // A second submit while the first is in flight sends nothing.
        screen->toCreateOrderAct(1, screen->payVia);
        payInCashier(c.row, c.channel);
        ASSERT_EQ(submits().size(), 1u);
        const nlohmann::json sent = submits()[0].json();
        EXPECT_EQ(sent["deliverMethod"], 1);
        EXPECT_EQ(sent["addressInfo"], (nlohmann::json{{"shipAddressId", 9}}));
        EXPECT_EQ(sent["invoiceSubmitDTO"], invoice["normalInvoiceVO"]);
        const auto created = KVBrandTrade::createdOrders(server());
        ASSERT_FALSE(created.empty());
        // The server is reset once per test, not per round, so orders add up over the loop and
        // this round's order is taken from the end.
        const nlohmann::json order = created.back();
        EXPECT_EQ(order["orderPriceInfo"]["realPrice"], "5197.50");
        EXPECT_EQ(order["userAddress"]["name"], "李四");
        // Asks the pay server itself, by trade number, so the page's word alone does not count as
        // payment.
        EXPECT_TRUE(KVBrandPay::isPaid(server(), KVBrandTrade::tradeNumber(server(), order["orderId"])));
        auto page = topScreen<PayTestWebPage>();
        ASSERT_TRUE(page);
        // The result page gets its address in the "url" parameter, and success and order type are
        // read from the query inside it.
        EXPECT_NE(page->query.value("url", "").find("isSuc=1"), std::string::npos);
        EXPECT_NE(page->query.value("url", "").find("orderType=1"), std::string::npos);
        EXPECT_TRUE(events.empty());
        JQRouter::instance()->popToRootViewControllerAnimated(false);
        driver.settle(1);
    }
    // The list gathers names over all the rounds, so these two checks ask only that each event
    // occurred, not how often.
    EXPECT_NE(std::find(statistics.begin(), statistics.end(), "show_composeorder_submitorder"), statistics.end());
    EXPECT_NE(std::find(statistics.begin(), statistics.end(), "click_composeorder_submitorder"), statistics.end());
}

// Opening with delivery 0 preselects pickup, so city, channel and total show without a tap. Paying
// at the store then leads past the cashier straight to the order's detail page.
TEST_F(CheckoutTest, PickupWithACityFromTheChooserAndPayingAtTheStore) {
    auto screen = open({{"items", items.dump()}, {"delivery", 0}});
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->deliveryType, 0);
    EXPECT_TRUE(showsText("提货城市"));
    EXPECT_TRUE(showsText("上海市")) << screenText();
    EXPECT_TRUE(showsText("线上支付")) << "the first channel is chosen";
    EXPECT_EQ(screen->selfView()->qvPayPriceL()->text(), "应付金额：¥5197.50");
    EXPECT_TRUE(driver.renderToPNG((kvtest::pictureDir("QVOrderConfirm") / "checkout-pickup.png").string()));

    // The chooser marks the chosen province and answers with the tapped city.
    ASSERT_TRUE(tapRow("提货城市"));
    driver.settle(1);
    auto chooser = topScreen<QVOrderCityViewController>();
    ASSERT_TRUE(chooser);
    // The list is loaded after the screen appears, so the marks can be checked only once the model
    // is there.
    ASSERT_TRUE(waitFor([&] { return chooser->cityListModel != nullptr; }));
    settleNetwork();
    // One flag for each entry of the list, 1 for the chosen one. The tap below moves the mark from
    // the first to the second, so the old one has to be taken off.
    EXPECT_EQ(chooser->bitArray, (std::vector<int>{1, 0, 0, 0}));
    // Asked directly with a null collection view and layout, so the size must not be worked out
    // from either.
    EXPECT_EQ(chooser->collectionViewLayoutSizeForItemAtIndexPath(nullptr, nullptr, NSIndexPath::indexPathForItem(0, 0)).width, 107);
    ASSERT_TRUE(driver.tapText("南京市")) << screenText();
    // Read before the clock moves: the mark changes at once, while the chooser leaves only in the
    // time advanced afterwards.
    EXPECT_EQ(chooser->bitArray, (std::vector<int>{0, 1, 0, 0}));
    driver.advance(0.4);
    driver.settle(1);
    // Compares the pointers: the chooser has to return to the same confirm screen, not to a new
    // one that lost its choices.
    EXPECT_EQ(topScreen<QVOrderPayViewController>(), screen);
    EXPECT_TRUE(showsText("南京市")) << screenText();

    // The pay-channel sheet: two channels, the current one checked; cancelling changes nothing.
    ASSERT_TRUE(tapRow("支付方式"));
    driver.settle(1);
    auto sheet = driver.findFirst<QVOrderPayViaBottomSheetView>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->frame().size.height, 60 + 110 + 10 + 50 + JQSafeAreaBottomHeight());
    ASSERT_EQ(sheet->items().size(), 2u);
    EXPECT_TRUE(sheet->items()[0]->indicatorIcon()->isHighlighted());
    EXPECT_FALSE(sheet->items()[1]->indicatorIcon()->isHighlighted());
    ASSERT_TRUE(driver.tapText("到店付款"));
    driver.settle(1);
    EXPECT_FALSE(driver.findFirst<QVOrderPayViaBottomSheetView>()) << "the sheet closed";
    // Type 1 is what the submit request has to carry as payChannel.
    EXPECT_EQ(screen->payVia->type, 1);
    EXPECT_TRUE(showsText("到店付款"));

    ASSERT_TRUE(driver.tap(screen->selfView()->qvOnLineBtn()));
    // No cashier opens here, because nothing is paid online. The web page is the next screen.
    ASSERT_TRUE(waitFor([&] { return topScreen<PayTestWebPage>() != nullptr; })) << screenText();
    ASSERT_EQ(submits().size(), 1u);
    const nlohmann::json sent = submits()[0].json();
    EXPECT_EQ(sent["deliverMethod"], 0);
    EXPECT_EQ(sent["payChannel"], 1);
    EXPECT_EQ(sent["selfPickUpSite"]["cityName"], "南京市");
    // The key must be absent for this order, not merely null, since contains() is true for a null
    // value too.
    EXPECT_FALSE(sent.contains("invoiceSubmitDTO"));
    const auto orders = KVBrandOrderBook::list(server(), kToken);
    // Exactly one order, because the book was reset in SetUp. The indexing below relies on it.
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0]["payChannel"], 1);
    EXPECT_EQ(topScreen<PayTestWebPage>()->query["url"],
              server().baseURL(KVServerHost::H5) + "/qv/order/detail?orderId=" + orders[0]["orderId"].get<std::string>());
}

TEST_F(CheckoutTest, APickupStoresAddressOpensAMapAppAtTheStore) {
    auto screen = open({{"items", items.dump()}, {"delivery", 0}});
    ASSERT_TRUE(screen);
    auto foot = driver.findFirst<QVOrderPayFootCell>();
    ASSERT_TRUE(foot) << screenText();
    // The shared helper taps twice, first with no map app installed and then with one, and
    // compares the address that was opened.
    expectTheAddressOpensAMapAtTheStore(foot->qvAddressBtn());
}

// Opens the sealed parameters the way the server would and compares them with the plain ones
// beside them. Then it gives the server a key that does not match and expects compose to be
// refused, with no further order.
TEST_F(CheckoutTest, ComposeAndSubmitCarryTheirParametersSealedUnderTheRequestKey) {
    // The server holds the key the app derives from its key image.
    const QVSafeObj key = QVSafeBase::getKey("qvinfo");
    // Both parts are optional and are dereferenced from here on.
    ASSERT_TRUE(key.safeKey && key.fileMD5);
    const std::string iv = QVSafeSettings::sharedInstance().requestIV().str();
    // The digest names the key: the request sends it as "QV-Info", and the server uses it to look
    // up the key to open with.
    KVBrandTrade::setRequestKey(server(), *key.fileMD5, *key.safeKey, iv);
    // What a request sent: its "QV-Info" and its sealed parameters opened.
    const auto opened = [&](const KVServerRequest& request) {
        nlohmann::json body = request.json();
        EXPECT_EQ(request.header("QV-Info"), *key.fileMD5);
        const auto plain = QVAESDecryptString(body.value("encryptParams", ""), *key.safeKey, iv);
        // Taken out so that the rest can equal the opened text, which does not contain itself.
        body.erase("encryptParams");
        EXPECT_TRUE(plain);
        // Parsing without exceptions: text that failed to open or is not JSON yields a value that
        // fails the caller's comparison instead of ending the test by a throw.
        return std::make_pair(plain ? nlohmann::json::parse(*plain, nullptr, false) : nlohmann::json(), body);
    };

    auto screen = open({{"items", items.dump()}, {"delivery", 0}});
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->selfView()->isErrorShown()) << screenText();
    ASSERT_TRUE(screen->batchModel);
    const auto composed = requests("/xhr/front/trade/order/standard/compose");
    ASSERT_EQ(composed.size(), 1u);
    const auto [sealedCompose, plainCompose] = opened(composed[0]);
    EXPECT_EQ(sealedCompose, plainCompose);
    EXPECT_EQ(sealedCompose["itemList"], items);

    ASSERT_TRUE(driver.tap(screen->selfView()->qvOnLineBtn()));
    ASSERT_TRUE(waitFor([&] { return topScreen<QVPaySDKViewController>() != nullptr; })) << screenText();
    ASSERT_EQ(submits().size(), 1u);
    const auto [sealedSubmit, plainSubmit] = opened(submits()[0]);
    EXPECT_EQ(sealedSubmit, plainSubmit);
    // The id that compose handed out has to come back in the submit, which ties the order to that
    // compose.
    EXPECT_EQ(sealedSubmit["transactionId"], screen->batchModel->transactionId);
    // The order exists once it is submitted, although nobody pays in this test.
    EXPECT_EQ(KVBrandOrderBook::list(server(), kToken).size(), 1u);
    JQRouter::instance()->popToRootViewControllerAnimated(false);
    driver.settle(1);

    // A server that holds another key, or only another key image's, refuses.
    const std::pair<std::string, std::string> others[] = {{*key.fileMD5, std::string(32, 'x')},
                                                          {std::string(32, '0'), *key.safeKey}};
    for (const auto& [info, otherKey] : others) {
        // Cleared first so that the server holds this round's pair alone and not the matching one
        // set at the start.
        KVBrandTrade::clearRequestKeys(server());
        KVBrandTrade::setRequestKey(server(), info, otherKey, iv);
        auto refused = open({{"items", items.dump()}, {"delivery", 0}});
        ASSERT_TRUE(refused);
        EXPECT_TRUE(refused->selfView()->isErrorShown());
        EXPECT_TRUE(showsText("请求参数错误")) << screenText();
        JQRouter::instance()->popToRootViewControllerAnimated(false);
        driver.settle(1);
    }
    EXPECT_EQ(KVBrandOrderBook::list(server(), kToken).size(), 1u);
}

// Three groups share this test: a refusal at submit, a compose without pay channels, and compose
// answers that cannot be used. They leave the button disabled, usable and hidden, in that order.
TEST_F(CheckoutTest, RefusalsAndBrokenAnswersNeverMakeAnOrderLookPaid) {
    // Sold out: the message shows and submitting stays off until a city is chosen.
    KVBrandTrade::setSoldOut(server(), true);
    auto screen = open({{"items", items.dump()}, {"delivery", 0}});
    ASSERT_TRUE(screen);
    ASSERT_TRUE(driver.tap(screen->selfView()->qvOnLineBtn()));
    // The request is listed before its answer is handled, so the wait also needs the screen to
    // have finished submitting.
    ASSERT_TRUE(waitFor([&] { return submits().size() == 1 && !screen->isSubmitting(); }));
    settleNetwork();
    EXPECT_TRUE(showsText("门店已售罄"));
    EXPECT_FALSE(screen->selfView()->qvOnLineBtn()->isEnabled());
    EXPECT_EQ(screen->selfView()->qvOnLineBtn()->currentTitle(), "门店已售罄");
    ASSERT_EQ(eventNames(), std::vector<std::string>{"special_composeorder_submit"});
    // The HTTP status was 200 and the refusal came as the body's own code, so the message has to
    // carry both numbers.
    EXPECT_EQ(events[0].parameters["errorMsg"], "http error,code = 200,code = 4031");
    // A new compose does not lift it; only a chosen pickup city does.
    KVBrandTrade::setSoldOut(server(), false);
    // The compose made by opening is already counted, so the wait below looks for one more than
    // this.
    const size_t composedBefore = requests("/xhr/front/trade/order/standard/compose").size();
    screen->refreshStaticDataWithAddressId(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return requests("/xhr/front/trade/order/standard/compose").size() == composedBefore + 1; }));
    settleNetwork();
    EXPECT_FALSE(screen->selfView()->qvOnLineBtn()->isEnabled());
    auto city = QVPickUpAdrressModel::modelWithJSON({{"provinceId", "320000"}, {"cityName", "苏州市"}, {"provinceName", "江苏省"}});
    // Handing the city over directly skips the chooser screen. It restores both the button's state
    // and its title.
    screen->finishedPickup(city);
    EXPECT_TRUE(screen->selfView()->qvOnLineBtn()->isEnabled());
    EXPECT_EQ(screen->selfView()->qvOnLineBtn()->currentTitle(), "提交订单");
    JQRouter::instance()->popToRootViewControllerAnimated(false);
    driver.settle(1);

    // Without pay channels: no pay row and a crash report, but submit stays
    // usable under its own title and sends the channel last chosen, or 0.
    struct Channels {
        const char* name;
        const char* chosenFirst;  // a channel picked in the sheet before the list went empty
        int64_t sent;
    };
    const Channels channelCases[] = {{"none ever chosen", nullptr, 0}, {"one chosen before", "到店付款", 1}};
    for (const Channels& c : channelCases) {
        SCOPED_TRACE(c.name);
        // Old reports are dropped in each round, so the first one found below belongs to this
        // case.
        Bugly::resetForTesting();
        // A JSON null leaves the server its usual channels, so that one can be picked in the
        // sheet, while an empty array means there are none.
        KVBrandTrade::setPayChannels(server(), c.chosenFirst ? nlohmann::json(nullptr) : nlohmann::json::array());
        screen = open({{"items", items.dump()}, {"delivery", 0}});
        ASSERT_TRUE(screen);
        if (c.chosenFirst) {
            ASSERT_TRUE(tapRow("支付方式"));
            driver.settle(1);
            ASSERT_TRUE(driver.tapText(c.chosenFirst)) << screenText();
            driver.settle(1);
            KVBrandTrade::setPayChannels(server(), nlohmann::json::array());
            const size_t before = requests("/xhr/front/trade/order/standard/compose").size();
            // Composing again on the same screen brings the empty list in while the earlier choice
            // is still held. A new screen would have no choice to keep.
            screen->refreshStaticDataWithAddressId(std::nullopt);
            ASSERT_TRUE(waitFor([&] { return requests("/xhr/front/trade/order/standard/compose").size() == before + 1; }));
            settleNetwork();
        }
        EXPECT_FALSE(showsText("支付方式")) << screenText();
        ASSERT_FALSE(Bugly::recordedReports().empty());
        EXPECT_EQ(Bugly::recordedReports()[0].domain, "QVOrder");
        const auto button = screen->selfView()->qvOnLineBtn();
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(button->currentTitle(), "提交订单");
        EXPECT_FALSE(showsText("门店已售罄")) << screenText();
        server().clearRequests();
        ASSERT_TRUE(driver.tap(button));
        ASSERT_TRUE(waitFor([&] { return submits().size() == 1 && !screen->isSubmitting(); }));
        settleNetwork();
        // With no choice ever made 0 is sent. After the store channel was picked, 1 is still sent
        // though the list no longer offers it.
        EXPECT_EQ(submits()[0].json()["payChannel"], c.sent);
        JQRouter::instance()->popToRootViewControllerAnimated(false);
        driver.settle(1);
    }
    // Puts the usual channels back, so the cases below fail for their own reason only.
    KVBrandTrade::setPayChannels(server(), nullptr);

    // Broken compose answers: a clear state, nothing to submit.
    const std::string path = "/xhr/front/trade/order/standard/compose";
    struct Case {
        const char* name;
        // An empty function means that the server's own compose route answers, as the unknown
        // goods need.
        std::function<KVServerResponse()> answer;
        const char* shown;
    };
    // The first case shows that the HTTP status outweighs a body that reads as success. The third
    // is cut off in the middle and still labelled as JSON.
    const Case cases[] = {
        {"HTTP 500 with a success body", [] { return KVServerResponse::json(KVLocalServer::envelope({{"storeList", nlohmann::json::array()}}), 500); }, nullptr},
        {"success without data", [] { return KVServerResponse::envelope(nullptr); }, nullptr},
        {"not JSON", [] { return KVServerResponse::text("{\"code\": 2000, \"data\": {", "application/json"); }, nullptr},
        {"unknown goods", nullptr, "商品不存在"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Installing again brings back the server's own compose route after a round that replaced
        // it. The last case depends on that.
        KVBrandTrade::install(server());
        // The answer is captured by copy because the route lives on in the shared server after
        // this table is gone.
        if (c.answer) server().route(KVServerHost::API, "POST", path, [answer = c.answer](const KVServerRequest&) { return answer(); });
        const nlohmann::json goods = c.answer ? items : nlohmann::json::array({{{"skuId", "nope"}, {"count", 1}}});
        screen = open({{"items", goods.dump()}});
        ASSERT_TRUE(screen);
        EXPECT_TRUE(screen->selfView()->isErrorShown());
        if (c.shown) EXPECT_TRUE(showsText(c.shown)) << screenText();
        // An answer without data is an error state and nothing more.
        if (!c.shown) EXPECT_FALSE(showsText("订单信息有误")) << screenText();
        // Hidden, not just disabled as when sold out: without a model there is nothing to submit.
        EXPECT_TRUE(screen->selfView()->qvOnLineBtn()->isHidden());
        EXPECT_TRUE(submits().empty());
        JQRouter::instance()->popToRootViewControllerAnimated(false);
        driver.settle(1);
    }
}

TEST_F(CheckoutTest, RowsShowTheirModelsTheTolerantWay) {
    // Masking keeps the first three and the last four of eleven digits.
    const std::pair<const char*, const char*> mobiles[] = {
        {"13812345678", "138****5678"}, {"138000", "138***"}, {"13", "13"}, {"", ""}};
    for (const auto& [raw, shown] : mobiles) EXPECT_EQ(QVOrderMaskedMobile(raw), shown) << raw;

    // The invoice row reads the dictionary's kind and title type.
    auto cell = std::make_shared<QVOrderPayHeadCell>(UITableViewCellStyle::Default, "QVOrderPayHeadCell");
    struct Invoice {
        nlohmann::json dict;
        const char* title;
        const char* content;
        // Whether showing the row records a statistics event. That happens unless the dictionary
        // says it was already exposed.
        bool recorded;
    };
    // In the last case the kind is the text "0" and not a number, so it does not count as a kind
    // and the row keeps its default title, although an invoice is present.
    const Invoice invoices[] = {
        {{{"exposed", false}}, "我要开发票", "", true},
        {{{"submitType", 2}, {"addTaxInvoiceVO", {{"type", 1}, {"titleType", 1}}}, {"exposed", true}}, "增值税发票", "单位", false},
        {{{"submitType", 0}, {"normalInvoiceVO", {{"type", 0}, {"titleType", 0}}}}, "普通发票", "个人", true},
        {{{"submitType", "0"}, {"normalInvoiceVO", {{"type", 0}}}}, "我要开发票", "", true},
    };
    for (const Invoice& i : invoices) {
        statistics.clear();
        // One cell serves all the cases, so what the previous one showed has to be cleared, or an
        // empty content could not be told from a leftover.
        cell->prepareForReuse();
        cell->customCellInvoice(cell, std::make_shared<QVOrderJSONModel>(i.dict));
        EXPECT_EQ(cell->qvTitleL()->text(), i.title) << i.dict.dump();
        EXPECT_EQ(cell->qvContentL()->text(), i.content) << i.dict.dump();
        EXPECT_EQ(statistics.size(), i.recorded ? 1u : 0u) << i.dict.dump();
    }
    // The pay-method row hides its arrow for a single channel.
    cell->prepareForReuse();
    cell->customCellPayVia(cell, std::make_shared<QVOrderJSONModel>(nlohmann::json{{"title", "线上支付"}, {"isSingle", true}}));
    EXPECT_TRUE(cell->qvIndicator()->isHidden());
    // Values of the wrong type count as absent: the number 3 gives no title, and the text "yes" is
    // not true, so the arrow comes back.
    cell->customCellPayVia(cell, std::make_shared<QVOrderJSONModel>(nlohmann::json{{"title", 3}, {"isSingle", "yes"}}));
    EXPECT_FALSE(cell->qvIndicator()->isHidden());
    EXPECT_EQ(cell->qvContentL()->text(), "");

    // The pickup-city name: the province for municipalities.
    QVPickUpAdrressModel shanghai, nanjing, empty;
    shanghai.provinceName = "上海市";
    shanghai.cityName = "市辖区";
    nanjing.provinceName = "江苏省";
    nanjing.cityName = "南京市";
    // The city field of this model holds only a general word for urban districts, so the province
    // has to supply the name.
    EXPECT_EQ(QVOrderPickupCityName(shanghai), "上海市");
    EXPECT_EQ(QVOrderPickupCityName(nanjing), "南京市");
    EXPECT_EQ(QVOrderPickupCityName(empty), "");
}

TEST_F(CheckoutTest, AmountsAreExactHundredthsAndCityListsWithoutNamesStillShow) {
    // Money texts are read into whole cents and written back exactly.
    const std::pair<const char*, std::optional<int64_t>> texts[] = {
        {"0.10", 10}, {"2199.5", 219950}, {"1499", 149900}, {"1e3", std::nullopt}, {"-1.00", std::nullopt},
        {"1.234", std::nullopt}, {"", std::nullopt}, {"0x10", std::nullopt}};
    for (const auto& [text, cents] : texts) EXPECT_EQ(KVBrandTrade::centsOf(text), cents) << text;
    EXPECT_EQ(KVBrandTrade::centsText(519750), "5197.50");
    EXPECT_EQ(KVBrandTrade::centsText(5), "0.05");

    // Three lines of 0.10 (a sum binary floating point gets wrong) plus freight.
    auto screen = open({{"items", nlohmann::json::array({{{"skuId", "5001"}, {"count", 3}}}).dump()}, {"delivery", 1}});
    ASSERT_TRUE(screen);
    // 3 × 0.10 gives 0.30 for the goods, and the freight adds 10.00. In doubles the first sum
    // would be 0.30000000000000004.
    EXPECT_EQ(screen->selfView()->qvPayPriceL()->text(), "应付金额：¥10.30");
    EXPECT_TRUE(showsText("¥0.30")) << screenText();
    JQRouter::instance()->popToRootViewControllerAnimated(false);
    driver.settle(1);

    // Cities without names show empty, nothing is marked, nothing fails.
    KVBrandTrade::setPickupCities(server(), nlohmann::json::array({{{"provinceId", "1"}}, {{"cityName", 5}, {"provinceId", 2}}}));
    // The empty object means that no city was chosen before, so there is nothing to mark.
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://pickupcity", {{"pickupCity", nlohmann::json::object()}});
    driver.advance(0.6);
    auto chooser = topScreen<QVOrderCityViewController>();
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(waitFor([&] { return chooser->cityListModel != nullptr; }));
    ASSERT_EQ(chooser->cityListModel->cityList.size(), 2u);
    EXPECT_EQ(chooser->bitArray, (std::vector<int>{0, 0}));
    EXPECT_EQ(QVOrderPickupCityName(*chooser->cityListModel->cityList[1]), "");
}

// The route's "delivery" is a number from outside: one no integer holds
// saturates, a fraction is cut, a text counts by its leading digits.
TEST(CheckoutRouteTest, ADeliveryNoIntegerHoldsSaturates) {
    // This test runs without the fixture, so it prepares the environment itself. The screen is
    // only built and handed its route, not shown.
    KVTestDriver::prepareEnvironment();
    constexpr int64_t kMost = std::numeric_limits<int64_t>::max(), kLeast = std::numeric_limits<int64_t>::min();
    // The parsed number is 2^64 - 1, which JSON keeps as unsigned. A plain cast to int64_t would
    // turn it into -1, the value that stands for no method chosen, so it has to stop at the
    // maximum.
    const std::pair<nlohmann::json, int64_t> cases[] = {
        {1, 1},  {2.5, 2}, {1e300, kMost}, {-1e300, kLeast}, {nlohmann::json::parse("18446744073709551615"), kMost},
        {"2", 2}};
    for (const auto& [delivery, read] : cases) {
        auto screen = std::make_shared<QVOrderPayViewController>();
        auto param = std::make_shared<LWControllerRouteParam>();
        // The params are stored as exactly nlohmann::json, since reading them back from std::any
        // works only for the very same type.
        param->params = nlohmann::json{{"delivery", delivery}};
        screen->receiveRoute(param);
        EXPECT_EQ(screen->deliveryType, read) << delivery.dump();
    }
}

}  // namespace
}  // namespace confirmtest
