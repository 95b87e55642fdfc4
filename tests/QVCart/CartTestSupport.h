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

#include "JQRouter/JQRouter.h"
#include "LWRouter/LWContainerViewController.h"
#include "LWRouter/LWNavigationController.h"
#include "LocalServer/KVBrandCartServer.h"
#include "Net/KVReachability.h"
#include "QVCart/QVCartQuantityEditorAlertController.h"
#include "QVCart/QVCartStatistics.h"
#include "QVCart/QVShoppingCartController.h"
#include "QVShare/Classes/Window/QVWindowManager.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/AppServerEnvironment.h"
#include "support/MemberSession.h"
#include "support/RoutedWindow.h"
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

// The quantity panel open in the shared overlay window; nullptr when none is.
inline std::shared_ptr<QVCartQuantityEditorAlertController> quantityPanelController() {
    auto window = QVWindowManager::sharedInstance()->overlayWindow();
    return window ? std::dynamic_pointer_cast<QVCartQuantityEditorAlertController>(window->rootViewController())
                  : nullptr;
}

class CartTest : public ::testing::Test, protected kvtest::RoutedWindow {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        env().server().reset();
        KVBrandCart::install(env().server());
        kvtest::resetMemberState(env());
        KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::ReachableViaWiFi);
        kvtest::logInMember({.userId = "u-cart", .token = kToken, .mobile = "13812345678"});
        events.clear();
        QVCartStatistics::setRecorder([this](const std::string& event, const nlohmann::json& parameters) {
            events.push_back({event, parameters});
        });
        // The cart opens for real; every other address is recorded.
        openRoutedWindow({"shoppingcart", "testCommodity"});
        driver.runUntilIdle();
    }
    void TearDown() override {
        QVWindowManager::sharedInstance()->releaseWindow();
        QVCartStatistics::setRecorder(nullptr);
        closeRoutedWindow();
        KVTestDriver::resetUIState();
        driver.settle(30);
    }

    KVLocalServer& server() { return env().server(); }

    int64_t seed(const std::string& sku, int64_t count = 1, bool checked = false, bool invalid = false) {
        return KVBrandCart::seedLine(server(), kToken, {sku, count, checked, invalid});
    }

    bool runUntil(const std::function<bool()>& done, double seconds = 20) { return kvtest::runClockUntil(done, seconds); }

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
    KVTestDriver driver;
};

}  // namespace carttest
