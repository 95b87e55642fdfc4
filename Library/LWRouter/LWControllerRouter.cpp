/*
 * Takes a route request to a controller on screen in four stages: find the registration, make or
 * find the controller, launch it, hand it the request. The constructor fills two indexes over the
 * same config objects, a map by class name and a URL matcher, and findConfig consults them. route
 * works on a copy of the request, in which routeViewController settles the modes before
 * launchController picks a push, a present or a move to the top. A mode of 0 in the request means
 * that the registration's value applies. Without a config or a controller the result is nullptr,
 * but a launch that shows nothing still returns the controller.
 */
#include "LWRouter/LWControllerRouter.h"

#include <chrono>
#include <cstring>
#include <mutex>

#include "LWUI/Log/LWUIAdditionalLogger.h"
#include "Runtime/Sections.h"
#include "LWRouter/UIViewController+LWControllerTree.h"

// Has to be a macro: __LINE__ then gives the line of the calling statement, which a function could
// not see.
#define LWROUTER_LOG(level, ...) \
    LWUIAdditionalLogger::logWithLevel(level, "LWControllerRouter/LWControllerRouter", __LINE__, "LWUI", __VA_ARGS__)

// ------------------------------------------------------------ registrations

std::optional<std::string> LWClassURLPath(const objc::Class* cls) {
    // A null class, a class without the method and a method not held under LWURLPathSig all end in
    // nullopt, so callers need no checks of their own.
    if (!cls) return std::nullopt;
    auto imp = cls->classMethod(LWURLPathSelector);
    const auto* fn = imp ? imp.target<LWURLPathSig, objc::Class*>() : nullptr;
    if (!fn) return std::nullopt;
    return (*fn)(const_cast<objc::Class*>(cls));
}

const std::vector<objc::Class*>& LWExportedControllerClasses() {
    // The initializer runs on the first call only. An entry whose class lookUpClass cannot find at
    // that moment is left out for good, so class registration must come before the first use of
    // the list or of a router.
    static const std::vector<objc::Class*> classes = [] {
        std::vector<objc::Class*> out;
        // The function's own address selects the image, so entries are read from the binary this
        // code is linked into.
        auto section = objc::sectionInImageContaining(reinterpret_cast<const void*>(&LWExportedControllerClasses), "LWExport");
        if (!section) return out;
        const auto* entries = static_cast<const char* const*>(section.start);
        for (size_t i = 0; i < section.size / sizeof(const char*); ++i) {
            const char* text = entries[i];
            if (!text) continue;
            std::string s(text);
            // Keeps the unsigned s.size() - 3 below from wrapping around.
            if (s.size() < 3) continue;
            // Drops the leading "+[" and the closing "]". "+[Foo configureRouter]" has 22
            // characters, so 19 are taken from index 2, "Foo configureRouter", and the cut at the
            // first space leaves "Foo".
            s = s.substr(2, s.size() - 3);
            std::string className = s.substr(0, s.find(' '));
            if (auto* cls = objc::lookUpClass(className)) out.push_back(cls);
        }
        return out;
    }();
    return classes;
}

// ------------------------------------------------------------ router

LWControllerRouter::LWControllerRouter() { loadAllRouterInfos(); }

// The first call pays for loading all registrations; later calls share that router and its
// indexes.
std::shared_ptr<LWControllerRouter> LWControllerRouter::sharedRouter() {
    static const std::shared_ptr<LWControllerRouter> router = std::make_shared<LWControllerRouter>();
    return router;
}

// Starts from an empty map and a new matcher, so configs of an earlier load do not linger in
// either index.
void LWControllerRouter::loadAllRouterInfos() {
    routeControllerInfos.clear();
    routeControllerClasses = LWExportedControllerClasses();
    r3URLMatcher = std::make_unique<LWR3PathMatcher>();
    for (auto* cls : routeControllerClasses) {
        auto imp = cls->classMethod(LWConfigureRouterSelector);
        const auto* fn = imp.target<LWConfigureRouterSig, objc::Class*>();
        auto config = fn ? (*fn)(cls) : nullptr;
        // A class without a configureRouter, or one that returns null, stays in
        // routeControllerClasses but cannot be reached by URL.
        if (!config) continue;
        // Replaces whatever class configureRouter may have set, so a URL match leads back to the
        // class that registered the pattern.
        config->viewControllerClass = cls;
        routeControllerInfos[cls->name()] = config;
        r3URLMatcher->addLWControllerRouterConfig(config);
    }
    // Comes after the last config has been added, so that the compiled matcher covers them all.
    r3URLMatcher->compile();
}

