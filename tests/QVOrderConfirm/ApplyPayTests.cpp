// Apply-pay for won reservations: the batch loaded for the member's records,
// the rows and the countdown, creating the order once, paying it through
// the cashier with a channel stand-in, and the failures of each step.
#include "ConfirmTestSupport.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "Dispatch/DispatchRuntime.h"
#include "Dispatch/KVClock.h"
#include "JQUI/Popup/JQAlertView.h"
#include "QVOrderConfirm/QVApplyPayViewController.h"
#include "QVOrderConfirm/QVOrderConfirmSupport.h"
#include "QVPaymentCollection/QVPaySDKViewController.h"
#include "qvpaySdk/UnionPayViewController.h"

namespace confirmtest {
namespace {

// Waits until no background queue has work queued or running, without
// running the main queue: what a background tick posts to the main queue
// is then queued there and has not run yet. The advance that made a tick
// due queued it before returning, so the count cannot read zero early.
bool awaitBackgroundQueues(double realSeconds = 10) {
    // The deadline is real time from steady_clock, because this wait is for threads that are
    // really running. When the time is up the function returns false instead of hanging, so a
    // caller has to check the result before it relies on the queues being empty.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (kv::dispatch::runtime().backgroundPending.load() != 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// Fixture for the cases below. open() returns the screen after its batch request has been sent and
// the network has settled, and confirm() presses on through the alert that a tapped pay button
// leaves on the screen. A test therefore opens, taps a pay button and confirms, in that order.
class ApplyPayTest : public ConfirmTest {
protected:
    // Opens the screen for the records and waits for the batch.
    std::shared_ptr<QVApplyPayViewController> open(const nlohmann::json& ids) {
        // The screen's own request is the one after those the log holds
        // already: a case that did not clear the log still waits for it.
        const size_t before = requests("/xhr/front/trade/order/place/batch/get").size();
        // The ids travel as JSON text inside the query, so an array holding the string 41 arrives
        // as ["41"] under orderIdList. Tests pass the ids as strings for that reason, except where
        // the list itself is empty.
        JQRouter::instance()->pushViewControllerByUrl("zuderezado://placeorder", {{"orderIdList", ids.dump()}});
        driver.advance(0.6);
        auto screen = topScreen<QVApplyPayViewController>();
        EXPECT_TRUE(screen);
        // The EXPECT above records the failure without leaving the function, so null is returned
        // here. Callers need ASSERT_TRUE(screen) before they dereference it.
        if (!screen) return nullptr;
        // The wait ends when exactly one more batch request is logged and the view has content.
        // Its result is not checked here, so a timeout shows up in the assertions of the calling
        // test.
        waitFor([&] { return requests("/xhr/front/trade/order/place/batch/get").size() == before + 1 && !screen->view()->subviews().empty(); });
        settleNetwork();
        return screen;
    }
    // Confirms the alert that a pay button opened.
    void confirm(const std::shared_ptr<QVApplyPayViewController>& screen) {
        // A fatal assertion in a helper returns from the helper alone. The calling test goes on
        // after a failed confirm(), and its next wait or assertion has to stop it.
        ASSERT_TRUE(screen->shownAlert());
        ASSERT_TRUE(driver.tapText("继续支付")) << screenText();
    }
};

// Walks the whole path once per channel outcome: batch, alert, order, cashier, result page, and a
// second try with the same record. Nothing resets the server between rounds, so the order book
// keeps the earlier orders. That is why the size of the book is not checked and its front entry is
// compared with the order id the cashier received.
TEST_F(ApplyPayTest, AWonReservationIsOrderedOnceAndPaidThroughTheCashier) {
    struct Case {
        KVPayChannelOutcome outcome;
        bool paid;
        const char* tracked;  // the failure event recorded, nullptr: none
    };
    const Case cases[] = {
        {KVPayChannelOutcome::Success, true, nullptr},
        {KVPayChannelOutcome::Failure, false, "special_placeorder_paycallback"},
        {KVPayChannelOutcome::Cancel, false, "special_placeorder_paycallback"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        // The list of events is compared as a whole at the end of the round, so one left from the
        // previous outcome would fail the comparison.
        events.clear();
        const int64_t id = seedWonReservation();
        // Emptying the log makes the create request counted and read by index below belong to this
        // round.
        server().clearRequests();
        auto screen = open(nlohmann::json::array({std::to_string(id)}));
        ASSERT_TRUE(screen);
        const auto view = screen->selfView();
        EXPECT_FALSE(view->isErrorShown());
        EXPECT_EQ(view->qvPayPriceL()->text(), "合计：¥1499.00");
        EXPECT_TRUE(showsText("门店S100")) << screenText();
        EXPECT_TRUE(showsText("典藏酒 500ml"));
        EXPECT_TRUE(showsText("门店自提"));
        EXPECT_TRUE(showsText("提货规则"));
        if (c.paid) EXPECT_TRUE(driver.renderToPNG((kvtest::pictureDir("QVOrderConfirm") / "apply-pay.png").string()));
        EXPECT_FALSE(view->qvOnLineBtn()->isHidden());
        EXPECT_FALSE(view->qvOffLineBtn()->isHidden());
        EXPECT_TRUE(screen->isTimerRunning());
        // The label cuts fractions off, so as soon as a little of the 29 minutes has gone it reads
        // 00:28:59. Comparing five characters leaves the seconds free, and the check holds however
        // long the steps before it took within that minute.
        driver.advance(0.3);
        // 29 minutes left of the pay window.
        EXPECT_EQ(view->qvPayTimeL()->text().substr(0, 5), "00:28");

        // The script has to be in place before the pay button in the cashier is tapped, since the
        // outcome of the round comes from it. Its address is on the same local payment host that
        // is asked at the end whether the order is paid.
        KVPayChannelSimulator::shared().setScript(
            KVPayChannel::UnionPay,
            {c.outcome, true, 1, server().baseURL(KVServerHost::Pay, false) + "/settle-api-server/local/settle"});
        ASSERT_TRUE(driver.tap(view->qvOnLineBtn()));
        confirm(screen);
        // A second confirmation while the order is being made sends nothing.
        screen->toCreateOrderAct(0);
        // The requests are counted after the cashier is on top, when the create answer has been
        // handled. Counting right after the second confirmation could miss a request that was
        // still on its way.
        ASSERT_TRUE(waitFor([&] { return topScreen<QVPaySDKViewController>() != nullptr; })) << screenText();
        EXPECT_EQ(requests("/xhr/front/trade/order/place/batch/create").size(), 1u);
        const nlohmann::json created = requests("/xhr/front/trade/order/place/batch/create")[0].json();
        EXPECT_EQ(created["deliverMethod"], "0");
        EXPECT_EQ(created["payChannel"], 0);
        EXPECT_EQ(created["reservationRecordIdList"], nlohmann::json::array({std::to_string(id)}));

        // The order is in the member's book, registered with the payment host.
        const auto orders = KVBrandOrderBook::list(server(), kToken);
        // Calling front() on an empty JSON array is undefined, so an empty book has to end the
        // test here.
        ASSERT_FALSE(orders.empty());
        const std::string orderId = orders.front()["orderId"];
        EXPECT_EQ(orders.front()["orderPriceInfo"]["realPrice"], "1499.00");
        EXPECT_FALSE(KVBrandTrade::tradeNumber(server(), orderId).empty());

        auto bridge = topScreen<QVPaySDKViewController>();
        EXPECT_EQ(bridge->orderId, orderId);
        EXPECT_EQ(bridge->totalPrice, "1499.00");
        driver.advance(0.5);
        ASSERT_TRUE(driver.tap(bridge->payButton()));
        RunLoop::main().runUntil([] { return UnionPayViewController::requestPayFlag(); }, 10);
        driver.advance(1);
        // The stack is read after havePush is set, because until then the bridge may still be the
        // top screen and the lookup of the web page would find nothing.
        ASSERT_TRUE(waitFor([&] { return bridge->havePush; }));
        settleNetwork();
        // The bridge gives way to the H5 result page the screen named.
        auto page = topScreen<PayTestWebPage>();
        ASSERT_TRUE(page);
        const std::string url = page->query.value("url", "");
        // rfind with start position 0 can match at the beginning of the text and nowhere else, so
        // a result of 0 means that the address starts with this prefix. Whatever follows isSuc is
        // left open.
        EXPECT_EQ(url.rfind(server().baseURL(KVServerHost::H5) + "/qv/payResult?appConfig=1_1_1&isSuc=" + (c.paid ? "1" : "0"), 0), 0u)
            << url;
        // The server is asked separately from the page address: after a failure or a cancel the
        // order exists and must still be unpaid, and isSuc=0 alone would not prove that.
        EXPECT_EQ(KVBrandPay::isPaid(server(), KVBrandTrade::tradeNumber(server(), orderId)), c.paid);
        if (c.tracked) {
            ASSERT_EQ(eventNames(), std::vector<std::string>{c.tracked});
        } else {
            EXPECT_TRUE(events.empty());
        }

        // The record became an order: the batch cannot be placed again.
        server().clearRequests();
        auto again = open(nlohmann::json::array({std::to_string(id)}));
        ASSERT_TRUE(again);
        EXPECT_TRUE(showsText("申购单已下单，请勿重复支付")) << screenText();
        EXPECT_TRUE(again->selfView()->isErrorShown());
        // Returning to the root and letting the animations finish removes both the result page and
        // the refused screen, so the next round looks up its screens on a clean stack.
        JQRouter::instance()->popToRootViewControllerAnimated(false);
        driver.settle(1);
    }
}

// Store payment skips the cashier: confirming creates the order with payChannel 1, where the
// online path sends 0, and goes straight to the order detail page. The second half checks the
// address builder by itself with ids the server would not normally produce.
TEST_F(ApplyPayTest, PayingAtTheStoreOpensTheOrderDetailWithTheIdEncoded) {
    const int64_t id = seedWonReservation("3311", "S200");
    auto screen = open(nlohmann::json::array({std::to_string(id)}));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(driver.tap(screen->selfView()->qvOffLineBtn()));
    EXPECT_TRUE(showsText("请于有效期内前往门店支付并提货，选择后支付方式无法更改"));
    confirm(screen);
    ASSERT_TRUE(waitFor([&] { return topScreen<PayTestWebPage>() != nullptr; }));
    const auto orders = KVBrandOrderBook::list(server(), kToken);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0]["payChannel"], 1);
    EXPECT_EQ(topScreen<PayTestWebPage>()->query["url"],
              server().baseURL(KVServerHost::H5) + "/qv/order/detail?orderId=" + orders[0]["orderId"].get<std::string>());
    EXPECT_EQ(eventNames(), std::vector<std::string>{});

    // Server ids cannot add query fields to a page address.
    const std::pair<const char*, const char*> ids[] = {{"A1", "A1"}, {"1&status=0", "1%26status%3D0"}, {"订单 1", "%E8%AE%A2%E5%8D%95%201"}};
    // Characters with a meaning in a query are escaped: & becomes %26 and = becomes %3D, so
    // "1&status=0" stays one orderId value instead of adding a status field. A space becomes %20,
    // not a plus sign, and Chinese characters are escaped as their UTF-8 bytes, three for each of
    // the two here.
    for (const auto& [raw, encoded] : ids)
        EXPECT_EQ(QVOrderDetailPageURL(raw), server().baseURL(KVServerHost::H5) + "/qv/order/detail?orderId=" + encoded);
}

TEST_F(ApplyPayTest, TheOnlineAlertShowsTheServersTipWithItsStyling) {
    // A red, bold middle segment between two plain ones; the store alert
    // keeps its own message whatever the server sends.
    KVBrandTrade::setPayDialogTip(server(), nlohmann::json::parse(R"([
        {"value": "请在"},
        {"value": "15分钟", "color": "#FF0000", "bold": true, "fontSize": 16},
        {"value": "内完成付款"},
        "not a segment"])"));
    const int64_t id = seedWonReservation();
    auto screen = open(nlohmann::json::array({std::to_string(id)}));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->payDialogTip);

