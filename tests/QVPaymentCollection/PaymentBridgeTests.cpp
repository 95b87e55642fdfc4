// The app's side of paying: an order's pay data from the trade back end,
// the bridge screen opened by its route with the cashier of the payment
// framework, the payment through a wallet stand-in, and the result page the
// bridge opens; the tracking events of failures; the lifecycle module that
// hands callbacks to the framework.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "Dispatch/RunLoop.h"
#include "Foundation/NSURL.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "JQRouter/JQLifecycleRouterScheme.h"
#include "JQRouter/JQRouter.h"
#include "Kits/Bugly/Bugly.h"
#include "Kits/PayChannels/KVPayChannelSimulator.h"
#include "LWRouter/LWContainerViewController.h"
#include "LWRouter/LWControllerRouter.h"
#include "LWRouter/LWNavigationController.h"
#include "LocalServer/KVBrandPayServer.h"
#include "LocalServer/KVBrandTradeServer.h"
#include "LocalServer/KVServerFault.h"
#include "QVOrder/QVOrderTrack.h"
#include "QVOrder/QVPayResultViewController.h"
#include "QVPaymentCollection/JQLifecyclePay.h"
#include "QVPaymentCollection/QVOrderPayRequest.h"
#include "QVPaymentCollection/QVPaySDKViewController.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/NSUserActivity.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIWindow.h"
#include "support/AppServerEnvironment.h"
#include "support/PayModuleHarness.h"
#include "support/RoutedWindow.h"

namespace {

// One environment, and so one local server, serves all cases of this process. Because the server
// is shared, SetUp has to reset it and install the pay and trade back ends again before a case
// adds orders or faults.
class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }

private:
    // The pay result page finds its pictures in the "QVOrder" bundle the
    // build puts into the app bundle.
    Environment() : AppServerEnvironment("kv-pay") {
        copyBuiltBundle("QVOrder.bundle");
    }
};

// Beside the two case-wide helpers below, the cases use members that come from the harness bases:
// events holds the tracking events recorded so far, nav the navigation stack and app the
// application object. SetUp and TearDown bring the process-wide pieces (server, simulator, Bugly
// records, UI state) back to a known start, because the cases compare exact counts.
class PaymentBridgeTest : public ::testing::Test, protected kvtest::RoutedWindow, protected kvtest::PayModuleHarness {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment(kvtest::realNow());
        JQLifecycleManager::instance()->registerModuleClass(JQLifecycleRouterScheme::class_(), "RouterScheme",
                                                            {{"scheme", "zuderezado"}, {"web_target", "webview"}});
        // The reset comes before the installs, so orders and faults of an earlier case cannot mix
        // with the back ends this case starts from.
        server().reset();
        KVBrandPay::install(server());
        KVBrandTrade::install(server());
        KVPayChannelSimulator::shared().reset();
        // Cases read Bugly's recorded reports by index and by count, so reports left over from an
        // earlier case would shift both.
        Bugly::resetForTesting();
        launchPayModule(server());

        openWindow();
        driver.runUntilIdle();
    }

    void TearDown() override {
        // Recording ends before the settling below, so events set off by late work do not count
        // for this case.
        stopRecordingEvents();
        // Transitions and pages still waiting finish before the next test.
        driver.settle(3);
        closeRoutedWindow();
        KVTestDriver::resetUIState();
        // Closing the window and resetting the UI can queue work of their own, so the driver
        // settles a second time while the pay module is still there.
        driver.settle(3);
        closePayModule();
    }

    static KVLocalServer& server() { return Environment::shared().server(); }

    // The order's pay data, fetched as the order screens fetch it.
    std::shared_ptr<QVOrderPayModel> payData(const std::string& orderId) {
        auto request = std::make_shared<QVOrderPayRequest>();
        request->orderId = orderId;
        std::shared_ptr<QVOrderPayModel> model;
        bool done = false;
        // Both callbacks set done, so a refused request ends the wait at once instead of running
        // into the 10 seconds. The model is then still null, which is how callers learn of the
        // failure.
        request->startWithSuccess(
            [&](const auto&, const auto&, const std::any& data) {
                model = QVDataObject<QVOrderPayModel>(data);
                done = true;
            },
            [&](const auto&, const auto&) { done = true; });
        RunLoop::main().runUntil([&] { return done; }, 10);
        return model;
    }

    // Opens the bridge for the order and pays with the bank-card wallet.
    std::shared_ptr<QVPaySDKViewController> payWithWallet(const std::string& orderId, nlohmann::json extraParams,
                                                          KVPayChannelOutcome outcome) {
        auto model = payData(orderId);
        if (!model) return nullptr;
        nlohmann::json params = model->routeParams(orderId);
        // update() overwrites equal keys, so a case can add to or replace what the model gives for
        // the route. An empty object leaves the parameters as they are.
        params.update(extraParams);
        // The wallet's script is in place before the bridge opens, because the tap further down
        // already starts the payment. The settle address lies on the pay host of the same local
        // server that holds the order.
        KVPayChannelSimulator::shared().setScript(
            KVPayChannel::UnionPay,
            {outcome, true, 1, server().baseURL(KVServerHost::Pay, false) + "/settle-api-server/local/settle"});
        JQRouter::instance()->pushViewControllerByUrl("zuderezado://qvpaysdk", params);
        driver.advance(0.5);
        auto bridge = topScreen<QVPaySDKViewController>();
        EXPECT_TRUE(bridge);
        if (!bridge) return nullptr;
        // Opening the screen alone must not report a result; that may happen only after the tap on
        // the pay button.
        EXPECT_FALSE(bridge->hasReported());
        driver.tap(bridge->payButton());
        RunLoop::main().runUntil([] { return UnionPayViewController::requestPayFlag(); }, 10);
        driver.advance(1);
        // The condition itself turns the driver on each pass, so that UI work following an answer
        // is done while waiting and havePush can become true. If it never does, the wait ends
        // after 10 seconds and the bridge is still returned; the case then fails at its check of
        // the top screen.
        RunLoop::main().runUntil(
            [&] {
                driver.runUntilIdle();
                return bridge->havePush;
            },
            10);
        driver.runUntilIdle();
        return bridge;
    }

    KVTestDriver driver;
};

