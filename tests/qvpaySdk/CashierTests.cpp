/*
 * Drives the cashier as a host app would, against the local payment host and scripted payment
 * channels. A typical payment test adds an order to the server, scripts the channel, opens a
 * HostCashier, taps a row and the pay button, and waits for the hand-off; the recorder's results
 * and the server's notices and queries then show the outcome. Two kinds of time are in play:
 * waitFor lets real time pass for network answers, while driver.advance moves the test clock that
 * the countdown and timers follow. The server and the channel simulator are shared between tests,
 * so CashierTest::SetUp resets them.
 */
#include <filesystem>
#include <limits>
#include <thread>

#include "CashierTestSupport.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSURL.h"
#include "UIKit/CAShapeLayer.h"
#include "UIKit/UIAlertController.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UITableViewCell.h"
#include "qvpaySdk/QVPayAmount.h"
#include "qvpaySdk/CustomAlertContentView.h"
#include "qvpaySdk/ZKAlertView.h"

using namespace cashiertest;

// The fixture launches the app by this class's name, so the class has to be registered. The two
// methods override nothing; tying them to the app events here is what lets opened URLs and
// activities reach PayResult.
OBJC_REGISTER(CashierHostDelegate, [](objc::Class* cls) {
    cls->addMethod(UIAppEvent::openURLOptions, &CashierHostDelegate::openURL);
    cls->addMethod(UIAppEvent::continueUserActivity, &CashierHostDelegate::continueActivity);
});
OBJC_REGISTER(HostCashier);