    ASSERT_TRUE(driver.tap(screen->selfView()->qvOnLineBtn()));
    ASSERT_TRUE(screen->shownAlert());
    const auto shown = screen->shownAlert()->noticeInfoLabel()->attributedText();
    ASSERT_TRUE(shown);
    // The three objects are joined in order without separators, and the plain string at the end of
    // the list is dropped without spoiling the segments before it.
    EXPECT_EQ(shown->string(), "请在15分钟内完成付款");
    const NSAttributes plain = shown->attributesAtIndex(0);
    NSRange run{};
    // Positions count characters, not UTF-8 bytes. The first segment has two characters at 0 and
    // 1, so the coloured one starts at 2, and its two digits and two Chinese characters make a run
    // of 4.
    const NSAttributes coloured = shown->attributesAtIndex(2, &run);
    EXPECT_EQ(run.location, 2u);
    EXPECT_EQ(run.length, 4u);
    ASSERT_TRUE(coloured.foregroundColor);
    EXPECT_EQ(*coloured.foregroundColor, UIColor::colorWithRed(1, 0, 0, 1));
    ASSERT_TRUE(coloured.font);
    EXPECT_EQ(coloured.font->pointSize(), 16);
    EXPECT_NE(plain.foregroundColor, coloured.foregroundColor);
    // The server's tip replaces the built-in online message; the two must not appear together.
    EXPECT_FALSE(showsText("请您尽快完成付款，否则订单将会自动取消"));
    ASSERT_TRUE(driver.tapText("返回"));
    driver.settle(1.1);

