// The app's pay module as the checkout and payment tests run it: the
// cashier's pay host on the local server, the app launched with
// PayTestAppDelegate (URL and activity callbacks go to the "Pay" module),
// the H5 page stand-in that keeps what it was opened with, and the order
// road's failure events recorded. A program that includes it lists
// tests/support/PayModuleHarness.cpp among its sources (the classes are
// registered there) and links QVPaymentCollection and KVLocalServer.
#pragma once

#include <any>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/NSURL.h"
#include "LWRouter/LWContainerViewController.h"
#include "LWRouter/LWControllerRouter.h"
#include "LocalServer/KVLocalServer.h"
#include "QVOrder/QVOrderTrack.h"
#include "QVPaymentCollection/JQLifecyclePay.h"
#include "UIKit/NSUserActivity.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIViewController.h"

// The H5 page screen ("zuderezado://webview"): keeps the parameters it was
// opened with.
class PayTestWebPage : public UIViewController, public LWRouteTargetProtocol, public LWContainerViewControllerProtocol {
    OBJC_CLASS(PayTestWebPage, UIViewController)
public:
    static std::shared_ptr<LWControllerRouterConfig> configureRouter() {
        return LWControllerRouterConfig::initWithUrlPath("zuderezado://webview");
    }
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override {
        if (const auto* json = std::any_cast<nlohmann::json>(&param->params)) query = *json;
    }
    nlohmann::json query;
};

// The app delegate's part that matters here: callbacks go to the "Pay" module.
class PayTestAppDelegate : public UIResponder {
    OBJC_CLASS(PayTestAppDelegate, UIResponder)
public:
    static std::shared_ptr<JQLifecyclePay>& module() {
        static auto* m = new std::shared_ptr<JQLifecyclePay>;
        return *m;
    }
    bool openURL(UIApplication* app, const std::shared_ptr<NSURL>& url, const UIApplicationOpenURLOptions& options) {
        return module()->applicationOpenURLOptions(app, url, options);
    }
    bool continueActivity(UIApplication* app, const std::shared_ptr<NSUserActivity>& activity,
                          const std::function<void(const std::vector<id>&)>& restoration) {
        return module()->applicationContinueUserActivity(app, activity, restoration);
    }
};

namespace kvtest {

// The wall clock now, in seconds: the pay tests start the manual clock there,
// since the pay host's signatures carry real times.
inline double realNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

struct TrackedEvent {
    std::string name;
    nlohmann::json parameters;
};

class PayModuleHarness {
protected:
    // Records the order road's events, points the pay SDK at the server's
    // pay host and launches the app with a fresh pay module.
    void launchPayModule(KVLocalServer& server) {
        events.clear();
        QVOrderTrack::setRecorder([this](const std::string& name, const nlohmann::json& parameters) {
            events.push_back({name, parameters});
        });
        ::setenv("KV_PAY_HOST", server.baseURL(KVServerHost::Pay).c_str(), 1);
        UIApplication::resetForTesting();
        app = UIApplication::launch("PayTestAppDelegate");
        PayTestAppDelegate::module() = std::make_shared<JQLifecyclePay>();
        PayTestAppDelegate::module()->initWithConfig(nlohmann::json::object());
    }
    void stopRecordingEvents() { QVOrderTrack::setRecorder(nullptr); }
    void closePayModule() {
        UIApplication::resetForTesting();
        ::unsetenv("KV_PAY_HOST");
    }

    std::shared_ptr<UIApplication> app;
    std::vector<TrackedEvent> events;
};

}  // namespace kvtest
