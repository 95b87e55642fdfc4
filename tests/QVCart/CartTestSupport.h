// Shared set-up of the cart tests: one container, bundle and local server
// (with the cart endpoints) for the program; a logged-in member; a key
// window with the app's navigation; a router delegate that records the
// addresses the cart opens elsewhere (checkout, goods pages) instead of
// opening them; recorded statistics events.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Dispatch/RunLoop.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "JQRouter/JQRouteModel.h"
#include "JQRouter/JQRouter.h"
#include "Kits/Bugly/Bugly.h"
#include "LWRouter/LWContainerViewController.h"
#include "LWRouter/LWNavigationController.h"
#include "LocalServer/KVBrandCartServer.h"
#include "Net/KVReachability.h"
#include "QVCart/QVCartPanelWindow.h"
#include "QVCart/QVCartStatistics.h"
#include "QVCart/QVShoppingCartController.h"
#include "QVStorage/KVCache.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/AppServerEnvironment.h"
#include "support/TestSupport.h"

namespace carttest {

inline constexpr const char* kToken = "cart-member-1";

class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }

private:
    Environment() : AppServerEnvironment("kv-cart") {}
};
inline Environment& env() { return Environment::shared(); }

// Opens the cart itself; every other address is recorded, not opened.
class RecordingRouter : public JQRouterActionDelegate {
public:
    bool executeAction(const std::shared_ptr<JQRouteModel>& model) override {
        if (!model || model->host == "shoppingcart" || model->host == "testCommodity") return false;
        opened.push_back({model->host, model->query});
        return true;
    }
    std::vector<std::pair<std::string, nlohmann::json>> opened;
};

class CartTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        env().server().reset();
        KVBrandCart::install(env().server());
        env().wipeContainer();
        KVCache::resetSharedCacheForTesting();
        QVUserManager::resetSharedInstanceForTesting();
        Bugly::resetForTesting();
        KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::ReachableViaWiFi);
        QVUserInfoModel info;
        info.userId = "u-cart";
        info.token = kToken;
        info.mobile = "13812345678";
        QVUserManager::loginWithUserInfo(info);
        events.clear();
        QVCartStatistics::setRecorder([this](const std::string& event, const nlohmann::json& parameters) {
            events.push_back({event, parameters});
        });
        JQLifecycleManager::instance()->registerModuleClass(nullptr, "RouterScheme", nlohmann::json{{"scheme", "zuderezado"}});
        router = std::make_shared<RecordingRouter>();
        JQRouter::instance()->registerDelegate(router);
        root = std::make_shared<UIViewController>();
        nav = std::make_shared<LWNavigationController>(root);
        nav->setNavigationBarHidden(true, false);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        JQRouter::instance()->setRootNavigationController(nav);
        driver.runUntilIdle();
    }
    void TearDown() override {
        QVCartPanelWindow::sharedInstance().release();
        QVCartStatistics::setRecorder(nullptr);
        JQRouter::instance()->registerDelegate(nullptr);
        JQRouter::instance()->setRootNavigationController(nullptr);
        nav.reset();
        window.reset();
        KVTestDriver::resetUIState();
        driver.settle(30);
    }

    KVLocalServer& server() { return env().server(); }

    int64_t seed(const std::string& sku, int64_t count = 1, bool checked = false, bool invalid = false) {
        return KVBrandCart::seedLine(server(), kToken, {sku, count, checked, invalid});
    }

    // Runs the clock and the loop until `done` holds (or `seconds` pass).
    bool runUntil(const std::function<bool()>& done, double seconds = 20) {
        for (double t = 0; t < seconds; t += 0.1) {
            if (done()) return true;
            RunLoop::main().runFor(0.1);
            RunLoop::main().runUntilIdle();
        }
        return done();
    }

    std::vector<KVServerRequest> calls(const std::string& path) const {
        return env().server().requests(KVServerHost::API, path);
    }

    // The cart screen on top of the app's navigation, once its first
    // answer has been shown.
    std::shared_ptr<QVShoppingCartController> openCart() {
        JQRouter::instance()->pushViewControllerByUrl("zuderezado://shoppingcart");
        std::shared_ptr<QVShoppingCartController> cart;
        runUntil([&] {
            cart = topScreen<QVShoppingCartController>();
            return cart && cart->firstSucceed() && !calls("/xhr/front/mall/item/popular").empty();
        });
        settle();
        return cart;
    }

    template <class T>
    std::shared_ptr<T> topScreen() const {
        auto container = std::dynamic_pointer_cast<LWContainerViewController>(nav->topViewController());
        if (!container) return nullptr;
        return std::dynamic_pointer_cast<T>(container->rootNavigationController()->viewControllers().front());
    }

    // Lets answers in flight land and the 0.3 s count guard pass.
    void settle() {
        for (int i = 0; i < 10; ++i) {
            driver.advance(0.1);
            RunLoop::main().runFor(0.05);
        }
        driver.runUntilIdle();
    }

    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& e : events) names.push_back(e.first);
        return names;
    }

    std::vector<std::pair<std::string, nlohmann::json>> events;
    std::shared_ptr<RecordingRouter> router;
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<LWNavigationController> nav;
    std::shared_ptr<UIWindow> window;
    KVTestDriver driver;
};

}  // namespace carttest