namespace {

// Rounds the decimal text itself to two places, half away from zero. A binary number would go
// wrong here: as a double 9.995 lies just under its value and would print 9.99, and as a float
// 199999.99 would print 199999.98. Empty or non-numeric text shows as 0.00, a missing leading zero
// is added and surplus ones are dropped.
TEST(CashierAmount, ShowsTheDecimalTextExactly) {
    const std::pair<const char*, const char*> cases[] = {
        {"199999.99", "199999.99"}, {"1288", "1288.00"}, {"0.005", "0.01"}, {"9.995", "10.00"},
        {"99.999", "100.00"},       {"", "0.00"},        {"abc", "0.00"},   {"-3.5", "-3.50"},
        {".5", "0.50"},             {"007.10", "7.10"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(QVPayFormatAmount(text), shown) << text;
}

// No cashier is open here, so the answer depends on the form of the URL and not on a payment being
// under way. The host app needs that answer to know whether to handle the URL itself.
TEST(CashierRelay, AnswersWhichURLsArePaymentCallbacks) {
    // Universal links are told apart by host, so the host must be set before the activity checks
    // at the end. The same path on elsewhere.invalid is refused.
    QVPaySettings::shared().appLinkHost = "applink.korvane.local";
    // The word uppayresult counts both as the URL's host and as its path, as the third and fourth
    // entries show. A URL with neither a known scheme nor such a marker is left to the app.
    const std::pair<const char*, bool> urls[] = {
        {"qvpay://safepay/?resultStatus=9000", true},
        {"wxkvlocal://pay/?ret=0", true},
        {"qvpay://uppayresult?code=success", true},
        {"qvpay://somewhere/uppayresult", true},
        {"zuderezado://home", false},
        {"https://example.invalid/pay", false},
    };
    for (const auto& [text, isCallback] : urls) {
        EXPECT_EQ(PayResult::sharedInstance()->zAdiHandlerOpenURL(NSURL::URLWithString(text)), isCallback) << text;
    }
    auto activity = std::make_shared<NSUserActivity>("NSUserActivityTypeBrowsingWeb");
    activity->webpageURL = "https://applink.korvane.local/appawake/wxkvlocal/pay/?ret=0";
    EXPECT_TRUE(PayResult::sharedInstance()->zAdiHandlerUserActivity(activity));
    activity->webpageURL = "https://elsewhere.invalid/appawake/wxkvlocal/pay/?ret=0";
    EXPECT_FALSE(PayResult::sharedInstance()->zAdiHandlerUserActivity(activity));
}

// Runs each order through a new cashier. A bad one must give a single result text and return to
// home; a good one must give none and leave the cashier on top.
TEST_F(CashierTest, EntryChecksReportTheFirstFailureAndCloseTheCashier) {
    struct Case {
        const char* name;
        Order order;
        std::string expected;  // "" : the cashier stays open
    };
    const std::string tn45(45, '1'), tn46(46, '1');
    // Starts from an order that passes and changes one thing, so the expected failure can only
    // come from that change.
    auto with = [](auto change) {
        Order order = payable("KVCHECK");
        change(order);
        return order;
    };
    // The lengths come in pairs around each limit: 45 characters pass for the TN and 46 fail, 30
    // and 31 for the sales id, 256 and 257 for ext_info. The empty order lacks three fields yet
    // reports the TN, which shows that this check comes first. An amount may be empty but not
    // absent, and "no merchant" means that orderPayInit was never called.
    const Case cases[] = {
        {"everything missing", Order{}, CashierResultCode::NoTN.text()},
        {"TN of 45", with([&](Order& o) { o.tn = tn45; }), ""},
        {"TN of 46", with([&](Order& o) { o.tn = tn46; }), CashierResultCode::TNTooLong.text()},
        {"no sales id", with([](Order& o) { o.salesId.reset(); }), CashierResultCode::NoSalesId.text()},
        {"sales id of 30", with([](Order& o) { o.salesId = std::string(30, 's'); }), ""},
        {"sales id of 31", with([](Order& o) { o.salesId = std::string(31, 's'); }), CashierResultCode::SalesIdTooLong.text()},
        {"no amount", with([](Order& o) { o.amount.reset(); }), CashierResultCode::NoAmount.text()},
        {"empty amount", with([](Order& o) { o.amount = ""; }), ""},
        {"ext_info of 256", with([](Order& o) { o.extInfo = std::string(256, 'x'); }), ""},
        {"ext_info of 257", with([](Order& o) { o.extInfo = std::string(257, 'x'); }), CashierResultCode::ExtInfoTooLong.text()},
        {"no merchant", with([](Order& o) { o.init = false; }), CashierResultCode::NoAppId.text()},
        {"short secret", with([](Order& o) { o.appSecret = "short"; }), CashierResultCode::BadAppSecret.text()},
    };
    for (const Case& c : cases) {
        auto cashier = openCashier(c.order);
        driver.runUntilIdle();
        if (c.expected.empty()) {
            EXPECT_TRUE(cashier->recorder->results.empty()) << c.name;
            EXPECT_EQ(navigation->topViewController(), cashier) << c.name;
            // A passing order leaves its cashier open, so it is removed by hand before the next
            // case, whose checks expect home underneath.
            navigation->popToRootViewControllerAnimated(false);
            driver.runUntilIdle();
        } else {
            EXPECT_EQ(cashier->recorder->results, std::vector<std::string>{c.expected}) << c.name;
            EXPECT_EQ(navigation->topViewController(), home) << c.name;
        }
    }
}

// Checks the labels, the notice sent on opening, and a countdown that keeps counting while the app
// is in the background.
TEST_F(CashierTest, ShowsTheOrderAndCountsDown) {
    const std::string tn = tnOf("SHOW");
    auto cashier = openCashier(payable(tn, "199999.99", std::string(R"({"COUNTDOWN_SECOND":3725})")));
    EXPECT_EQ(cashier->moneyLable()->text(), "¥199999.99");
    EXPECT_EQ(cashier->orderLable()->text(), "订单编号：SO-" + tn);
    // The notice goes over the network and arrives in real time, so it is waited for without
    // moving the countdown.
    ASSERT_TRUE(waitFor([&] { return !noticesFor(tn).empty(); }));
    EXPECT_EQ(noticesFor(tn)[0]["RESP_CODE"], "99");
    EXPECT_EQ(noticesFor(tn)[0]["RESP_MSG"], "用户打开收银台");

    driver.advance(1);
    // 3725 seconds are 01:02:05, so one tick leaves 3724, shown as 01:02:04.
    EXPECT_EQ(cashier->timeLable()->text(), "剩下 01:02:04");
    // Time away from the app counts too.
    app->enterBackground();
    // Moves the clock alone while the app is in the background. The 600 seconds are then taken off
    // on return, not counted tick by tick.
    KVClock::advance(600);
    app->enterForeground();
    driver.advance(1);
    // 3724 left before; 600 s away, and the ticks since.
    EXPECT_NEAR(UnionPayViewController::secondsCountDown(), 3124 - 1, 1);
}

// The pictures come from "qvpaySdk.bundle" inside the host app's bundle, as
// the build ships it.
TEST_F(CashierTest, RowsAndBarShowTheBundlesPicturesAndTheRadioFollowsTheTap) {
    // The bundle path is global to the process, so the old one is kept for Restore. Its destructor
    // puts the path back even when a failed ASSERT returns from the test early.
    const auto previousBundle = NSBundle::mainBundle()->bundlePath();
    NSBundle::setMainBundlePath((std::filesystem::path(KV_TEST_BUILD_DIR) / "bin" / "korvane-mall.bundle").string());
    struct Restore {
        std::string path;
        ~Restore() { NSBundle::setMainBundlePath(path); }
    } restore{previousBundle};

    auto cashier = openCashier(payable(tnOf("ICON")));
    auto back = cashier->cashierNavigationBar()->topItem()->leftBarButtonItem();
    ASSERT_TRUE(back && back->image()) << "the back item shows its picture, not a title";
    EXPECT_TRUE(CGSizeEqualToSize(back->image()->size(), CGSizeMake(24, 24)));

    // Names the picture file a row's radio shows, or "none" if the cell, its image view or the
    // image is missing, so that a gap fails the comparison instead of crashing. The size check is
    // an EXPECT because ASSERT cannot be used in a function that returns a value.
    const auto radioOf = [&](long row) -> std::string {
        auto cell = cashier->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        auto mark = cell ? std::dynamic_pointer_cast<UIImageView>(cell->accessoryView()) : nullptr;
        if (!mark || !mark->image()) return "none";
        EXPECT_TRUE(CGSizeEqualToSize(mark->image()->size(), CGSizeMake(18, 18))) << row;
        return std::filesystem::path(mark->image()->path()).filename().string();
    };
    // This order also fixes which channel each row stands for: 0 UnionPay, 1 the partner bank, 2
    // WeChat, 3 Alipay. Other tests in this file choose channels by these row numbers.
    const char* const icons[] = {"云闪付@3x.png", "伙伴银行@3x.png", "微信@3x.png", "支付宝@3x.png"};
    for (long row = 0; row < 4; ++row) {
        auto cell = cashier->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        ASSERT_TRUE(cell) << row;
        auto icon = cell->imageView()->image();
        ASSERT_TRUE(icon) << row;
        EXPECT_EQ(std::filesystem::path(icon->path()).filename(), icons[row]);
        EXPECT_TRUE(CGSizeEqualToSize(icon->size(), CGSizeMake(24, 24))) << row;
        // Row 0 is chosen from the start, so a member who taps no row pays through UnionPay.
        EXPECT_EQ(radioOf(row), row == 0 ? "选中@3x.png" : "未选中@3x.png") << row;
    }
    ASSERT_TRUE(driver.tap(cashier->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0))));
    EXPECT_EQ(radioOf(0), "未选中@3x.png");
    EXPECT_EQ(radioOf(2), "选中@3x.png");
    // Tapping the chosen row again only deselects it.
    ASSERT_TRUE(driver.tap(cashier->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0))));
    // The radio does not follow that deselection: row 2 keeps the chosen picture, so the table
    // never shows a cashier without a channel here.
    EXPECT_EQ(radioOf(2), "选中@3x.png");
    EXPECT_EQ(radioOf(0), "未选中@3x.png");
}