    ASSERT_TRUE(driver.tap(screen->selfView()->qvOffLineBtn()));
    EXPECT_TRUE(showsText("请于有效期内前往门店支付并提货，选择后支付方式无法更改")) << screenText();
    EXPECT_FALSE(showsText("15分钟"));
}

// A batch is accepted or refused as a whole: one valid won record does not save it when it is
// listed twice or stands beside an unknown id. Another member's record gets the same answer as one
// that does not exist.
TEST_F(ApplyPayTest, TheServerRefusesBatchesThatAreNotTheMembersWonAndUnpaidRecords) {
    const int64_t won = seedWonReservation("2478");
    const int64_t lost = seedWonReservation("3311", "S100", "lost");
    // The record seeded between the two logins belongs to the other member. The second logIn() has
    // to come before the screens are opened, or the ownership case would ask for the member's own
    // record.
    logIn("another-member");
    const int64_t others = seedWonReservation("2478", "S300");
    logIn();
    // The screen text is read before the pair is returned, so the loop can pop the screen
    // afterwards without losing what it showed.
    const auto batch = [&](const nlohmann::json& ids) {
        server().clearRequests();
        auto screen = open(ids);
        return std::make_pair(screen, screenText());
    };
    struct Case {
        nlohmann::json ids;
        const char* shown;
    };
    const Case cases[] = {
        {nlohmann::json::array(), "请选择申购单"},
        {nlohmann::json::array({std::to_string(others)}), "申购单不存在"},
        {nlohmann::json::array({std::to_string(lost)}), "申购单未中签"},
        {nlohmann::json::array({std::to_string(won), std::to_string(won)}), "申购单重复"},
        {nlohmann::json::array({std::to_string(won), "999999"}), "申购单不存在"},
    };
    for (const Case& c : cases) {
        auto [screen, text] = batch(c.ids);
        ASSERT_TRUE(screen);
        EXPECT_NE(text.find(c.shown), std::string::npos) << c.ids.dump() << "\n" << text;
        EXPECT_TRUE(screen->selfView()->isErrorShown());
        EXPECT_TRUE(screen->selfView()->qvOnLineBtn()->isHidden());
        JQRouter::instance()->popToRootViewControllerAnimated(false);
        driver.settle(1);
    }
    // Past its pay window a won record cannot be ordered either.
    KVBrandReservation::setNow(server(), KVBrandReservation::now(server()) + 31LL * 60 * 1000);
    // The server clock has moved 31 × 60 × 1000 = 1,860,000 ms ahead. A newly seeded record has
    // about 29 minutes left, so this one is past its window although nothing else about it
    // changed.
    auto [late, text] = batch(nlohmann::json::array({std::to_string(won)}));
    EXPECT_NE(text.find("支付时间已过，申购失效"), std::string::npos) << text;
    // The book is checked once at the end, which covers the refused batches of the whole test.
    EXPECT_TRUE(KVBrandOrderBook::list(server(), kToken).empty());
}

// Each case replaces the answer to the batch request, so the record id sent with it does not have
// to be known to the server after the reset.
TEST_F(ApplyPayTest, BrokenAnswersShowAMessageAndNeverAPaidOrder) {
    const int64_t id = seedWonReservation();
    const std::string getPath = "/xhr/front/trade/order/place/batch/get";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* shown;  // the toast, nullptr: none
        const char* tracked;
    };
    const Case cases[] = {
        {"busy (HTTP 429)", [&] { KVServerFault f; f.httpStatus = 429; server().setFault(KVServerHost::API, "POST", getPath, f); },
         kQVOrderBusyText, "http error,code = 429"},
        {"4030 with a message", [&] { KVServerFault f; f.envelopeCode = 4030; f.envelopeMessage = "活动太火爆"; server().setFault(KVServerHost::API, "POST", getPath, f); },
         "活动太火爆", "biz error,code = 4030"},
        {"4292 without a message", [&] { KVServerFault f; f.envelopeCode = 4292; f.envelopeMessage = ""; server().setFault(KVServerHost::API, "POST", getPath, f); },
         kQVOrderBusyText, "biz error,code = 4292"},
        {"not JSON", [&] { KVServerFault f; f.malformedJSON = true; server().setFault(KVServerHost::API, "POST", getPath, f); },
         nullptr, nullptr},
        {"HTTP 500 with a success body", [&] {
             // The body alone would pass as a success. The expected event names the HTTP code,
             // which shows that the status is judged before the envelope.
             server().route(KVServerHost::API, "POST", getPath, [](const KVServerRequest&) {
                 return KVServerResponse::json(KVLocalServer::envelope({{"transactionId", "T"}}), 500);
             });
         }, nullptr, "http error,code = 500"},
        {"success without data", [&] {
             server().route(KVServerHost::API, "POST", getPath, [](const KVServerRequest&) {
                 return KVServerResponse::envelope(nullptr);
             });
         }, nullptr, "bizCode 2000，但是 data 类型不对或者为空"},
        {"wrong-typed fields", [&] {
             // Each field here has the wrong type: a text for the list and for the remaining time,
             // a number for the price, and the channel type as text. The screen must read what it
             // can and fall back to empty values for the rest.
             server().route(KVServerHost::API, "POST", getPath, [](const KVServerRequest&) {
                 return KVServerResponse::envelope({{"batchPlaceOrderTOList", "x"}, {"payChannelList", {{{"type", "0"}, {"desc", 5}}}},
                                                    {"orderPrice", 3}, {"remainTime", "soon"}, {"orderRuleInfo", {{"content", 7}}}});
             });
         }, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset clears what the previous case arranged, and the services are then installed
        // again. arrange() has to run after the installs, because it overrides the answer for a
        // path they serve.
        server().reset();
        KVBrandReservation::install(server());
        KVBrandAddress::install(server());
        KVBrandPay::install(server());
        KVBrandTrade::install(server());
        events.clear();
        c.arrange();
        auto screen = open(nlohmann::json::array({std::to_string(id)}));
        ASSERT_TRUE(screen);
        // A null entry skips its check and does not assert that nothing was shown or recorded.
        // Where absence matters, as for a success without data, the branches below test it
        // directly.
        if (c.shown) EXPECT_TRUE(showsText(c.shown)) << screenText();
        if (c.tracked) {
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events[0].parameters["errorMsg"], c.tracked);
        }
        // The branch is chosen by the text of the case name, so renaming a case in the table
        // without changing it here would send it to the general error checks. Wrapping the name in
        // std::string compares contents, not pointers.
        if (std::string(c.name) == "wrong-typed fields") {
            // Read the tolerant way: the channel of type "0" (a text) is online,
            // a price that is no object shows an empty total, no countdown runs.
            EXPECT_FALSE(screen->selfView()->isErrorShown());
            EXPECT_EQ(screen->selfView()->qvPayPriceL()->text(), "合计：");
            EXPECT_FALSE(screen->isTimerRunning());
            EXPECT_EQ(screen->selfView()->qvPayTimeL()->text(), "00:00:00");
        } else if (std::string(c.name) == "success without data") {
            // Recorded, nothing shown: no rows, no error state, no message, no pay button.
            EXPECT_FALSE(screen->selfView()->isErrorShown());
            EXPECT_FALSE(showsText("订单信息有误")) << screenText();
            EXPECT_EQ(screen->numberOfSectionsInTableView(screen->selfView()->qvTableView().get()), 0);
            EXPECT_TRUE(screen->selfView()->qvOnLineBtn()->isHidden());
            EXPECT_TRUE(screen->selfView()->qvOffLineBtn()->isHidden());
        } else {
            EXPECT_TRUE(screen->selfView()->isErrorShown());
            EXPECT_TRUE(screen->selfView()->qvOnLineBtn()->isHidden());
            EXPECT_TRUE(screen->selfView()->qvOffLineBtn()->isHidden());
        }
        EXPECT_TRUE(requests("/xhr/front/trade/order/place/batch/create").empty());
        JQRouter::instance()->popToRootViewControllerAnimated(false);
        driver.settle(1);
    }
}

