// Turns route requests into view controllers on screen. Routable classes
// register themselves with LW_EXPORT_ROUTE, which places one entry in the
// executable's "LWExport" section; the router reads the section once.
//
// The router's vocabulary (the registration, the request, the target
// protocols and the container) has one header a class; they come with this
// one, as a routable class needs them together.
#pragma once

#include <concepts>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LWR3/LWR3PathMatcher.h"
#include "LWRouter/LWContainerViewController.h"
#include "LWRouter/LWControllerRouteParam.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "LWRouter/LWRouteTargetStatisticsProtocol.h"
#include "UIKit/UIKit.h"

// The classes listed in "LWExport", in link order; read once.
const std::vector<objc::Class*>& LWExportedControllerClasses();

using LWConfigureRouterSig = std::shared_ptr<LWControllerRouterConfig>();
inline constexpr const char* LWConfigureRouterSelector = "configureRouter";
// The class method naming a routed screen's address ("zuderezado://login").
// LW_EXPORT_ROUTE registers it for classes with a static urlPath().
using LWURLPathSig = std::string();
inline constexpr const char* LWURLPathSelector = "urlPath";
// The class's urlPath (searched up the superclass chain), or nullopt when the
// class does not answer it.
std::optional<std::string> LWClassURLPath(const objc::Class* cls);

class LWControllerRouter : public NSObject {
    OBJC_CLASS(LWControllerRouter, NSObject)
public:
    LWControllerRouter();
    static std::shared_ptr<LWControllerRouter> sharedRouter();

    std::shared_ptr<UIViewController> route(const std::shared_ptr<LWControllerRouteParam>& param);
    bool didRegistered(const std::shared_ptr<LWControllerRouteParam>& param);
    void registeNavigationDelegateClass(objc::Class* cls) { navigationDelegateClass = cls; }
    void dumpRouter() const { r3URLMatcher->dump(); }

    std::vector<objc::Class*> routeControllerClasses;
    std::map<std::string, std::shared_ptr<LWControllerRouterConfig>> routeControllerInfos;
    objc::Class* navigationDelegateClass = nullptr;
    std::unique_ptr<LWR3PathMatcher> r3URLMatcher;

private:
    void loadAllRouterInfos();
    // captures: the URL's placeholder values as views into param's URL.
    std::shared_ptr<LWControllerRouterConfig> findConfig(const std::shared_ptr<LWControllerRouteParam>& param,
                                                         LWR3Captures& captures);
    std::shared_ptr<UIViewController> routeViewController(const std::shared_ptr<LWControllerRouterConfig>& config,
                                                          const std::shared_ptr<LWControllerRouteParam>& param);
    std::shared_ptr<UIViewController> controllerInstanceWithConfig(const std::shared_ptr<LWControllerRouterConfig>& config,
                                                                   const std::shared_ptr<LWControllerRouteParam>& param);
    using C = std::shared_ptr<UIViewController>;
    using G = std::shared_ptr<LWControllerRouterConfig>;
    using P = std::shared_ptr<LWControllerRouteParam>;
    void launchController(const C&, const G&, const P&);
    void launchNormalController(const C&, const G&, const P&);
    void pushNavigationWrappedController(const C&, const G&, const P&);
    void presentNavigationWrappedController(const C&, const G&, const P&);
    void launchSingleInstanceController(const C&, const G&, const P&);
    void moveControllerToTop(const C&, const G&, const P&);
};

// Registers the class method urlPath for a class with a static urlPath().
template <class T>
void LWRegisterURLPath(objc::Class* c) {
    if constexpr (requires { { T::urlPath() } -> std::convertible_to<std::string>; })
        c->addClassMethod(LWURLPathSelector, ::objc::IMP::of<LWURLPathSig, ::objc::Class*>(
                                                 [](::objc::Class*) { return std::string(T::urlPath()); }));
}

// Registers a routable controller class: its static configureRouter() becomes
// the class method and one pointer to "+[Class configureRouter]" goes to "LWExport".
#define LW_EXPORT_ROUTE(ClassName)                                                                          \
    static const ::objc::ClassRegistrar<ClassName> OBJC_CONCAT(lw_route_registrar_, __COUNTER__){                 \
        [](::objc::Class* c) {                                                                              \
            c->addClassMethod(LWConfigureRouterSelector,                                                    \
                              ::objc::IMP::of<LWConfigureRouterSig, ::objc::Class*>(                        \
                                  [](::objc::Class*) { return ClassName::configureRouter(); }));           \
            LWRegisterURLPath<ClassName>(c);                                                                \
        }};                                                                                                 \
    extern "C" __attribute__((used, section("LWExport"))) const char* const OBJC_CONCAT(lw_export_, ClassName) = \
        "+[" #ClassName " configureRouter]"