// The seconds come from the order's JSON and may be beyond any integer. They must be held to the
// range 0 to the largest long long, both when they are read and when time away from the app is
// subtracted.
TEST_F(CashierTest, ACountdownNoIntegerHoldsNeitherOverflowsNorWrapsRound) {
    constexpr long long kMost = std::numeric_limits<long long>::max();
    struct Case {
        const char* seconds;
        long long afterATick;
        const char* shown;
        // The expected value after one tick and then a quarter of a second in the background. For
        // 90.9: read as 90, 89 after the tick, then 89 - 0.25 = 88.75, cut to 88. For 1e300: kMost
        // - 1 as a double rounds up to 2^63, a quarter less changes nothing, and the value is held
        // to kMost again.
        long long afterAQuarterAway;  // counted in doubles: near 2^63 they step by 1024
    } cases[] = {
        {"1e300", kMost - 1, nullptr, kMost},
        {"18446744073709551616", kMost - 1, nullptr, kMost},
        {"-1e300", 0, "剩下 00:00:00", 0},
        {"90.9", 89, "剩下 00:01:29", 88},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        auto cashier =
            openCashier(payable(tnOf("HUGE"), "1", std::string(R"({"COUNTDOWN_SECOND":)") + c.seconds + "}"));
        driver.advance(1);
        EXPECT_EQ(UnionPayViewController::secondsCountDown(), c.afterATick);
        // The two huge cases have no expected text; for them the stored number alone is checked.
        if (c.shown) EXPECT_EQ(cashier->timeLable()->text(), c.shown);
        app->enterBackground();
        KVClock::advance(0.25);
        app->enterForeground();
        EXPECT_EQ(UnionPayViewController::secondsCountDown(), c.afterAQuarterAway);
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

// Empty ext_info passes the entry checks but brings no COUNTDOWN_SECOND, so the countdown starts
// at zero.
TEST_F(CashierTest, AnEmptyExtInfoStopsAtZeroAtOnce) {
    auto cashier = openCashier(payable(tnOf("ZERO"), "1", std::string()));
    driver.advance(1);
    EXPECT_EQ(cashier->timeLable()->text(), "剩下 00:00:00");
    // Three more seconds show that the count stays at zero and does not go negative.
    driver.advance(3);
    EXPECT_EQ(UnionPayViewController::secondsCountDown(), 0);
}

// The member picks a channel, pays in the channel's app, and comes back.
struct ChannelCase {
    const char* name;
    // The row to tap; it has to agree with the channel that is scripted, as nothing else links the
    // two.
    long row;
    KVPayChannel channel;
    KVPayChannelOutcome outcome;
    // The code the payment host is told: "00" for a payment, "97" for every other outcome in the
    // table.
    const char* noticeCode;
    const char* noticeMessage;
    // What the host app is told. It is finer than the notice code: a cancelled, an unclear and a
    // failed payment all send "97" but give different results.
    CashierResult result;
};

// Follows each channel from tap to result, checking the host app's side through the recorder and
// the payment host's side through its notices.
TEST_F(CashierTest, EachChannelsAnswerBecomesOneNoticeAndOneResult) {
    // The messages are compared exactly and differ by channel: Alipay's cancellation ends in an
    // exclamation mark, WeChat's does not.
    const ChannelCase cases[] = {
        {"alipay paid", 3, KVPayChannel::Alipay, KVPayChannelOutcome::Success, "00", "支付成功", CashierResultCode::Paid},
        {"alipay cancelled", 3, KVPayChannel::Alipay, KVPayChannelOutcome::Cancel, "97", "支付失败，用户取消了支付！",
         CashierResultCode::Cancelled},
        {"alipay open", 3, KVPayChannel::Alipay, KVPayChannelOutcome::Processing, "97", "支付不明确",
         CashierResultCode::Unknown},
        {"alipay network", 3, KVPayChannel::Alipay, KVPayChannelOutcome::NetworkError, "97", "支付失败，网络连接出错！",
         CashierResultCode::NetworkError},
        {"wechat paid", 2, KVPayChannel::WeChat, KVPayChannelOutcome::Success, "00", "支付成功", CashierResultCode::Paid},
        {"wechat failed", 2, KVPayChannel::WeChat, KVPayChannelOutcome::Failure, "97", "支付失败", CashierResultCode::Failed},
        {"wechat cancelled", 2, KVPayChannel::WeChat, KVPayChannelOutcome::Cancel, "97", "支付失败，用户取消了支付",
         CashierResultCode::Cancelled},
        {"unionpay paid", 0, KVPayChannel::UnionPay, KVPayChannelOutcome::Success, "00", "支付成功", CashierResultCode::Paid},
        {"unionpay failed", 0, KVPayChannel::UnionPay, KVPayChannelOutcome::Failure, "97", "支付失败",
         CashierResultCode::Failed},
    };
    int index = 0;
    for (const ChannelCase& c : cases) {
        const std::string tn = tnOf("CH" + std::to_string(index++));
        KVBrandPay::addOrder(server(), tn, "1288.00");
        // The settlement address lets the simulated channel settle the order with the payment
        // host. Without it a "paid" answer finds no payment there, which is what the FORGED test
        // relies on.
        KVPayChannelSimulator::shared().setScript(c.channel, {c.outcome, true, 1, settlementURL()});
        auto cashier = openCashier(payable(tn));
        ASSERT_TRUE(driver.tap(cashier->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(c.row, 0)))) << c.name;
        EXPECT_EQ(cashier->lastPath()->row(), c.row) << c.name;
        ASSERT_TRUE(driver.tap(cashier->payButton())) << c.name;
        // The flag goes up once the payment is handed to the channel, and by then the app is in
        // the background. The clock must not move before this, or the simulated visit would be
        // over before it began.
        ASSERT_TRUE(waitFor([&] { return UnionPayViewController::requestPayFlag(); })) << c.name;
        EXPECT_EQ(app->applicationState(), UIApplicationState::Background) << c.name;
        // The member spends a while in the channel's app.
        driver.advance(1);
        ASSERT_TRUE(waitFor([&] {
            driver.runUntilIdle();
            return !cashier->recorder->results.empty();
        })) << c.name;
        driver.runUntilIdle();
        EXPECT_EQ(cashier->recorder->results, std::vector<std::string>{c.result.text()}) << c.name;
        EXPECT_EQ(navigation->topViewController(), home) << c.name;
        EXPECT_EQ(cashier->loadingOverlayCount(), 0u) << c.name;
        // Notice 0 is the one sent when the cashier opened, notice 1 reports the outcome. The
        // outcome notice may reach the server after the result has been delivered, hence the wait.
        ASSERT_TRUE(waitFor([&] { return noticesFor(tn).size() >= 2; })) << c.name;
        EXPECT_EQ(noticesFor(tn)[1]["RESP_CODE"], c.noticeCode) << c.name;
        EXPECT_EQ(noticesFor(tn)[1]["RESP_MSG"], c.noticeMessage) << c.name;
        // Code "200" and a payment known to the host must go together in every case.
        EXPECT_EQ(KVBrandPay::isPaid(server(), tn), c.result.code == "200") << c.name;
    }
}

TEST_F(CashierTest, AChannelsWordAloneDoesNotMakeAnOrderPaid) {
    // The wallet says "paid" but its back end never settled with the host:
    // the host's query decides, and it has no payment.
    const std::string tn = tnOf("FORGED");
    KVBrandPay::addOrder(server(), tn, "10.00");
    // The empty settlement address is the point of the test: the channel answers Success while the
    // host never hears of a payment.
    KVPayChannelSimulator::shared().setScript(KVPayChannel::Alipay, {KVPayChannelOutcome::Success, true, 1, ""});
    auto cashier = openCashier(payable(tn));
    driver.tap(cashier->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(3, 0)));
    driver.tap(cashier->payButton());
    ASSERT_TRUE(waitFor([&] { return UnionPayViewController::requestPayFlag(); }));
    driver.advance(1);
    // Asked five times over ten seconds (besides the foreground query), the
    // host still has no payment: the outcome is open.
    ASSERT_TRUE(waitFor([&] {
        // Each check moves the clock by a second, so the repeated queries come due without ten
        // seconds of real waiting.
        driver.advance(1);
        return !cashier->recorder->results.empty();
    }));
    driver.runUntilIdle();
    EXPECT_EQ(cashier->recorder->results, std::vector<std::string>{CashierResultCode::Unknown.text()});
    // Five timed queries and the one made on returning to the foreground make six.
    EXPECT_EQ(server().requests(KVServerHost::Pay, "/settle-api-server/anon/pay/payResultQry").size(), 6u);
    EXPECT_EQ(cashier->loadingOverlayCount(), 0u);
    EXPECT_FALSE(KVBrandPay::isPaid(server(), tn));
}

