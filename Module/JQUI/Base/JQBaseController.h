// The base of the app's routed screens: a white view, the white bar with a
// black title, a back button when there is something to go back to, the
// status bar restored on every appearance, the route parameters kept for
// statistics, the page address (schemeUrl), route-trace log lines and a
// one-call error report to the crash-reporting kit.
//
// A routed subclass registers with LW_EXPORT_ROUTE and its route address
// with JQ_EXPORT_URL_PATH (the class method "urlPath").
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "LWRouter/LWControllerRouter.h"
#include "LWRouter/LWNavigationController.h"
#include "UIKit/UIKit.h"

// The signature of the class method "urlPath".
using JQUrlPathSig = std::string();
// The signature of the optional "statisticsScheme:" hook.
using JQStatisticsSchemeSig = std::string(const std::string& scheme);

// The route address of a class that answers the class method "urlPath".
std::optional<std::string> JQClassUrlPath(const objc::Class* cls);

class JQBaseController : public UIViewController,
                         public LWRouteTargetStatisticsProtocol,
                         public LWContainerViewControllerProtocol,
                         public LWNavigationBackPanGestureProtocol {
    OBJC_CLASS(JQBaseController, UIViewController)
public:
    JQBaseController() = default;
    ~JQBaseController() override;

    bool hasProcessPush() const { return hasProcessPush_; }
    void setHasProcessPush(bool v) { hasProcessPush_ = v; }
    // The parameters of the route that opened the screen (an object), or nullopt.
    const std::optional<nlohmann::json>& routeParams() const { return routeParams_; }
    void setRouteParams(std::optional<nlohmann::json> params) { routeParams_ = std::move(params); }

    void receiveRouteStatistics(const std::shared_ptr<LWControllerRouteParam>& param) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillAppear(bool animated) override;
    void didReceiveMemoryWarning() override;
    void navigationControllerBackPanGestureHandlerReceiveEndedIsCanceled(UIPanGestureRecognizer* recognizer,
                                                                         bool canceled) override {}
    UIStatusBarStyle preferredStatusBarStyle() const override;

    // The page address for statistics, built fresh on each call.
    virtual std::string schemeUrl();
    // Reports a screen fault to the crash-reporting kit (code 205).
    virtual void reportError(const std::string& message);

protected:
    // The runtime class of the finished object (kept once it is known, so
    // the destructor still sees the subclass).
    objc::Class* screenClass() const;

private:
    void writeRouteTrace(bool alsoToCrashLog) const;
    bool hasProcessPush_ = false;
    std::optional<nlohmann::json> routeParams_;
    mutable objc::Class* screenClass_ = nullptr;
};

// Registers the class method "urlPath" of a routed screen: ClassName::urlPath().
#define JQ_EXPORT_URL_PATH(ClassName)                                                                       \
    static const ::objc::ClassRegistrar<ClassName> OBJC_CONCAT(jq_url_path_registrar_, __COUNTER__){              \
        [](::objc::Class* c) {                                                                              \
            c->addClassMethod("urlPath", ::objc::IMP::of<JQUrlPathSig, ::objc::Class*>(                     \
                                             [](::objc::Class*) { return std::string(ClassName::urlPath()); })); \
        }}