TEST_F(PaymentBridgeTest, OrderTrackRecordsOnlyFailuresWithTheirComposedMessage) {
    // Real failures of the order road's requests give the task and error.
    auto failedPayData = [&](std::optional<int> envelopeCode) {
        // Without a code the server gives its own answer for an unknown order. With one, a fault
        // on the pay route answers with that envelope code instead.
        if (envelopeCode) {
            KVServerFault fault;
            fault.envelopeCode = *envelopeCode;
            server().setFault(KVServerHost::API, "POST", "/xhr/front/trade/order/pay", fault);
        }
        auto request = std::make_shared<QVOrderPayRequest>();
        request->orderId = "no-such-order";
        // The pair stays empty if the request succeeds or times out, and the assertion on all four
        // pointers below stops the case before a row uses them.
        std::pair<std::shared_ptr<NSURLSessionDataTask>, NSErrorPtr> failure;
        bool done = false;
        request->startWithSuccess([&](const auto&, const auto&, const std::any&) { done = true; },
                                  [&](const auto& task, const auto& error) {
                                      failure = {task, error};
                                      done = true;
                                  });
        RunLoop::main().runUntil([&] { return done; }, 10);
        // The fault is removed here so that it does not reach the next request.
        server().clearFaults();
        return failure;
    };
    const auto business = failedPayData(std::nullopt);  // 4010 "订单不存在"
    const auto other = failedPayData(4025);
    ASSERT_TRUE(business.first && business.second && other.first && other.second);

    struct Case {
        std::function<void()> call;
        const char* event;  // nullptr: nothing recorded
        const char* message;
    };
    // A message is put together from the code and the caller's text. With code 4010 and "库存不足" it
    // is "biz error,code = 4010,库存不足"; code 4025 without a text gives "http error,code = 200".
    // Without a task the caller's text stands alone, even when there is an error, and with no text
    // either the message is empty. Type 0 gives the "placeorder" event names and type 1 the
    // "composeorder" ones.
    const Case cases[] = {
        {[&] { QVOrderTrack::trackSubmitWithType(0, true, "x", business.first, business.second); }, nullptr, ""},
        {[&] { QVOrderTrack::trackSubmitWithType(0, false, "库存不足", business.first, business.second); },
         "special_placeorder_submit", "biz error,code = 4010,库存不足"},
        {[&] { QVOrderTrack::trackComposeWithType(1, false, std::nullopt, other.first, other.second); },
         "special_composeorder_compose", "http error,code = 200"},
        {[&] { QVOrderTrack::trackPayWithType(1, false, "m", nullptr, business.second); },
         "special_composeorder_paycallback", "m"},
        {[&] { QVOrderTrack::trackPayWithType(0, false, std::nullopt, nullptr, nullptr); }, "special_placeorder_paycallback", ""},
        {[&] { QVOrderTrack::trackComposeAddressWithSuccess(false, "a", nullptr, nullptr); },
         "special_composeorder_refreshaddress", "a"},
        {[&] { QVOrderTrack::trackComposeOrderPayWithSuccess(false, "p", nullptr, nullptr); },
         "special_composeorder_payorder", "p"},
    };
    for (const Case& c : cases) {
        events.clear();
        c.call();
        if (!c.event) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u) << c.event;
        EXPECT_EQ(events[0].name, c.event);
        // The whole object is compared, so an additional parameter would fail the row as well.
        EXPECT_EQ(events[0].parameters, (nlohmann::json{{"status", "false"}, {"errorMsg", c.message}})) << c.event;
    }
}