// The counterpart of the test above: repeated asking must also find a payment that the host
// confirms late, without reporting anything in between.
TEST_F(CashierTest, APaymentTheHostSettlesLateIsConfirmedWhenAskedAgain) {
    // The wallet pays and its back end settles, but the host answers "not
    // paid" to its first three queries (the foreground one among them).
    const std::string tn = tnOf("LATE");
    KVBrandPay::addOrder(server(), tn, "10.00");
    // The first three queries are answered "not paid", so the fourth is the earliest that can
    // confirm.
    KVBrandPay::setQueriesBeforeSettled(server(), tn, 3);
    KVPayChannelSimulator::shared().setScript(KVPayChannel::Alipay, {KVPayChannelOutcome::Success, true, 1, settlementURL()});
    auto cashier = openCashier(payable(tn));
    driver.tap(cashier->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(3, 0)));
    driver.tap(cashier->payButton());
    ASSERT_TRUE(waitFor([&] { return UnionPayViewController::requestPayFlag(); }));
    driver.advance(1);
    const auto queries = [&] { return server().requests(KVServerHost::Pay, "/settle-api-server/anon/pay/payResultQry").size(); };
    // Runs pending work without moving the clock. The next timed query therefore cannot come due,
    // and the state between two tries holds still for the checks below.
    ASSERT_TRUE(waitFor([&] {
        driver.runUntilIdle();
        return queries() >= 2 && cashier->loadingOverlayCount() == 1;
    }));
    EXPECT_TRUE(cashier->recorder->results.empty()) << "a first \"not paid\" is no outcome yet";
    EXPECT_EQ(navigation->topViewController(), cashier);
    ASSERT_TRUE(waitFor([&] {
        driver.advance(1);
        return !cashier->recorder->results.empty();
    }));
    driver.runUntilIdle();
    EXPECT_EQ(cashier->recorder->results, std::vector<std::string>{CashierResultCode::Paid.text()});
    // Three answers of "not paid" and the fourth that confirms; after that the asking stops.
    EXPECT_EQ(queries(), 4u);
    EXPECT_EQ(cashier->loadingOverlayCount(), 0u);
    EXPECT_TRUE(KVBrandPay::isPaid(server(), tn));
}

// The relay recognises this URL by its form alone, though nothing was handed to a channel. The
// 9000 in it is not believed: the host is asked, knows of no payment, and the result is Unknown.
TEST_F(CashierTest, AnotherAppsCallbackBeforeAnyHandOffIsNotAPayment) {
    const std::string tn = tnOf("STRAY");
    KVBrandPay::addOrder(server(), tn, "10.00");
    auto cashier = openCashier(payable(tn));
    app->openURL(NSURL::URLWithString("qvpay://safepay/?resultStatus=9000"));
    ASSERT_TRUE(waitFor([&] {
        driver.advance(1);
        return !cashier->recorder->results.empty();
    }));
    EXPECT_EQ(cashier->recorder->results, std::vector<std::string>{CashierResultCode::Unknown.text()});
}

