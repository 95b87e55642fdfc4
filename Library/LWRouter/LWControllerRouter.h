// Turns route requests into view controllers on screen. Routable classes
// register themselves with LW_EXPORT_ROUTE, which places one entry in the
// executable's "LWExport" section; the router reads the section once.
#pragma once

#include <concepts>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "LWRouter/LWNavigationController.h"
#include "LWR3/LWR3PathMatcher.h"
#include "UIKit/UIKit.h"

enum LWControllerLaunchMode : int { LWControllerLaunchModeDefault = 0, LWControllerLaunchModeNOAction, LWControllerLaunchModePush,
                                    LWControllerLaunchModePresent, LWControllerLaunchModePushNavigation,
                                    LWControllerLaunchModePresentNavigation };
enum LWControllerInstanceMode : int { LWControllerInstanceModeDefault = 0, LWControllerInstanceModeNormal,
                                      LWControllerInstanceModeWrapContainer, LWControllerInstanceModeSingleInstance,
                                      LWControllerInstanceModeSingleTask };
enum LWControllerInstanceShowMode : int { LWControllerInstanceShowModeDefault = 0, LWControllerInstanceShowModeNOAction,
                                          LWControllerInstanceShowModeMoveToTop, LWControllerInstanceShowModeClearToTop };

class LWControllerRouterConfig : public NSObject {
    OBJC_CLASS(LWControllerRouterConfig, NSObject)
public:
    explicit LWControllerRouterConfig(const std::string* urlPath = nullptr);
    static std::shared_ptr<LWControllerRouterConfig> initWithUrlPath(const std::string& urlPath);
    static std::shared_ptr<LWControllerRouterConfig> initWithControllerClass(objc::Class* cls);
    void addUrlPath(const std::string& urlPath) { urls_.push_back(urlPath); }

    int launchMode = LWControllerLaunchModePush;
    int instanceMode = LWControllerInstanceModeNormal;
    int singleInstanceShowMode = LWControllerInstanceShowModeNOAction;
    std::string delegateProtocol;
    objc::Class* viewControllerClass = nullptr;
    std::vector<id> urlMatchers;
    const std::vector<std::string>& urls() const { return urls_; }

private:
    std::vector<std::string> urls_;
};

class LWControllerRouteParam : public NSObject {
    OBJC_CLASS(LWControllerRouteParam, NSObject)
public:
    LWControllerRouteParam() { doInit(); }
    LWControllerRouteParam(std::string url, int launchMode) : url(std::move(url)), launchMode(launchMode) {}
    void doInit() { launchMode = 0; singleInstanceShowMode = 0; bAnimate = true; }
    std::shared_ptr<LWControllerRouteParam> copy() const;
    std::string description() const;

    bool bAnimate = true;
    std::shared_ptr<UIViewController> fromViewController;
    objc::Class* controllerClass = nullptr;
    std::string url;
    std::optional<LWR3CaptureDictionary> urlParams;
    std::any params;
    id delegate;
    int launchMode = 0;
    int instanceMode = 0;
    int singleInstanceShowMode = 0;
};

// Adopted by routable controllers (configureRouter is the class method
// registered with LW_EXPORT_ROUTE).
class LWRouteTargetProtocol {
public:
    virtual ~LWRouteTargetProtocol() = default;
    virtual void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) = 0;
    virtual void setRouterDelegate(const id& delegate) { routerDelegate_ = delegate; }
    id routerDelegate() const { return routerDelegate_.lock(); }

private:
    std::weak_ptr<NSObject> routerDelegate_;
};
class LWRouteTargetStatisticsProtocol {
public:
    virtual ~LWRouteTargetStatisticsProtocol() = default;
    virtual void receiveRouteStatistics(const std::shared_ptr<LWControllerRouteParam>& param) = 0;
};
class LWContainerViewController;
class LWContainerViewControllerProtocol {
public:
    virtual ~LWContainerViewControllerProtocol() = default;
    std::shared_ptr<LWContainerViewController> containerController() const { return containerController_.lock(); }
    void setContainerController(const std::shared_ptr<LWContainerViewController>& c) { containerController_ = c; }

private:
    std::weak_ptr<LWContainerViewController> containerController_;
};

class LWContainerViewController : public UIViewController {
    OBJC_CLASS(LWContainerViewController, UIViewController)
public:
    LWContainerViewController() = default;
    static std::shared_ptr<LWContainerViewController> initWithRootViewController(
        const std::shared_ptr<UIViewController>& root, objc::Class* navigationDelegateClass = nullptr);
    const std::shared_ptr<LWNavigationController>& rootNavigationController() const { return rootNavigationController_; }
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    std::shared_ptr<LWNavigationController> rootNavigationController_;
};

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
    std::shared_ptr<LWControllerRouterConfig> findConfig(const std::shared_ptr<LWControllerRouteParam>& param,
                                                         LWR3CaptureDictionary& captures);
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
    static const ::objc::ClassRegistrar<ClassName> OBJC_CONCAT(lw_route_registrar_, __LINE__){                 \
        [](::objc::Class* c) {                                                                              \
            c->addClassMethod(LWConfigureRouterSelector,                                                    \
                              ::objc::IMP::of<LWConfigureRouterSig, ::objc::Class*>(                        \
                                  [](::objc::Class*) { return ClassName::configureRouter(); }));           \
            LWRegisterURLPath<ClassName>(c);                                                                \
        }};                                                                                                 \
    extern "C" __attribute__((used, section("LWExport"))) const char* const OBJC_CONCAT(lw_export_, ClassName) = \
        "+[" #ClassName " configureRouter]"