TEST_F(PaymentBridgeTest, APaidOrderFromTheListShowsTheAppsOwnResultPage) {
    KVBrandTrade::addOrder(server(), "1024", "199999.99");
    auto bridge = payWithWallet("1024", nlohmann::json::object(), KVPayChannelOutcome::Success);
    ASSERT_TRUE(bridge);
    // The amount on the bridge is the price the order was added with, unrounded and without
    // grouping marks.
    EXPECT_EQ(bridge->moneyLable()->text(), "¥199999.99");
    auto result = topScreen<QVPayResultViewController>();
    ASSERT_TRUE(result) << "the bridge gives way to the pay result page";
    EXPECT_EQ(result->orderId, "1024");
    EXPECT_TRUE(result->isSuc);
    // isSuc comes from the bridge, while the view's own result may arrive after the page has
    // opened. The texts and pictures below are checked only once the view says kPaid.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            driver.runUntilIdle();
            return result->selfView()->result() == QVPayResultView::kPaid;
        },
        10));
    EXPECT_EQ(result->selfView()->qvStatusL()->text(), "支付成功");
    EXPECT_EQ(result->selfView()->qvStatusBtn()->titleForState(UIControlStateNormal), "查看订单");
    // Only the file name is compared, since the folder depends on where the bundle was copied. A
    // missing picture reads "none", so the check fails with a clear text instead of on a null
    // pointer.
    const auto fileOf = [](const std::shared_ptr<UIImage>& image) {
        return image ? std::filesystem::path(image->path()).filename().string() : "none";
    };
    EXPECT_EQ(fileOf(result->selfView()->qvStatusIconBtn()->imageForState(UIControlStateNormal)), "qv_order_res_suc@3x.png");
    EXPECT_EQ(fileOf(result->selfView()->qvTopBackgroundIV()->image()), "qv_order_top_bg@3x.png");
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(Bugly::recordedReports().empty());
}

TEST_F(PaymentBridgeTest, AFailedCheckoutPaymentOpensTheH5ResultPageAndIsTracked) {
    KVBrandTrade::addOrder(server(), "20&x=1", "88.00");
    // The payResultURL is what leads to the web page here; the case above passes none and gets the
    // app's own page. The order type 1 goes into the address and fits the "composeorder" event
    // name.
    auto bridge = payWithWallet("20&x=1", {{"payResultURL", "https://h5.korvane.local/qv/payResult?appConfig=1_1_1"}, {"orderType", "1"}},
                                KVPayChannelOutcome::Cancel);
    ASSERT_TRUE(bridge);
    auto page = topScreen<PayTestWebPage>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->query.contains("url"));
    // The order id cannot add a parameter of its own to the page's address.
    EXPECT_EQ(page->query["url"],
              "https://h5.korvane.local/qv/payResult?appConfig=1_1_1&isSuc=0&orderId=20%26x%3D1&payResultQueryTimeout=30&orderType=1");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "special_composeorder_paycallback");
    EXPECT_EQ(events[0].parameters["errorMsg"], "code=15020 message=取消支付");
    // The cancelled payment is reported once to each side, and the event and the Bugly report
    // carry the same code 15020.
    ASSERT_EQ(Bugly::recordedReports().size(), 1u);
    EXPECT_EQ(Bugly::recordedReports()[0].code, 15020);
}