// Scripts the host's answer to the pay request. The body's code decides before the HTTP status
// does, a body without a readable code counts as a failure, and the busy code 15091 is the one
// outcome here that leaves the cashier open.
TEST_F(CashierTest, PayHostAnswersOtherThanAHandOff) {
    struct Case {
        const char* name;
        int status;
        nlohmann::json body;
        std::optional<CashierResult> result;  // nothing: the cashier stays open with the busy toast
    };
    const Case cases[] = {
        {"already paid", 200, {{"code", "205"}}, CashierResultCode::Paid},
        // An error status is read by its body's code too.
        {"paid, said with an error status", 500, {{"code", "205"}}, CashierResultCode::Paid},
        {"busy, said with an error status", 503, {{"code", "15091"}}, std::nullopt},
        {"an error page", 502, "<html>", CashierResultCode::Failed},
        {"busy", 200, {{"code", "15091"}}, std::nullopt},
        {"refused", 200, {{"code", "15097"}, {"message", "no"}}, CashierResultCode::Failed},
        {"not JSON", 200, "<html>", CashierResultCode::Failed},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string tn = tnOf("ANS" + std::to_string(index++));
        KVBrandPay::addOrder(server(), tn, "1.00");
        if (c.body.is_string()) KVBrandPay::setNextPayAnswer(server(), c.status, c.body);
        else KVBrandPay::setNextPayAnswer(server(), c.status, c.body);
        auto cashier = openCashier(payable(tn));
        driver.tap(cashier->payButton());
        // Waits for a result or a toast, whichever comes, so a case that takes the wrong way fails
        // on the checks below and not on a time-out.
        ASSERT_TRUE(waitFor([&] {
            driver.runUntilIdle();
            return !cashier->recorder->results.empty() || !cashier->kvToastText().empty();
        })) << c.name;
        driver.runUntilIdle();
        if (c.result) {
            EXPECT_EQ(cashier->recorder->results, std::vector<std::string>{c.result->text()}) << c.name;
        } else {
            EXPECT_TRUE(cashier->recorder->results.empty()) << c.name;
            // The same text that payable() puts into the order as MSG_429.
            EXPECT_EQ(cashier->kvToastText(), "当前支付人数较多，请稍后再试") << c.name;
            EXPECT_EQ(cashier->loadingOverlayCount(), 0u) << c.name;
            navigation->popToRootViewControllerAnimated(false);
            driver.runUntilIdle();
        }
        // Holds for the 205 cases too: the answer was scripted and nothing was settled, so the
        // Paid result rests on the host's word alone.
        EXPECT_FALSE(KVBrandPay::isPaid(server(), tn)) << c.name;
    }
}

// The host says "200" here, but the data the channel needs is null, empty or missing. The payment
// has to end as Failed before any hand-off, or the cashier would wait for a channel that never got
// the payment.
TEST_F(CashierTest, AnAnswerWithoutTheChannelsPayDataFailsThePaymentAtOnce) {
    // The other WeChat fields are filled in, so the missing prepay id is the sole reason for the
    // refusal.
    const nlohmann::json wechatWithoutPrepayId = {{"appid", "wxkvlocal"}, {"partnerid", "p"},        {"nonceStr", "n"},
                                                  {"timeStamp", "1"},     {"package", "Sign=WXPay"}, {"sign", "s"}};
    struct Case {
        const char* name;
        long row;
        nlohmann::json data;
    } cases[] = {
        {"card channel, null AUTH_CODE", 0, {{"AUTH_CODE", nullptr}}},
        {"card channel, empty AUTH_CODE", 0, {{"AUTH_CODE", ""}}},
        {"card channel, no data", 0, nullptr},
        {"alipay, no AUTH_CODE", 3, nlohmann::json::object()},
        {"wechat, no prepay id", 2, {{"AUTH_CODE", wechatWithoutPrepayId}}},
        {"bank page, empty address", 1, {{"AUTH_CODE", {{"PageURL", ""}}}}},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string tn = tnOf("NODATA" + std::to_string(index++));
        KVBrandPay::addOrder(server(), tn, "1.00");
        KVBrandPay::setNextPayAnswer(server(), 200, {{"code", "200"}, {"message", "成功"}, {"data", c.data}});
        auto cashier = openCashier(payable(tn));
        ASSERT_TRUE(driver.tap(cashier->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(c.row, 0))))
            << c.name;
        ASSERT_TRUE(driver.tap(cashier->payButton())) << c.name;
        ASSERT_TRUE(waitFor([&] {
            driver.runUntilIdle();
            return !cashier->recorder->results.empty();
        })) << c.name;
        driver.runUntilIdle();
        EXPECT_EQ(cashier->recorder->results, std::vector<std::string>{CashierResultCode::Failed.text()}) << c.name;
        // No flag and no hand-off show that the failure came before the channel was involved, not
        // from its answer.
        EXPECT_FALSE(UnionPayViewController::requestPayFlag()) << c.name;
        EXPECT_TRUE(KVPayChannelSimulator::shared().handOffs().empty()) << c.name;
        EXPECT_EQ(navigation->topViewController(), home) << c.name;
        EXPECT_EQ(cashier->loadingOverlayCount(), 0u) << c.name;
        EXPECT_FALSE(KVBrandPay::isPaid(server(), tn)) << c.name;
    }
}