// The captures view param's URL, so param must stay alive and its URL unchanged for as long as
// they are read.
std::shared_ptr<LWControllerRouterConfig> LWControllerRouter::findConfig(const P& param, LWR3Captures& captures) {
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<LWControllerRouterConfig> config;
    if (param->controllerClass) {
        // operator[] inserts an empty slot for an unknown name, and the next line fills it with a
        // default config. A class that was not registered can thus be routed by class, and later
        // requests reuse that config.
        auto& slot = routeControllerInfos[param->controllerClass->name()];
        if (!slot) slot = LWControllerRouterConfig::initWithControllerClass(param->controllerClass);
        config = slot;
    }
    // A non-empty URL has the last word: its result replaces the config found by class, even when
    // that result is null.
    if (!param->url.empty())
        config = std::dynamic_pointer_cast<LWControllerRouterConfig>(
            r3URLMatcher->matchURLMatchedParams(std::string_view(param->url), captures));
    // duration<double> counts in seconds, so a lookup of 2 ms is logged as 0.002000.
    LWROUTER_LOG(1, "route url spend:%f", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return config;
}

std::shared_ptr<UIViewController> LWControllerRouter::route(const P& param) {
    if (!param) return nullptr;
    LWR3Captures captures;
    auto config = findConfig(param, captures);
    if (!config) {
        LWROUTER_LOG(4, "Cannot find route config to param:%s", param->description().c_str());
        return nullptr;
    }
    // The launch writes resolved modes, and the next step the URL values, into the request; the
    // copy keeps the caller's object free of both and fit for another route.
    auto copy = param->copy();
    // The controller shown gets the values as strings of its own.
    copy->urlParams = captures.empty() ? std::nullopt : std::optional(captures.dictionary());
    return routeViewController(config, copy);
}

// Runs the same lookup as route but stops before a controller is made or shown.
bool LWControllerRouter::didRegistered(const P& param) {
    if (!param) return false;
    LWR3Captures captures;
    return findConfig(param, captures) != nullptr;
}

namespace {
// Zero stands for "not requested": (0, 2) gives 2, while (3, 2) gives 3.
int resolved(int requested, int registered) { return requested != 0 ? requested : registered; }
// The two protocols are tested separately, so a controller may adopt both, one or neither.
void deliver(const std::shared_ptr<UIViewController>& controller, const std::shared_ptr<LWControllerRouteParam>& param) {
    if (auto target = std::dynamic_pointer_cast<LWRouteTargetProtocol>(controller)) target->receiveRoute(param);
    if (auto stats = std::dynamic_pointer_cast<LWRouteTargetStatisticsProtocol>(controller)) stats->receiveRouteStatistics(param);
}
}  // namespace

// The order matters to the target: it has its router delegate before the launch can load its view,
// and receives the request after the launch call.
std::shared_ptr<UIViewController> LWControllerRouter::routeViewController(const G& config, const P& param) {
    auto controller = controllerInstanceWithConfig(config, param);
    if (!controller) {
        LWROUTER_LOG(4, "Cannot find route config to param:%s", param->description().c_str());
        return nullptr;
    }
    LWROUTER_LOG(2, "route:%s", param->description().c_str());
    // The launch methods read these two modes from param alone, so both must be settled first.
    // instanceMode is not written back, which is why launchController resolves it again.
    param->launchMode = resolved(param->launchMode, config->launchMode);
    param->singleInstanceShowMode = resolved(param->singleInstanceShowMode, config->singleInstanceShowMode);
    if (param->delegate)
        if (auto target = std::dynamic_pointer_cast<LWRouteTargetProtocol>(controller)) target->setRouterDelegate(param->delegate);
    launchController(controller, config, param);
    deliver(controller, param);
    // Reaches a page one level down, at the root of a child navigation controller. The emptiness
    // test must precede front(), which is undefined on an empty vector.
    for (const auto& child : controller->childViewControllers())
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(child); nav && !nav->viewControllers().empty())
            deliver(nav->viewControllers().front(), param);
    return controller;
}

