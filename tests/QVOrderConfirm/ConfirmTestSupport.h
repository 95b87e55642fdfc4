// The fixture of the confirm-screen tests: the local server with the
// reservation, address, trade and payment families, a logged-in member, the
// app's navigation with the router, the "Pay" module taking callbacks, a
// stand-in for the H5 page screen, and the order tracking events recorded.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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
#include "LocalServer/KVBrandAddressServer.h"
#include "LocalServer/KVBrandOrderBook.h"
#include "LocalServer/KVBrandPayServer.h"
#include "LocalServer/KVBrandReservationServer.h"
#include "LocalServer/KVBrandTradeServer.h"
#include "LocalServer/KVServerFault.h"
#include "QVNetworking/QVBaseRequest.h"
#include "QVOrder/QVOrderTrack.h"
#include "QVPaymentCollection/JQLifecyclePay.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIWindow.h"
#include "support/AppServerEnvironment.h"
#include "support/MemberSession.h"
#include "support/PayModuleHarness.h"
#include "support/RoutedWindow.h"

namespace confirmtest {

inline constexpr const char* kToken = "confirm-member-1";

// Reserving as the reserve screen does, to seed a reservation over HTTP.
class SeedReserveRequest : public QVBaseRequest {
    OBJC_CLASS(SeedReserveRequest, QVBaseRequest)
public:
    nlohmann::json body;
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/mall/reservation/add"; }
    nlohmann::json requestParams() const override { return body; }
};

class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }

private:
    // The screens find their pictures in the "QVOrder" bundle the build puts
    // into the app bundle.
    Environment() : AppServerEnvironment("kv-confirm") {
        copyBuiltBundle("QVOrder.bundle");
    }
};

class ConfirmTest : public ::testing::Test, protected kvtest::RoutedWindow, protected kvtest::PayModuleHarness {
protected:
    void SetUp() override;
    void TearDown() override;

    static KVLocalServer& server() { return Environment::shared().server(); }

    void logIn(const std::string& token = kToken);
    // A reservation of the member, made in today's open window and won at
    // the results time; the server's clock is left just after the results.
    int64_t seedWonReservation(const std::string& itemId = "2478", const std::string& shopId = "S100",
                               const std::string& result = "won");

    bool waitFor(const std::function<bool()>& done, double seconds = 10) { return kvtest::awaitAnswer(done, seconds); }
    // Lets the answers in flight land and what they set off run: the loop
    // counts every request as an activity, so running it until idle waits
    // for them without moving the clock or sleeping.
    void settleNetwork() { driver.runUntilIdle(); }
    bool showsText(const std::string& text) const { return driver.findByTextContaining(text) != nullptr; }
    // Every text on screen, for failure messages.
    std::string screenText() const {
        std::string all;
        for (const auto& v : driver.findAll([](const UIView& v) { return !KVTestDriver::visibleText(v).empty(); }))
            all += KVTestDriver::visibleText(*v) + " | ";
        return all;
    }
    std::vector<KVServerRequest> requests(const std::string& path) const {
        return server().requests(KVServerHost::API, path);
    }
    // A tap on a store's address: without a map app the member is told so;
    // with one the member is asked, then it opens at the store (31.23, 121.47).
    void expectTheAddressOpensAMapAtTheStore(const std::shared_ptr<UIView>& addressButton) {
        UIApplication::kvSetInstalledURLSchemes({});
        UIApplication::kvClearOpenedURLs();
        ASSERT_TRUE(driver.tap(addressButton));
        EXPECT_TRUE(showsText("您尚未安装地图软件")) << screenText();
        driver.settle(3);

        UIApplication::kvSetInstalledURLSchemes({"iosamap"});
        ASSERT_TRUE(driver.tap(addressButton));
        driver.advance(1);
        ASSERT_TRUE(driver.tapText("允许")) << screenText();
        driver.advance(1);
        ASSERT_EQ(UIApplication::kvOpenedURLs().size(), 1u);
        EXPECT_EQ(UIApplication::kvOpenedURLs()[0].rfind("iosamap://viewMap?lat=31.230000&lon=121.470000&poiname=", 0), 0u)
            << UIApplication::kvOpenedURLs()[0];
        UIApplication::kvSetInstalledURLSchemes({});
        UIApplication::kvClearOpenedURLs();
    }
    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& e : events) names.push_back(e.name);
        return names;
    }

    KVTestDriver driver;
};

}  // namespace confirmtest