// The host's answer is outside input: one nested far past any real answer
// (here inside the data the channel would be handed) is read as no answer,
// and the payment fails instead of the app running out of stack.
TEST_F(CashierTest, APayAnswerNestedTooDeeplyFailsThePaymentAndHandsNothingOff) {
    // Deep enough that a parser or destructor calling itself once per level would be likely to
    // exhaust the stack.
    const size_t depth = 200000;
    // The brackets balance, so this is well-formed JSON and the nesting is all that can make it
    // unreadable.
    const std::string deep = R"({"code":"200","data":{"AUTH_CODE":)" + std::string(depth, '[') + "1" +
                             std::string(depth, ']') + "}}";
    const std::string tn = tnOf("DEEP");
    KVBrandPay::addOrder(server(), tn, "1.00");
    // Replaces the pay route for this test; SetUp resets the server before the next one. The text
    // is captured by value because the server outlives the test.
    server().route(KVServerHost::Pay, "POST", "/settle-api-server/anon/pay/requestPay",
                   [deep](const KVServerRequest&) { return KVServerResponse::text(deep, "application/json"); });
    // The channel would answer Success if it were given the payment, so the empty list of
    // hand-offs means something.
    KVPayChannelSimulator::shared().setScript(KVPayChannel::UnionPay, {KVPayChannelOutcome::Success, true, 1, ""});
    auto cashier = openCashier(payable(tn));
    driver.tap(cashier->payButton());
    ASSERT_TRUE(waitFor([&] {
        driver.runUntilIdle();
        return !cashier->recorder->results.empty();
    }));
    EXPECT_EQ(cashier->recorder->results, std::vector<std::string>{CashierResultCode::Failed.text()});
    EXPECT_FALSE(UnionPayViewController::requestPayFlag());
    EXPECT_TRUE(KVPayChannelSimulator::shared().handOffs().empty());
    EXPECT_EQ(cashier->loadingOverlayCount(), 0u);
}

// A 429 is not reported at once. The overlay stays up through a back-off of one to three seconds,
// then gives way to the toast, and the cashier remains open without a result.
TEST_F(CashierTest, TooManyRequestsBacksOffOnATimerThenSaysSo) {
    const std::string tn = tnOf("BUSY");
    KVBrandPay::addOrder(server(), tn, "1.00");
    KVBrandPay::setNextPayAnswer(server(), 429, {{"code", "429"}});
    auto cashier = openCashier(payable(tn));
    driver.tap(cashier->payButton());
    // The answer arrives; the overlay stays while the back-off runs.
    ASSERT_TRUE(waitFor([&] { return server().requests(KVServerHost::Pay, "/settle-api-server/anon/pay/requestPay").size() == 1; }));
    // Real time passes for the answer to be handled while the test clock stands still, so the
    // back-off timer cannot fire yet.
    RunLoop::main().runFor(0.3);
    driver.runUntilIdle();
    EXPECT_EQ(cashier->loadingOverlayCount(), 1u) << cashier->kvToastText();
    EXPECT_TRUE(cashier->kvToastText().empty());
    // One to three seconds later the overlay goes and the toast says why.
    for (int second = 0; second < 3 && cashier->loadingOverlayCount() > 0; ++second) driver.advance(1);
    EXPECT_EQ(cashier->loadingOverlayCount(), 0u);
    EXPECT_EQ(cashier->kvToastText(), "当前支付人数较多，请稍后再试");
    EXPECT_TRUE(cashier->recorder->results.empty());
}

TEST_F(CashierTest, IdsWithFormCharactersStayInTheirField) {
    // A quote, "&" and "=" in the TN cannot add or split form fields or JSON members.
    const std::string tn = "KV\"&appId=evil=1";
    KVBrandPay::addOrder(server(), tn, "2.00");
    // NoAnswer leaves the payment at the hand-off, where the data given to the channel can be
    // inspected.
    KVPayChannelSimulator::shared().setScript(KVPayChannel::UnionPay, {KVPayChannelOutcome::NoAnswer, true, 1, ""});
    auto cashier = openCashier(payable(tn));
    driver.tap(cashier->payButton());
    ASSERT_TRUE(waitFor([&] { return UnionPayViewController::requestPayFlag(); }));
    ASSERT_EQ(KVPayChannelSimulator::shared().handOffs().size(), 1u);
    // The host builds the pay data from the TN it received, so finding the whole TN here shows
    // that it survived the form and the JSON in both directions.
    EXPECT_EQ(KVPayChannelSimulator::shared().handOffs()[0].payData, "up-" + tn);
    EXPECT_TRUE(KVBrandPay::rejected(server()).empty());
}

TEST_F(CashierTest, LeavingReportsOnceWhicheverWayTheMemberLeaves) {
    {
        const std::string tn = tnOf("BACK");
        auto cashier = openCashier(payable(tn));
        // Pressed twice on purpose: the second press must not add another result.
        cashier->navigationBackButton(nullptr);
        cashier->navigationBackButton(nullptr);
        driver.runUntilIdle();
        EXPECT_EQ(cashier->recorder->results, std::vector<std::string>{CashierResultCode::LeftCashier.text()});
        // Notice 0 is again the one for opening; the text for leaving is at index 1.
        ASSERT_TRUE(waitFor([&] { return noticesFor(tn).size() == 3; }));
        EXPECT_EQ(noticesFor(tn)[1]["RESP_MSG"], "用户在收银台返回，取消支付");
    }
    {
        // The navigation controller's own back (a swipe) is leaving too.
        auto cashier = openCashier(payable(tnOf("SWIPE")));
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
        EXPECT_EQ(cashier->recorder->results, std::vector<std::string>{CashierResultCode::LeftCashier.text()});
    }
    {
        // Without a delegate the result waits for the host to ask.
        auto cashier = openCashier(payable(tnOf("NODELEGATE")));
        // HostCashier sets its recorder in viewDidLoad, so the delegate can be taken away only
        // after the cashier has opened.
        cashier->setDelegate(nullptr);
        cashier->navigationBackButton(nullptr);
        driver.runUntilIdle();
        // Taking the result also clears it, so the second call finds nothing. SetUp makes the same
        // call to drop what an earlier test left behind.
        EXPECT_EQ(UnionPayViewController::takeUndeliveredResult(), CashierResultCode::LeftCashier.text());
        EXPECT_EQ(UnionPayViewController::takeUndeliveredResult(), std::nullopt);
    }
}