std::shared_ptr<UIViewController> LWControllerRouter::controllerInstanceWithConfig(const G& config, const P& param) {
    objc::Class* cls = config->viewControllerClass;
    if (!cls) return nullptr;
    // Gives null when the class is not a UIViewController; routeViewController then reports the
    // failure.
    auto make = [cls] { return std::dynamic_pointer_cast<UIViewController>(cls->createInstance()); };
    switch (resolved(param->instanceMode, config->instanceMode)) {
    case LWControllerInstanceModeNormal: return make();
    case LWControllerInstanceModeWrapContainer: {
        auto inner = make();
        return inner ? LWContainerViewController::initWithRootViewController(inner, navigationDelegateClass) : nullptr;
    }
    case LWControllerInstanceModeSingleInstance: {
        auto instance = lw_getSingleInstance(cls);
        // The instance is stored per class on first use, so later routes get the same object,
        // along with its state and its place in the controller tree.
        if (!instance) lw_setSingleInstance(cls, instance = make());
        return instance;
    }
    // Reuses an instance only if it is in the presented tree; otherwise a new one is made and not
    // remembered.
    case LWControllerInstanceModeSingleTask:
        if (auto found = lw_findInstanceInPresentedControllerTree(cls)) return found;
        return make();
    // Also reached when request and registration both leave the mode at 0.
    default: return nullptr;
    }
}

// Decides between showing a new controller and bringing back one already in the tree. A single
// instance without a parent is treated like a new controller and falls through to the normal
// launch.
void LWControllerRouter::launchController(const C& controller, const G& config, const P& param) {
    const int instanceMode = resolved(param->instanceMode, config->instanceMode);
    if (instanceMode == LWControllerInstanceModeSingleInstance && controller->parentViewController()) {
        // 2 is MoveToTop and 3 is ClearToTop. With the config's default, NOAction, an instance
        // that already has a parent stays where it is.
        if (param->singleInstanceShowMode == 2 || param->singleInstanceShowMode == 3)
            return launchSingleInstanceController(controller, config, param);
        LWROUTER_LOG(4, "do not need do single instance launch");
        return;
    }
    if (instanceMode == LWControllerInstanceModeSingleTask) {
        // Any of the three links means that the controller is already in use somewhere, and
        // pushing or presenting it again without removing it first would conflict with that.
        if (controller->presentingViewController() || controller->parentViewController() || controller->navigationController())
            return moveControllerToTop(controller, config, param);
        return launchNormalController(controller, config, param);
    }
    if (param->launchMode == 0 || param->launchMode == 1) {
        LWROUTER_LOG(4, "do not need do normal launch");
        return;
    }
    launchNormalController(controller, config, param);
}

namespace {
// Needs a non-null from. The result is null when from is neither a navigation controller nor
// inside one.
std::shared_ptr<UINavigationController> navigationFrom(const std::shared_ptr<UIViewController>& from) {
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(from)) return nav;
    return from->navigationController();
}
}  // namespace

