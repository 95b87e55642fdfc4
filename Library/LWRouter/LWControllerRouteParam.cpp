/*
 * Duplicates a route request and renders it as one line of text. Both functions list the fields by
 * hand, so a new field is missing from copies and from the text until it is added here.
 */
#include "LWRouter/LWControllerRouteParam.h"

#include <initializer_list>

OBJC_REGISTER(LWControllerRouteParam);

std::shared_ptr<LWControllerRouteParam> LWControllerRouteParam::copy() const {
    // The copy starts from constructor defaults and is then overwritten field by field.
    // Controllers are shared with the source, not cloned, and the copy also keeps
    // fromViewController alive.
    auto p = std::make_shared<LWControllerRouteParam>();
    p->bAnimate = bAnimate; p->fromViewController = fromViewController; p->controllerClass = controllerClass;
    p->url = url; p->urlParams = urlParams; p->params = params; p->delegate = delegate;
    p->launchMode = launchMode; p->instanceMode = instanceMode; p->singleInstanceShowMode = singleInstanceShowMode;
    return p;
}

namespace {
const char* name(int v, std::initializer_list<const char*> names) {
    // Out-of-range values fall back to the first name: launchMode 4 gives PushNavigation, while 9
    // or -1 gives Default. The returned pointer is to a string literal, so it outlives the list.
    return v >= 0 && static_cast<size_t>(v) < names.size() ? names.begin()[v] : names.begin()[0];
}
}  // namespace

std::string LWControllerRouteParam::description() const {
    std::string d = "LWControllerRouteParam";
    // The URL wins over the class name when both are set.
    d += " url:" + (!url.empty() ? url : (controllerClass ? controllerClass->name() : std::string("(null)")));
    if (params.has_value()) d += " param:<set>";
    if (fromViewController) d += " from controller:" + fromViewController->isa()->name();
    // Each list is indexed by the mode's integer value, so its order must match.
    d += std::string(" launchMode:") + name(launchMode, {"LWControllerLaunchModeDefault", "LWControllerLaunchModeNOAction",
                                                         "LWControllerLaunchModePush", "LWControllerLaunchModePresent",
                                                         "LWControllerLaunchModePushNavigation", "LWControllerLaunchModePresentNavigation"});
    d += std::string(" singleInstanceShowMode:") + name(singleInstanceShowMode, {"LWControllerInstanceShowModeDefault",
        "LWControllerInstanceShowModeNOAction", "LWControllerInstanceShowModeMoveToTop", "LWControllerInstanceShowModeClearToTop"});
    d += std::string(" instanceMode:") + name(instanceMode, {"LWControllerInstanceModeDefault", "LWControllerInstanceModeNormal",
        "LWControllerInstanceModeWrapContainer", "LWControllerInstanceModeSingleInstance", "LWControllerInstanceModeSingleTask"});
    return d;
}