// Two failures in a row on the same screen. The first happens before an order exists and the
// second after, so the first leaves the member on the screen to try again and the second leads to
// the order list.
TEST_F(ApplyPayTest, CreateAndPayFailuresAreRecordedAsWhatTheyAre) {
    const int64_t id = seedWonReservation();
    // Create refused: the screen stays, the buttons work again, recorded as a submit failure.
    {
        KVServerFault f;
        f.envelopeCode = 4291;
        f.envelopeMessage = "排队中";
        server().setFault(KVServerHost::API, "POST", "/xhr/front/trade/order/place/batch/create", f);
        auto screen = open(nlohmann::json::array({std::to_string(id)}));
        ASSERT_TRUE(screen);
        driver.tap(screen->selfView()->qvOffLineBtn());
        confirm(screen);
        ASSERT_TRUE(waitFor([&] { return !screen->isCreating(); }));
        EXPECT_TRUE(showsText("排队中"));
        ASSERT_EQ(eventNames(), std::vector<std::string>{"special_placeorder_submit"});
        EXPECT_EQ(events[0].parameters["errorMsg"], "biz error,code = 4291");
        EXPECT_TRUE(screen->selfView()->qvOffLineBtn()->isUserInteractionEnabled());
        // Comparing pointers proves that this is the same screen instance and not a new one opened
        // after the refusal.
        EXPECT_EQ(topScreen<QVApplyPayViewController>(), screen);
        // Without this the create fault would still answer in the second stage, and the pay
        // request would not be reached.
        server().clearFaults();
    }
    // Pay data refused after the order was made: the order list opens, recorded as a pay-order failure.
    events.clear();
    KVServerFault f;
    f.envelopeCode = 4010;
    f.envelopeMessage = "系统繁忙";
    server().setFault(KVServerHost::API, "POST", "/xhr/front/trade/order/pay", f);
    auto screen = topScreen<QVApplyPayViewController>();
    driver.advance(1.1);
    ASSERT_TRUE(driver.tap(screen->selfView()->qvOnLineBtn()));
    confirm(screen);
    ASSERT_TRUE(waitFor([&] { return topScreen<PayTestWebPage>() != nullptr; }));
    EXPECT_EQ(topScreen<PayTestWebPage>()->query["url"], server().baseURL(KVServerHost::H5) + "/qv/order/list?status=-1");
    ASSERT_EQ(eventNames(), std::vector<std::string>{"special_placeorder_payorder"});
    EXPECT_EQ(events[0].parameters["errorMsg"], "biz error,code = 4010");
    // One order after two confirmations shows that the refused create left none behind and the
    // later pay failure did not remove the one that was made.
    EXPECT_EQ(KVBrandOrderBook::list(server(), kToken).size(), 1u);
    EXPECT_FALSE(KVBrandPay::isPaid(server(), KVBrandTrade::tradeNumber(server(), KVBrandOrderBook::list(server(), kToken)[0]["orderId"])));
}