void LWControllerRouter::launchNormalController(const C& controller, const G& config, const P& param) {
    switch (param->launchMode) {
    case LWControllerLaunchModePush: {
        LWROUTER_LOG(2, "launch normal push");
        auto nav = param->fromViewController ? navigationFrom(param->fromViewController)
                                             : lw_innerMostNavigationController(lw_topMostController());
        // A fromViewController outside any navigation controller ends here as well; the topmost
        // controller is searched only when none was given.
        if (!nav) {
            LWROUTER_LOG(4, "cannot auto find from view controller");
            return;
        }
        nav->pushViewController(controller, param->bAnimate);
        return;
    }
    case LWControllerLaunchModePresent: {
        LWROUTER_LOG(2, "launch normal present");
        auto presenter = param->fromViewController ? param->fromViewController : lw_topMostController();
        if (!presenter) return;
        controller->setModalPresentationStyle(static_cast<UIModalPresentationStyle>(0));
        presenter->presentViewController(controller, param->bAnimate, [] {});
        return;
    }
    case LWControllerLaunchModePushNavigation:
        LWROUTER_LOG(2, "launch push navigation");
        return pushNavigationWrappedController(controller, config, param);
    case LWControllerLaunchModePresentNavigation:
        LWROUTER_LOG(2, "launch present navigation");
        return presentNavigationWrappedController(controller, config, param);
    default: return;
    }
}

void LWControllerRouter::pushNavigationWrappedController(const C& controller, const G&, const P& param) {
    // Without a starting controller the search asks for a hidden navigation bar, the state
    // presentNavigationWrappedController gives to the navigation controllers it makes.
    auto nav = param->fromViewController
                   ? navigationFrom(param->fromViewController)
                   : lw_innerMostNavigationControllerWithNavigationBarHidden(lw_topMostController(), true);
    if (!nav) {
        LWROUTER_LOG(4, "cannot auto find from view controller");
        return;
    }
    nav->pushViewController(LWContainerViewController::initWithRootViewController(controller, navigationDelegateClass),
                            param->bAnimate);
}

void LWControllerRouter::presentNavigationWrappedController(const C& controller, const G&, const P& param) {
    auto presenter = param->fromViewController ? param->fromViewController : lw_topMostController();
    if (!presenter) {
        LWROUTER_LOG(4, "cannot auto find from view controller");
        return;
    }
    // Nests the page in a container and the container in a new navigation controller, so later
    // pushes have a stack of their own within the presented screen.
    auto container = LWContainerViewController::initWithRootViewController(controller, navigationDelegateClass);
    auto nav = LWNavigationController::initWithRootViewController(container, navigationDelegateClass);
    nav->setNavigationBarHidden(true, false);
    nav->setModalPresentationStyle(static_cast<UIModalPresentationStyle>(0));
    presenter->presentViewController(nav, param->bAnimate, [] {});
}

void LWControllerRouter::launchSingleInstanceController(const C& controller, const G& config, const P& param) {
    if (param->singleInstanceShowMode == LWControllerInstanceShowModeMoveToTop) {
        LWROUTER_LOG(2, "launch single instance move to top");
        moveControllerToTop(controller, config, param);
    } else if (param->singleInstanceShowMode == LWControllerInstanceShowModeClearToTop) {
        LWROUTER_LOG(2, "launch single instance clear to visible");
        lw_clearToTop(controller, param->bAnimate);
    }
}

// Serves single instances and single tasks alike: takes the controller out of its old place, then
// shows it by param's launch mode.
void LWControllerRouter::moveControllerToTop(const C& controller, const G& config, const P& param) {
    if (lw_isInControllerTreeVisiblePath(controller)) {
        LWROUTER_LOG(2, "single instance is at visible path,do not need move to top");
        return;
    }
    bool removed = false;
    // The callback writes to a local variable, so it has to run before this call returns;
    // otherwise removed is still false and the move is abandoned.
    lw_removeFromControllerTree(controller, [&removed](bool r) { removed = r; });
    if (!removed) {
        LWROUTER_LOG(2, "single instance canot remove from controller tree");
        return;
    }
    // A parent that remains after the removal is accepted only for a controller with a container,
    // which then leaves its navigation controller before being shown again.
    if (controller->parentViewController()) {
        auto adopter = std::dynamic_pointer_cast<LWContainerViewControllerProtocol>(controller);
        if (!adopter || !adopter->containerController()) return;
        lw_removeFromNavigationController(controller);
    }
    LWROUTER_LOG(2, "single instance after remove from controller tree, call normal launch");
    launchNormalController(controller, config, param);
}