// Three sources report the same payment: the query on returning to the foreground, the
// confirmation after the channel's callback, and a direct call from another thread. The first one
// to report must shut out the rest.
TEST_F(CashierTest, ChannelCallbackAndForegroundQueryRacingReportOnce) {
    const std::string tn = tnOf("RACE");
    KVBrandPay::addOrder(server(), tn, "3.00");
    KVPayChannelSimulator::shared().setScript(KVPayChannel::UnionPay, {KVPayChannelOutcome::Success, true, 1, settlementURL()});
    auto cashier = openCashier(payable(tn));
    driver.tap(cashier->payButton());
    ASSERT_TRUE(waitFor([&] { return UnionPayViewController::requestPayFlag(); }));
    driver.advance(1);
    // Both the foreground query and the channel's confirmation answer "paid";
    // report from other threads too.
    std::thread([&] { cashier->back(CashierResultCode::Paid); }).join();
    // Waits for the queries and not for the result, which may already be there. Stopping at the
    // first result would miss a second one.
    ASSERT_TRUE(waitFor([&] {
        driver.runUntilIdle();
        return server().requests(KVServerHost::Pay, "/settle-api-server/anon/pay/payResultQry").size() >= 2;
    }));
    // Gives the last answers half a second of real time to arrive, so that a duplicate would show
    // up in the list below.
    RunLoop::main().runFor(0.5);
    driver.runUntilIdle();
    EXPECT_EQ(cashier->recorder->results, std::vector<std::string>{CashierResultCode::Paid.text()});
}

TEST_F(CashierTest, WithoutWeChatTheMemberIsToldAndTheCashierStays) {
    const std::string tn = tnOf("NOWX");
    KVBrandPay::addOrder(server(), tn, "3.00");
    // The false says that the app is not installed, so the pay request succeeds but the hand-off
    // cannot take place.
    KVPayChannelSimulator::shared().setScript(KVPayChannel::WeChat, {KVPayChannelOutcome::Success, false, 1, ""});
    auto cashier = openCashier(payable(tn));
    driver.tap(cashier->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0)));
    driver.tap(cashier->payButton());
    ASSERT_TRUE(waitFor([&] {
        driver.runUntilIdle();
        return ZKAlertView::kvShown() != nullptr;
    }));
    EXPECT_TRUE(driver.findByText("未安装微信或微信版本过低")) << driver.dumpViewTree();
    EXPECT_TRUE(KVPayChannelSimulator::shared().handOffs().empty());

    // A 330 × 124 card in the middle: the message over the top 72 points, a
    // one-point grey line, and the bold red "确定" on white below it.
    const auto alert = ZKAlertView::kvShown();
    const auto card = std::dynamic_pointer_cast<CustomAlertContentView>(alert->contentView());
    ASSERT_TRUE(card);
    const CGRect screen = UIScreen::mainScreen()->bounds();
    EXPECT_EQ(card->frame(), CGRectMake((screen.size.width - 330) / 2, (screen.size.height - 124) / 2, 330, 124));
    EXPECT_EQ(card->layer()->cornerRadius(), 8);
    EXPECT_EQ(card->messageLabel()->frame(), CGRectMake(0, 0, 330, 72));
    EXPECT_EQ(card->messageLabel()->font().pointSize(), 16);
    // Found by its title among all buttons on screen, as a member would find it.
    auto ok = driver.findFirst<UIButton>([](const UIButton& button) { return button.titleForState(UIControlStateNormal) == "确定"; });
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->tag(), 11);
    // Converted into the card's coordinates, since the button sits inside another view. 75 + 49 =
    // 124 brings it down to the card's lower edge.
    EXPECT_EQ(ok->convertRectToView(ok->bounds(), card.get()), CGRectMake(0, 75, 329, 49));
    EXPECT_EQ(ok->titleLabel()->font(), UIFont::boldSystemFontOfSize(16));
    EXPECT_TRUE(ok->backgroundColor() == UIColor::whiteColor());
    // The grey line is the button's superview showing through where the white button leaves it
    // uncovered.
    EXPECT_TRUE(ok->superview()->backgroundColor() == UIColor::colorWithRed(216 / 255.0, 216 / 255.0, 216 / 255.0, 1));
    // It pops in: 0.9, 1.1 halfway through 0.3 s, then 1.0.
    const auto scale = [&] { return card->layer()->kvPresentationAffineTransform().a; };
    EXPECT_NEAR(scale(), 0.9, 1e-6);
    driver.advance(0.15);
    EXPECT_NEAR(scale(), 1.1, 1e-6);
    // 0.15 + 0.2 goes past the 0.3 seconds, so the animation has ended and been removed from the
    // layer.
    driver.advance(0.2);
    EXPECT_NEAR(scale(), 1.0, 1e-6);
    EXPECT_EQ(card->layer()->kvAnimationCount(), 0u);

    // A tap on the dimmed area does nothing; "确定" fades the alert out.
    ASSERT_TRUE(driver.tap(CGPointMake(10, 10)));
    EXPECT_EQ(ZKAlertView::kvShown(), alert);
    ASSERT_TRUE(driver.tap(ok));
    // The alpha takes its final value at once while the fade is still being drawn, and the alert
    // leaves its window when the fade is over.
    EXPECT_EQ(alert->alpha(), 0);
    EXPECT_TRUE(alert->window()) << "still fading";
    driver.advance(0.3);
    EXPECT_FALSE(alert->window());
    EXPECT_FALSE(ZKAlertView::kvShown());
    EXPECT_TRUE(cashier->recorder->results.empty());
    EXPECT_EQ(navigation->topViewController(), cashier);
}