TEST_F(ApplyPayTest, ABatchWithoutATransactionIdIsCreatedWithoutOne) {
    // The route answers for any id, so the 41 below needs no seeded record. The answer offers the
    // store channel, type 1, and 60000 ms of remaining time, and leaves out transactionId.
    server().route(KVServerHost::API, "POST", "/xhr/front/trade/order/place/batch/get", [](const KVServerRequest&) {
        return KVServerResponse::envelope({{"payChannelList", {{{"type", 1}, {"desc", "到店付款"}}}}, {"remainTime", 60000}});
    });
    auto screen = open(nlohmann::json::array({"41"}));
    ASSERT_TRUE(screen);
    ASSERT_FALSE(screen->selfView()->qvOffLineBtn()->isHidden());
    ASSERT_TRUE(driver.tap(screen->selfView()->qvOffLineBtn()));
    confirm(screen);
    ASSERT_TRUE(waitFor([&] { return !screen->isCreating(); }));
    const auto created = requests("/xhr/front/trade/order/place/batch/create");
    ASSERT_EQ(created.size(), 1u);
    // The key itself has to be absent: contains() would also be true for a null or an empty text.
    EXPECT_FALSE(created[0].json().contains("transactionId")) << created[0].json().dump();
    EXPECT_EQ(created[0].json()["payChannel"], 1);
}