TEST_F(PaymentBridgeTest, OnlyTheFirstWellFormedResultCounts) {
    auto bridge = std::make_shared<QVPaySDKViewController>();
    struct Case {
        const char* text;
        const char* tracked;  // the failure message recorded, nullptr: none
    };
    const Case malformed[] = {
        {"", "返回数据不是 String 或者长度为 0"},
        // Text that is no UTF-8 (a stray byte, a lone surrogate) gives no data to parse.
        {"{\"code\":\"200\",\"message\":\"\xff\"}", "返回数据不能转化为合法的 data"},
        {"{\"code\":\"200\",\"message\":\"\xed\xa0\x80\"}", "返回数据不能转化为合法的 data"},
        {"[1,2]", "反序列化失败"},
    };
    // A malformed result is tracked but does not use up the bridge: havePush stays false, so the
    // same object can take the next text.
    for (const Case& c : malformed) {
        events.clear();
        bridge->zAdiResult(c.text);
        ASSERT_EQ(events.size(), 1u) << c.text;
        EXPECT_EQ(events[0].parameters["errorMsg"], c.tracked) << c.text;
        EXPECT_FALSE(bridge->havePush);
    }
    events.clear();
    bridge->zAdiResult("not json");
    ASSERT_EQ(events.size(), 1u);
    // What follows the comma may differ, so only the start is compared; rfind with position 0 is a
    // "starts with" test.
    EXPECT_EQ(events[0].parameters["errorMsg"].get<std::string>().rfind("反序列化失败,", 0), 0u);

    // "{}" is well formed: code 0, a failure, reported.
    events.clear();
    bridge->zAdiResult("{}");
    driver.runUntilIdle();
    EXPECT_TRUE(bridge->havePush);
    // The bridge's report has the raw result text as its domain, here "{}", so counting domains
    // that begin with a brace leaves out reports from elsewhere.
    auto bridgeReports = [] {
        size_t count = 0;
        for (const auto& report : Bugly::recordedReports()) count += report.domain.rfind("{", 0) == 0;
        return count;
    };
    ASSERT_EQ(bridgeReports(), 1u);
    // Index 0 also shows that the malformed texts before it left no Bugly report.
    EXPECT_EQ(Bugly::recordedReports()[0].domain, "{}");
    EXPECT_EQ(Bugly::recordedReports()[0].code, 0);
    ASSERT_TRUE(topScreen<QVPayResultViewController>());
    EXPECT_FALSE(topScreen<QVPayResultViewController>()->isSuc);
    const size_t screens = nav->viewControllers().size();
    // Even a success is ignored after an accepted failure: neither the stack of screens nor the
    // count of reports may grow.
    bridge->zAdiResult(R"({"code":"200","message":"支付成功"})");
    driver.runUntilIdle();
    EXPECT_EQ(nav->viewControllers().size(), screens) << "no second result page";
    EXPECT_EQ(bridgeReports(), 1u);
}

TEST_F(PaymentBridgeTest, AResultCodeNoIntegerHoldsSaturates) {
    // Codes beyond the 64-bit range stop at its limits, so 1e300 becomes 9223372036854775807. A
    // fraction is cut off, 15010.5 giving 15010, and a missing message is written as "(null)".
    const std::pair<const char*, const char*> cases[] = {
        {R"({"code":1e300})", "code=9223372036854775807 message=(null)"},
        {R"({"code":-1e300,"message":"x"})", "code=-9223372036854775808 message=x"},
        {R"({"code":15010.5})", "code=15010 message=(null)"},
    };
    for (const auto& [result, tracked] : cases) {
        // Each row needs a new bridge, because one that has accepted a result ignores the next.
        auto bridge = std::make_shared<QVPaySDKViewController>();
        events.clear();
        bridge->zAdiResult(result);
        driver.runUntilIdle();
        ASSERT_EQ(events.size(), 1u) << result;
        EXPECT_EQ(events[0].parameters["errorMsg"], tracked) << result;
    }
}

TEST_F(PaymentBridgeTest, OnlyPaymentUniversalLinksOfTheAppLinkHostReachTheFramework) {
    auto pay = std::make_shared<JQLifecyclePay>();
    auto activity = [](const std::string& type, const std::string& url) {
        auto a = std::make_shared<NSUserActivity>(type);
        a->webpageURL = url;
        return a;
    };
    // Against the accepted first row, the second changes the path, the third the host and the
    // fourth the activity type, so each condition is shown to be needed by itself. An empty
    // address and a null activity must be refused as well.
    const std::pair<std::shared_ptr<NSUserActivity>, bool> cases[] = {
        {activity("NSUserActivityTypeBrowsingWeb", "https://applink.korvane.local/appawake/wxkvlocal/pay/?ret=0"), true},
        {activity("NSUserActivityTypeBrowsingWeb", "https://applink.korvane.local/appawake/wxkvlocal/share/"), false},
        {activity("NSUserActivityTypeBrowsingWeb", "https://elsewhere.invalid/appawake/wxkvlocal/pay/"), false},
        {activity("com.korvane.handoff", "https://applink.korvane.local/appawake/wxkvlocal/pay/"), false},
        {activity("NSUserActivityTypeBrowsingWeb", ""), false},
        {nullptr, false},
    };
    for (const auto& [a, expected] : cases) {
        EXPECT_EQ(pay->applicationContinueUserActivity(app.get(), a, {}), expected) << (a ? a->webpageURL : "none");
    }
}

}  // namespace