// The second form of the alert. Its content waits just below the screen, slides up on show() and
// goes back down before the alert is removed.
TEST_F(CashierTest, ASheetAlertSlidesUpFromBelowTheScreenAndATapOnTheDimmingClosesIt) {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    auto alert = std::make_shared<ZKAlertView>();
    auto sheet = std::make_shared<UIView>(CGRectMake(0, 0, 300, 200));
    alert->setContentView(sheet);
    // Without a type the content is centred, which is the starting point that setType(1) then has
    // to correct.
    EXPECT_EQ(sheet->center(), CGPointMake(CGRectGetMidX(screen), CGRectGetMidY(screen)));
    // Made a sheet after its content was set: placed just below the screen,
    // its top corners rounded.
    alert->setType(1);
    EXPECT_EQ(sheet->frame(), CGRectMake((screen.size.width - 300) / 2, screen.size.height, 300, 200));
    ASSERT_TRUE(std::dynamic_pointer_cast<CAShapeLayer>(sheet->layer()->mask()));
    alert->setHiddenWhenTapBG(true);
    alert->show();
    EXPECT_EQ(alert->alpha(), 1);
    // The frame already has its final value here, before the animation has run: the sheet's 200
    // points end at the bottom of the screen.
    EXPECT_EQ(sheet->frame().origin.y, screen.size.height - 200) << "slid up by its height";
    driver.advance(0.3);
    ASSERT_TRUE(driver.tap(CGPointMake(10, 10)));
    // The slide is a transform over the resting place below the screen, so clearing it sends the
    // sheet back down. The window goes once that animation ends.
    EXPECT_EQ(sheet->transform(), CGAffineTransformIdentity);
    EXPECT_TRUE(alert->window());
    driver.advance(0.3);
    EXPECT_FALSE(alert->window());
    EXPECT_FALSE(ZKAlertView::kvShown());
}

// The action is looked up by its selector name, as a subclass would use it. The second tap shows
// that it selects the button and does not toggle it.
TEST_F(CashierTest, TheButtonActionForSubclassesSelectsItsButton) {
    auto cashier = openCashier(payable(tnOf("BTN")));
    auto button = std::make_shared<UIButton>(CGRectMake(20, 300, 100, 40));
    cashier->view()->addSubview(button);
    button->addTarget(cashier, "btnClick:", UIControlEventTouchUpInside);
    for (int tap = 0; tap < 2; ++tap) {
        ASSERT_TRUE(driver.tap(button));
        EXPECT_TRUE(button->isSelected()) << tap;
    }
}

}  // namespace

namespace {

// The error alert, asked for from a thread other than the main one.
TEST_F(CashierTest, AnErrorFromAnyThreadIsAnAlertWhoseOnlyButtonCloses) {
    const UIColor red = UIColor::colorWithRed(207 / 255.0, 45 / 255.0, 38 / 255.0, 1);
    auto cashier = openCashier(payable(tnOf("ERR")));
    // The thread holds its own reference to the cashier and is joined before the check. The main
    // loop has not run in between, so the alert cannot exist yet unless it was made on the wrong
    // thread.
    std::thread([cashier] { cashier->showError(std::string("订单状态异常，请稍后再试")); }).join();
    EXPECT_FALSE(navigation->presentedViewController()) << "the alert is made on the main queue";
    ASSERT_TRUE(waitFor([&] {
        driver.runUntilIdle();
        return navigation->presentedViewController() != nullptr;
    }));
    // The alert was awaited on the navigation controller and is read through the cashier here, so
    // both have to name the same presented controller.
    auto alert = std::dynamic_pointer_cast<UIAlertController>(cashier->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->preferredStyle(), UIAlertControllerStyle::Alert);
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), std::optional<std::string>("订单状态异常，请稍后再试"));
    ASSERT_EQ(alert->actions().size(), 1u);
    const auto& ok = alert->actions().front();
    EXPECT_EQ(ok->title(), std::optional<std::string>("确定"));
    EXPECT_EQ(ok->style(), UIAlertActionStyle::Default);
    // Without a handler, the button does nothing beyond closing the alert.
    EXPECT_FALSE(ok->handler());
    // The colour is stored on the action under this key; the check further down makes sure that it
    // also reaches the button on screen.
    auto colour = ok->valueForKey("titleTextColor");
    ASSERT_TRUE(colour.has_value());
    EXPECT_TRUE(std::any_cast<UIColor>(colour) == red) << std::any_cast<UIColor>(colour).description();

    driver.advance(0.5);
    EXPECT_TRUE(driver.findByText("提示"));
    EXPECT_TRUE(driver.findByText("订单状态异常，请稍后再试"));
    auto button =
        driver.findFirst<UIButton>([](const UIButton& b) { return b.titleForState(UIControlStateNormal) == "确定"; });
    ASSERT_TRUE(button) << driver.dumpViewTree();
    EXPECT_TRUE(button->currentTitleColor() == red);
    // The cashier below cannot be used while the alert is up.
    driver.tap(cashier->payButton());
    EXPECT_EQ(cashier->loadingOverlayCount(), 0u);

    ASSERT_TRUE(driver.tap(button));
    driver.advance(0.5);
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_FALSE(alert->view()->window());
    EXPECT_EQ(navigation->topViewController(), cashier) << "closing the alert leaves the cashier as it was";
    EXPECT_TRUE(cashier->recorder->results.empty());
}

// Both cashiers are on the navigation stack and the first one is still held here, so it could
// still react. Its back button must report nothing, and a channel callback must go to the newer
// order.
TEST_F(CashierTest, AnEarlierCashierStillAliveCannotReportForTheCurrentOrder) {
    auto earlier = openCashier(payable(tnOf("EARLIER")));
    auto current = openCashier(payable(tnOf("CURRENT")));
    earlier->navigationBackButton(nullptr);
    // A cancellation is passed on as it stands, unlike the "paid" URL in the STRAY test, which the
    // host first has to confirm.
    app->openURL(NSURL::URLWithString("qvpay://uppayresult?code=cancel"));
    driver.runUntilIdle();
    EXPECT_TRUE(earlier->recorder->results.empty());
    EXPECT_EQ(current->recorder->results, std::vector<std::string>{CashierResultCode::Cancelled.text()});
}

}  // namespace