// The button title comes from the desc of the matching channel. An unknown type such as 7 shows no
// button, and with no type 1 in the list the store button is hidden and keeps its default title.
TEST_F(ApplyPayTest, PayButtonsFollowTheKnownChannelsOnly) {
    struct Case {
        nlohmann::json channels;
        bool online, offline;
        const char* offlineTitle;
    };
    const Case cases[] = {
        {nlohmann::json::array({{{"type", 7}, {"desc", "新渠道"}}, {{"type", 1}, {"desc", "门店付"}}}), false, true, "门店付"},
        {nlohmann::json::array(), false, false, "到店付款"},
        {nlohmann::json::array({{{"type", 0}, {"desc", "立即支付"}}}), true, false, "到店付款"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels.dump());
        // The channels must be set before the screen opens, because it takes them from the batch
        // answer.
        KVBrandTrade::setPayChannels(server(), c.channels);
        const int64_t id = seedWonReservation();
        server().clearRequests();
        auto screen = open(nlohmann::json::array({std::to_string(id)}));
        ASSERT_TRUE(screen);
        EXPECT_EQ(!screen->selfView()->qvOnLineBtn()->isHidden(), c.online);
        EXPECT_EQ(!screen->selfView()->qvOffLineBtn()->isHidden(), c.offline);
        EXPECT_EQ(screen->selfView()->qvOffLineBtn()->titleForState(UIControlStateNormal), c.offlineTitle);
        // A channel the batch does not offer is refused by the server too.
        JQRouter::instance()->popToRootViewControllerAnimated(false);
        driver.settle(1);
    }
}

