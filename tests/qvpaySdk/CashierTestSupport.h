// The host app of the cashier tests: the local payment host, an application
// whose delegate relays channel callbacks to the framework (as a host app
// must), a window with a navigation controller, and a cashier subclass that
// enters one order and records the result texts it receives.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Dispatch/KVClock.h"
#include "Dispatch/RunLoop.h"
#include "Kits/PayChannels/KVPayChannelSimulator.h"
#include "LocalServer/KVBrandPayServer.h"
#include "LocalServer/KVLocalServer.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/NSUserActivity.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "certs/KVTestCertificates.h"
#include "qvpaySdk/PayResult.h"
#include "qvpaySdk/QVPaySettings.h"
#include "qvpaySdk/UnionPayViewController.h"
#include "support/TestSupport.h"

namespace cashiertest {

inline constexpr const char* kAppId = "TEST";
inline constexpr const char* kAppKey = "KvDevSecret12345";
inline constexpr const char* kAppSecret = "KvDevSecret12345";

inline double realNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The host app's delegate: every URL and activity goes to the relay.
class CashierHostDelegate : public UIResponder {
    OBJC_CLASS(CashierHostDelegate, UIResponder)
public:
    bool openURL(UIApplication*, const std::shared_ptr<NSURL>& url, const UIApplicationOpenURLOptions&) {
        return PayResult::sharedInstance()->zAdiHandlerOpenURL(url);
    }
    bool continueActivity(UIApplication*, const std::shared_ptr<NSUserActivity>& activity,
                          const std::function<void(const std::vector<id>&)>&) {
        return PayResult::sharedInstance()->zAdiHandlerUserActivity(activity);
    }
};

class ResultRecorder : public PayResultDelegate {
public:
    std::vector<std::string> results;
    void zAdiResult(const std::string& result) override { results.push_back(result); }
};

struct Order {
    std::optional<std::string> tn, salesId, amount, extInfo;
    bool init = true;
    std::string appId = kAppId, appKey = kAppKey, appSecret = kAppSecret;
};

// The host's cashier: enters its order once the view has loaded.
class HostCashier : public UnionPayViewController {
    OBJC_CLASS(HostCashier, UnionPayViewController)
public:
    Order order;
    std::shared_ptr<ResultRecorder> recorder = std::make_shared<ResultRecorder>();
    void viewDidLoad() override {
        UnionPayViewController::viewDidLoad();
        setDelegate(recorder);
        if (order.init) orderPayInit(order.appId, order.appKey, order.appSecret);
        orderPay(order.tn, order.salesId, order.amount, order.extInfo);
    }
};

class Environment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }
    KVLocalServer& server() { return server_; }

private:
    Environment() {
        if (!server_.start()) throw std::runtime_error("local server did not start");
    }
    KVLocalServer server_;
};

class CashierTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The payment host checks the request time stamp against real time.
        KVTestDriver::prepareEnvironment(realNow());
        server().reset();
        KVBrandPay::install(server());
        KVPayChannelSimulator::shared().reset();
        QVPaySetPaymentHost(server().baseURL(KVServerHost::Pay));
        QVPaySettings::shared().pinnedCertificates = std::vector<NSData>{bytesOf(kvtest::readFile(KVTestServerCertificateDER))};
        QVPayResetSession();
        UnionPayViewController::takeUndeliveredResult();
        UIApplication::resetForTesting();
        app = UIApplication::launch("CashierHostDelegate");
        ASSERT_TRUE(app);
        window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        home = std::make_shared<UIViewController>();
        navigation = std::make_shared<UINavigationController>(home);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver.runUntilIdle();
    }

    void TearDown() override {
        if (window) window->setHidden(true);
        UIApplication::resetForTesting();
    }

    static NSData bytesOf(const std::string& text) { return NSData(text.begin(), text.end()); }
    static KVLocalServer& server() { return Environment::shared().server(); }

    // A settlement address the channel stand-ins reach over plain HTTP.
    std::string settlementURL() const {
        return server().baseURL(KVServerHost::Pay, false) + "/settle-api-server/local/settle";
    }

    std::shared_ptr<HostCashier> openCashier(Order order) {
        auto cashier = std::make_shared<HostCashier>();
        cashier->order = std::move(order);
        navigation->pushViewController(cashier, false);
        driver.runUntilIdle();
        return cashier;
    }

    // Runs the main loop (real time, the clock still) until the condition holds.
    bool waitFor(const std::function<bool()>& condition, double seconds = 10) {
        return RunLoop::main().runUntil(condition, seconds);
    }

    std::vector<nlohmann::json> noticesFor(const std::string& tn) {
        std::vector<nlohmann::json> result;
        for (const auto& notice : KVBrandPay::notices(server())) {
            if (notice["TN"] == tn) result.push_back(notice);
        }
        return result;
    }

    KVTestDriver driver;
    std::shared_ptr<UIApplication> app;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> home;
    std::shared_ptr<UINavigationController> navigation;
};

// An order number no earlier run has used.
inline std::string tnOf(const std::string& tag) { return "KV" + std::to_string(static_cast<long long>(realNow())) + tag; }

inline Order payable(const std::string& tn, const std::string& amount = "1288.00",
              const std::optional<std::string>& extInfo = std::string(R"({"COUNTDOWN_SECOND":900,"MSG_429":"当前支付人数较多，请稍后再试"})")) {
    Order order;
    order.tn = tn;
    order.salesId = "SO-" + tn;
    order.amount = amount;
    order.extInfo = extInfo;
    return order;
}

inline std::string resultText(const char* code, const char* message) { return CashierResult{code, message}.text(); }

}  // namespace cashiertest
