// Shared set-up of the order tests: the local server with the order, trade
// and payment back ends, a logged-in member whose token names their order
// book, the app's navigation controller in a key window with the router
// answering the app scheme, and the manual clock. The server's clock is
// pinned to the app's wall clock so that both move together. The app bundle
// carries the order screens' pictures.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "Dispatch/KVClock.h"
#include "Dispatch/RunLoop.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "JQRouter/JQLifecycleRouterScheme.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Base/JQHomePageNavigationController.h"
#include "LWRouter/LWContainerViewController.h"
#include "LocalServer/KVBrandOrderServer.h"
#include "LocalServer/KVBrandPayServer.h"
#include "LocalServer/KVBrandTradeServer.h"
#include "QVOrder/Detail/QVOrderDetailViewController.h"
#include "QVOrder/List/QVOrderListViewController.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/AppServerEnvironment.h"
#include "support/MemberSession.h"

namespace ordertest {

inline constexpr const char* kToken = "tok-orders-a";
inline constexpr const char* kUserId = "30001";

class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }

private:
    // The screens find their pictures in the "QVOrder" bundle the build puts
    // into the app bundle.
    Environment() : AppServerEnvironment("kv-orders") {
        std::filesystem::copy(std::filesystem::path(KV_TEST_BUILD_DIR) / "bin/korvane-mall.bundle/QVOrder.bundle",
                              root() / "korvane-mall.bundle/QVOrder.bundle", std::filesystem::copy_options::recursive);
    }
};

inline Environment& env() { return Environment::shared(); }

class OrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        env().server().reset();
        KVBrandPay::install(env().server());
        KVBrandTrade::install(env().server());
        KVBrandOrder::install(env().server());
        syncServerClock();
        kvtest::resetMemberState(env());
        kvtest::logInMember({.userId = kUserId, .token = kToken, .mobile = "13800000000"});
        JQLifecycleManager::instance()->registerModuleClass(JQLifecycleRouterScheme::class_(), "RouterScheme",
                                                            {{"scheme", "zuderezado"}, {"web_target", "webview"}});
        root = std::make_shared<UIViewController>();
        nav = JQHomePageNavigationController::initWithRootViewController(root);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        JQRouter::instance()->setRootNavigationController(nav);
        driver.settle();
    }
    void TearDown() override {
        JQRouter::instance()->setRootNavigationController(nullptr);
        KVTestDriver::resetUIState();
        driver.settle(30);
        window.reset();
        nav.reset();
    }

    KVLocalServer& server() { return env().server(); }
    void syncServerClock() { KVBrandOrder::setNow(server(), static_cast<int64_t>(std::llround(KVClock::wallNow() * 1000))); }
    // Moves the app's clocks and the server's together, then lets due work run.
    void advance(double seconds) {
        KVClock::advance(seconds);
        syncServerClock();
        driver.runUntilIdle();
    }
    bool waitFor(const std::function<bool()>& condition) { return kvtest::awaitAnswer(condition); }
    size_t requestsTo(const std::string& path) { return server().requests(KVServerHost::API, path).size(); }

    template <class T>
    std::shared_ptr<T> top() const {
        auto container = std::dynamic_pointer_cast<LWContainerViewController>(nav->topViewController());
        if (!container) return std::dynamic_pointer_cast<T>(nav->topViewController());
        return std::dynamic_pointer_cast<T>(container->rootNavigationController()->topViewController());
    }
    template <class T>
    std::shared_ptr<T> open(const std::string& url, const nlohmann::json& params = nlohmann::json::object()) {
        JQRouter::instance()->pushViewControllerByUrl(url, params);
        driver.settle();
        return top<T>();
    }
    // The order's detail, opened from its card in the list as a member does,
    // once its sections are there; nullptr (and a failure) otherwise.
    std::shared_ptr<QVOrderDetailViewController> openDetailFromList(const std::string& id, size_t sections) {
        auto list = open<QVOrderListViewController>("zuderezado://orderlist");
        EXPECT_TRUE(list && waitFor([&] { return list->staticDataList().size() == 1; }));
        EXPECT_TRUE(driver.tapText("订单编号：" + id));
        driver.settle();
        auto detail = top<QVOrderDetailViewController>();
        EXPECT_TRUE(detail && waitFor([&] { return detail->staticDataList().size() == sections; }));
        return detail && detail->staticDataList().size() == sections ? detail : nullptr;
    }
    // An order paid at the payment host, awaiting pickup.
    std::string seedPaidOrder(const nlohmann::json& fields = nlohmann::json::object()) {
        const std::string id = KVBrandOrder::seedOrder(server(), kToken, fields);
        KVBrandOrder::markPaid(server(), id);
        return id;
    }

    std::shared_ptr<UIViewController> root;
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<UIWindow> window;
    KVTestDriver driver;
};

}  // namespace ordertest