TEST_F(ApplyPayTest, TheStoreAddressOpensAMapAppAtTheStore) {
    const int64_t id = seedWonReservation();
    auto screen = open(nlohmann::json::array({std::to_string(id)}));
    ASSERT_TRUE(screen);
    auto foot = driver.findFirst<QVApplyPayFootCell>();
    ASSERT_TRUE(foot) << screenText();
    ASSERT_TRUE(foot->storeInfoModel());
    EXPECT_EQ(foot->qvAddressBtn()->titleForState(UIControlStateNormal), foot->storeInfoModel()->storeAddress);

    expectTheAddressOpensAMapAtTheStore(foot->qvAddressBtn());
}

TEST_F(ApplyPayTest, TheCountdownShowsTenthsAndStopsWhenTheScreenIsLeft) {
    const int64_t id = seedWonReservation();
    auto screen = open(nlohmann::json::array({std::to_string(id)}));
    ASSERT_TRUE(screen);
    struct Case {
        double remainMs;
        const char* time;
        const char* tenths;
        bool runs;
    };
    // The first case is 3,723,400 ms: 1 hour, 2 minutes and 3 seconds, with the remaining 400 ms
    // shown as tenth 4. A hundred hours checks that the hours neither wrap at 24 nor are cut to
    // two digits. Zero and negative times show zeros and start no timer.
    const Case cases[] = {
        {(3600 + 120 + 3.4) * 1000, "01:02:03", "4", true},
        {100.0 * 3600 * 1000, "100:00:00", "0", true},
        {0, "00:00:00", "0", false},
        {-5, "00:00:00", "0", false},
    };
    for (const Case& c : cases) {
        auto model = std::make_shared<QVApplyPayModel>();
        model->remainTime = c.remainMs;
        model->systemUptime = KVClock::monotonicNow();
        screen->setTimeDown(model);
        EXPECT_EQ(screen->isTimerRunning(), c.runs);
        waitFor([&] { return screen->selfView()->qvPayTimeL()->text() == c.time; }, 2);
        EXPECT_EQ(screen->selfView()->qvPayTimeL()->text(), c.time) << c.remainMs;
        EXPECT_EQ(screen->selfView()->qvPayTimeDotL()->text(), c.tenths) << c.remainMs;
    }
    // Reaching zero stops the timer on zeros; the buttons still work.
    auto shortModel = std::make_shared<QVApplyPayModel>();
    // Half a second runs out inside the one-second advance below, so the timer reaches its end
    // while running, unlike the zero cases above, which never start it.
    shortModel->remainTime = 500;
    shortModel->systemUptime = KVClock::monotonicNow();
    screen->setTimeDown(shortModel);
    driver.advance(1);
    driver.runUntilIdle();
    EXPECT_FALSE(screen->isTimerRunning());
    EXPECT_EQ(screen->selfView()->qvPayTimeL()->text(), "00:00:00");

    // The batch's own model still has most of its window left, so this starts a running countdown
    // again. Without it the check after leaving the screen would pass on a timer that had already
    // stopped.
    screen->setTimeDown(screen->model());
    EXPECT_TRUE(screen->isTimerRunning());
    JQRouter::instance()->popToRootViewControllerAnimated(false);
    driver.settle(1);
    // The test still holds the screen through its shared pointer, so the timer must have been
    // stopped by leaving the screen, not by its destruction.
    EXPECT_FALSE(screen->isTimerRunning()) << "a screen that was left runs no timer";
}

