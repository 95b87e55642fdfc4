// Shared set-up of the search tests: one container, bundle and local server
// (with the search endpoint) for the program; a logged-in member; a key
// window with the app's navigation; a router delegate that records the
// addresses the results open (goods pages) instead of opening them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Dispatch/RunLoop.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQWebImage/JQLifecycleWebImage.h"
#include "JQWebImage/Loader/KVImageDownloader.h"
#include "LWRouter/LWNavigationController.h"
#include "LocalServer/KVBrandSearchServer.h"
#include "Net/KVReachability.h"
#include "QVSearch/Classes/DB/QVSearchRecordsDB.h"
#include "QVSearch/Classes/QVSearchController.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/AppServerEnvironment.h"
#include "support/MemberSession.h"
#include "support/RoutedWindow.h"
#include "support/WebImageTestEnvironment.h"
#include "support/TestSupport.h"

namespace searchtest {

class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }

private:
    Environment() : AppServerEnvironment("kv-search") {
        kvtest::startWebImageLoader();
    }
};
inline Environment& env() { return Environment::shared(); }

// Each member searches under a token of their own.
inline void logIn(const std::string& userId) {
    kvtest::logInMember({.userId = userId, .token = "search-" + userId, .mobile = "13812345678"});
}

class SearchTest : public ::testing::Test, protected kvtest::RoutedWindow {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        env().server().reset();
        KVBrandSearch::install(env().server());
        kvtest::resetMemberState(env());
        KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::ReachableViaWiFi);
        logIn("u-search");
        QVSearchRecordsDB::sharedInstance()->removeAllSearchRecords();
        openRoutedWindow({"search"});
        driver.runUntilIdle();
    }
    void TearDown() override {
        closeRoutedWindow();
        KVTestDriver::resetUIState();
        driver.settle(30);
    }

    KVLocalServer& server() { return env().server(); }

    bool runUntil(const std::function<bool()>& done, double seconds = 20) { return kvtest::runClockUntil(done, seconds); }

    std::vector<KVServerRequest> queries() const { return env().server().requests(KVServerHost::API, KVBrandSearch::kQueryPath); }
    nlohmann::json lastQuery() const {
        auto sent = queries();
        return sent.empty() ? nlohmann::json() : sent.back().json();
    }

    // The search screen on top of the app's navigation, appeared.
    std::shared_ptr<QVSearchController> openSearch(const std::string& url = QVSearchController::kURLPath) {
        JQRouter::instance()->pushViewControllerByUrl(url);
        std::shared_ptr<QVSearchController> screen;
        runUntil([&] {
            screen = topScreen<QVSearchController>();
            return screen && screen->isViewLoaded() && screen->searchTextField()->isFirstResponder();
        });
        settle();
        return screen;
    }

    // Waits for the query in flight to be answered and shown.
    bool waitForAnswer(const std::shared_ptr<QVSearchController>& screen, size_t queriesBefore) {
        const bool answered = runUntil([&] {
            auto results = screen->searchResultController();
            return queries().size() > queriesBefore && !jq_loadingShown(results);
        });
        settle();
        return answered;
    }

    // The results area's spinner, or its busy error state, is on screen.
    // (Looked up among the area's subviews: fetching it would add it.)
    static std::shared_ptr<JQLoadingView> loadingView(const std::shared_ptr<QVSearchResultController>& results) {
        for (const auto& subview : results->view()->subviews())
            if (auto loading = std::dynamic_pointer_cast<JQLoadingView>(subview)) return loading;
        return nullptr;
    }
    static bool jq_loadingShown(const std::shared_ptr<QVSearchResultController>& results) {
        auto loading = loadingView(results);
        return loading && loading->state() == JQLoadingViewStateLoading;
    }
    static bool busyErrorShown(const std::shared_ptr<QVSearchResultController>& results) {
        auto loading = loadingView(results);
        return loading && loading->state() == JQLoadingViewStateServerBusy;
    }

    // The member taps into the field: it takes the keyboard. (The field
    // lives on the navigation bar, where the driver's synthetic touches do
    // not reach a text field; the tap's effect is asked for directly.)
    static bool focusField(const std::shared_ptr<QVSearchController>& screen) {
        return screen->searchTextField()->becomeFirstResponder();
    }
    // Types the text into the field and presses the return key.
    void submit(const std::shared_ptr<QVSearchController>& screen, const std::string& text) {
        if (!screen->searchTextField()->isFirstResponder()) focusField(screen);
        if (!text.empty()) driver.typeText(text);
        driver.pressReturn();
    }

    void settle() {
        for (int i = 0; i < 5; ++i) {
            driver.advance(0.1);
            RunLoop::main().runFor(0.02);
        }
        driver.runUntilIdle();
    }

    KVTestDriver driver;
};

}  // namespace searchtest
