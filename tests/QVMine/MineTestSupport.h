// Shared set-up of the mine tab tests: one container, bundle and local
// server (account and member-centre endpoints) for the program, a member
// logged in against it, a key window with the app's navigation, a router
// delegate that records the addresses the tab opens elsewhere, and recorded
// statistics events.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Dispatch/KVClock.h"
#include "Dispatch/RunLoop.h"
#include "JQFoundation/NSString+JQURL.h"
#include "JQRouter/JQRouter.h"
#include "LWRouter/LWContainerViewController.h"
#include "LocalServer/KVBrandAccountServer.h"
#include "LocalServer/KVBrandImageServer.h"
#include "LocalServer/KVBrandImages.h"
#include "LocalServer/KVBrandMineServer.h"
#include "QVMine/Classes/Controller/QVMineController.h"
#include "QVMine/Classes/Support/QVMineStatistics.h"
#include "QVMine/Classes/ViewModel/QVMineViewModel.h"
#include "QVStorage/QVUserStorage.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/AppServerEnvironment.h"
#include "support/MemberSession.h"
#include "support/RoutedWindow.h"
#include "support/TestSupport.h"
#include "support/WebImageTestEnvironment.h"

namespace minetest {

inline constexpr const char* kMobile = "13900001111";

// The program's container, bundle, local server and picture loader.
inline kvtest::WebImageTestEnvironment& env() { return kvtest::WebImageTestEnvironment::shared(); }

class MineTest : public ::testing::Test, protected kvtest::RoutedWindow {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        env().reset();
        KVBrandAccount::install(env().server());
        KVBrandMine::install(env().server());
        KVBrandImages::install(env().server());
        kvtest::resetMemberState(env());
        logIn(kMobile, {{"userName", "澜岫会员"}, {"verifyStatus", 1}});
        events.clear();
        QVMineStatistics::setRecorder([this](const std::string& event, const nlohmann::json& parameters) {
            events.push_back({event, parameters});
        });
        openRoutedWindow({"mine"});
        driver.runUntilIdle();
    }
    void TearDown() override {
        QVMineStatistics::setRecorder(nullptr);
        closeRoutedWindow();
        KVTestDriver::resetUIState();
        driver.settle(30);
    }

    KVLocalServer& server() { return env().server(); }

    // Logs the member of the mobile in against the local server, with the
    // server's record of him carrying the fields (and a picture as avatar);
    // answers the session token.
    std::string logIn(const std::string& mobile, const nlohmann::json& fields) {
        nlohmann::json record = {{"avatarUrl", KVBrandImages::url(server(), "product-4.png")}, {"cookie", "qv_sid=" + mobile}};
        record.update(fields);
        KVBrandAccount::setMember(server(), mobile, record);
        const std::string sessionToken = "mine-" + mobile;
        kvtest::logInAccountMember(server(), mobile, sessionToken);
        return sessionToken;
    }
    std::string token() const { return QVUserManager::currentUser()->token().value_or(""); }

    // Waits (in real time, the clock still) for the condition.
    static bool waitFor(const std::function<bool()>& done) { return kvtest::awaitAnswer(done); }
    // Lets answers in flight land.
    void settle() {
        for (int i = 0; i < 10; ++i) {
            driver.advance(0.1);
            RunLoop::main().runFor(0.02);
        }
        driver.runUntilIdle();
    }

    size_t calls(const std::string& path) const { return env().server().requests(KVServerHost::API, path).size(); }

    size_t countOf(const std::string& event) const {
        size_t n = 0;
        for (const auto& e : events) n += e.first == event;
        return n;
    }

    std::vector<std::pair<std::string, nlohmann::json>> events;
    KVTestDriver driver;
};

}  // namespace minetest
