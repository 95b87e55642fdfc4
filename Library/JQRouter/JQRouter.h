// The app's one way of opening screens by URL: parses app URLs into route
// models and hands them to the controller router.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "JQRouter/JQRouteModel.h"
#include "LWRouter/LWControllerRouter.h"
#include "UIKit/UIKit.h"

// Gets the first say on a route once any login check has let it through. Answering true ends the
// routing, so the delegate must then have opened whatever is needed.
class JQRouterActionDelegate {
public:
    virtual ~JQRouterActionDelegate() = default;
    // true when the delegate handled the route; model may be nullptr.
    virtual bool executeAction(const std::shared_ptr<JQRouteModel>& model) = 0;
};

// Has no registration of its own: the router looks for this interface on the object given to
// registerDelegate, so one object must implement both.
class JQRouterLoginInterceptorDelegate {
public:
    virtual ~JQRouterLoginInterceptorDelegate() = default;
    // true when the delegate took the route over; loginBlock routes it again.
    virtual bool loginInterceptor(const std::shared_ptr<JQRouteModel>& model, std::function<void()> loginBlock) = 0;
};

class JQRouter : public NSObject {
    OBJC_CLASS(JQRouter, NSObject)
public:
    static std::shared_ptr<JQRouter> instance();

    // Held weakly: the caller must keep the delegate alive, or routing goes on as if none were
    // registered. A second registration replaces the first.
    void registerDelegate(const std::shared_ptr<JQRouterActionDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<JQRouterActionDelegate> routerDelegate() const { return delegate_.lock(); }

    // Leaves the launch mode to the model, whereas the push and present variants below set it.
    void route(const std::string& url, const nlohmann::json& params = nlohmann::json::object());
    void pushViewControllerByUrl(const std::string& url, const nlohmann::json& params = nlohmann::json::object());
    void presentViewControllerByUrl(const std::string& url, const nlohmann::json& params = nlohmann::json::object());
    // A target is the URL without its scheme, such as "home"; a full app URL is accepted too.
    void pushViewControllerByTarget(const std::string& target, const nlohmann::json& params = nlohmann::json::object());
    void presentViewControllerByTarget(const std::string& target, const nlohmann::json& params = nlohmann::json::object());
    // Builds the model without opening anything or asking the delegate; nullptr when the URL is
    // not of the configured scheme.
    static std::shared_ptr<JQRouteModel> routeModelWithUrl(const std::string& url,
                                                           const nlohmann::json& params = nlohmann::json::object());

    void pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated);
    void presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    void popViewControllerAnimated(bool animated);
    void popToRootViewControllerAnimated(bool animated);
    // Answers whether a matching screen is on the root stack. The pop itself may still be waiting
    // for a dismissal.
    bool popToViewControllerClass(objc::Class* cls, bool animated);
    void popToViewController(const std::shared_ptr<UIViewController>& controller, bool animated);

    // Both visible lookups answer nullptr until a root navigation controller is set.
    std::shared_ptr<UIViewController> topVisibleViewController() const;
    std::shared_ptr<UIViewController> topMostViewController() const;
    std::shared_ptr<UINavigationController> navigationController() const;
    // Refers to the router's own member, so copy the pointer to keep the controller across a later
    // set.
    const std::shared_ptr<UINavigationController>& rootNavigationController() const { return rootNavigationController_; }
    void setRootNavigationController(std::shared_ptr<UINavigationController> nav) { rootNavigationController_ = std::move(nav); }

    // The configured app scheme and web-page target ("RouterScheme" settings).
    static std::string configuredScheme();
    static std::string configuredWebTarget();

private:
    void routeWithLaunchMode(const std::string& url, const nlohmann::json& params, std::optional<long> launchMode);
    std::string withSchemePrefix(const std::string& target) const;

    // Owned here. While it is null, pushes and the pop-to calls do nothing.
    std::shared_ptr<UINavigationController> rootNavigationController_;
    std::weak_ptr<JQRouterActionDelegate> delegate_;
};