TEST_F(ApplyPayTest, RowsShowThePicturesOfTheOrderBundle) {
    const int64_t id = seedWonReservation();
    auto screen = open(nlohmann::json::array({std::to_string(id)}));
    ASSERT_TRUE(screen);
    // Every picture the rows show, the rows scrolled through top to bottom.
    std::set<std::string> shown;
    // A std::function is used so that the lambda can call itself for the subviews. A hidden image
    // view is not counted, but its children are still visited.
    std::function<void(const UIView&)> collect = [&](const UIView& view) {
        const auto* imageView = dynamic_cast<const UIImageView*>(&view);
        if (imageView && imageView->image() && !imageView->isHidden())
            shown.insert(std::filesystem::path(imageView->image()->path()).filename().string());
        for (const auto& child : view.subviews()) collect(*child);
    };
    const auto& table = screen->selfView()->qvTableView();
    for (long section = 0; section < table->numberOfSections(); ++section) {
        for (long row = 0; row < table->numberOfRowsInSection(section); ++row) {
            // A table hands out cells for rows that are on screen, so each row is scrolled into
            // view and laid out before its cell is asked for. A row that still has no cell is
            // skipped.
            table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, section), UITableViewScrollPosition::Top, false);
            driver.runUntilIdle();
            auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section));
            if (!cell) continue;
            collect(*cell);
        }
    }
    for (const char* file : {"qv_order_number@3x.png", "qv_order_pay_cyc@3x.png", "qv_order_xiaoxun@3x.png"})
        EXPECT_EQ(shown.count(file), 1u) << file;
}

TEST_F(ApplyPayTest, ATickOfAStoppedCountdownChangesNothingAfterARestart) {
    const int64_t id = seedWonReservation();
    auto screen = open(nlohmann::json::array({std::to_string(id)}));
    ASSERT_TRUE(screen);
    const auto model = [](double remainMs) {
        auto m = std::make_shared<QVApplyPayModel>();
        m->remainTime = remainMs;
        m->systemUptime = KVClock::monotonicNow();
        return m;
    };
    struct Case {
        const char* what;
        double oldRemainMs;
        const char* oldShows;  // the start of what the old countdown's queued tick would write
    };
    // The first case starts at 5 h 5 s; 0.1 s later its tick would write 05:00:04, and the prefix
    // 05:00:0 covers either second. The second has 50 ms left, so the same 0.1 s carries it past
    // zero and its tick is the one that stops the timer.
    const Case cases[] = {
        {"a tick in the middle of the old countdown", (5.0 * 3600 + 5) * 1000, "05:00:0"},
        {"the old countdown's last tick, which stops its timer", 50, "00:00:00"},
    };
    for (const Case& c : cases) {
        screen->setTimeDown(model(c.oldRemainMs));
        // The old countdown's due tick runs on its background queue and posts
        // its display to the main queue, which does not run yet.
        KVClock::advance(0.1);
        ASSERT_TRUE(awaitBackgroundQueues()) << c.what;
        // The countdown restarts (new remaining time) before that post runs.
        screen->setTimeDown(model(2.0 * 3600 * 1000));
        // Queued behind the old tick and ahead of any tick of the new
        // countdown: sees what the old tick left.
        std::string afterOldTick;
        bool oldTickStoppedTheTimer = false;
        // The main queue runs its blocks in order, which puts this one right behind the old tick's
        // post. It captures locals of this round by reference, so it has to run before the round
        // ends.
        dispatch_async(dispatch_get_main_queue(), [&] {
            afterOldTick = screen->selfView()->qvPayTimeL()->text();
            oldTickStoppedTheTimer = !screen->isTimerRunning();
        });
        // Two hours shares no beginning with either old text, so the label tells the countdowns
        // apart. The final check must follow without moving the clock: a tenth of a second later
        // the text would be 01:59:59.
        waitFor([&] { return screen->selfView()->qvPayTimeL()->text() == "02:00:00"; }, 2);
        EXPECT_FALSE(afterOldTick.starts_with(c.oldShows)) << c.what << ": " << afterOldTick;
        EXPECT_FALSE(oldTickStoppedTheTimer) << c.what;
        EXPECT_TRUE(screen->isTimerRunning()) << c.what;
        EXPECT_EQ(screen->selfView()->qvPayTimeL()->text(), "02:00:00") << c.what;
    }
}

}  // namespace
}  // namespace confirmtest
