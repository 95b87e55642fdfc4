// A routable class's registration: the URL patterns it answers and how the
// router makes and shows it (launch, instance and single-instance show
// modes). A routable class returns one from its configureRouter.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Runtime.h"

// The values matter: the router compares launch modes with the literals 0 and 1, for which nothing
// is shown, so new modes belong at the end.
enum LWControllerLaunchMode : int { LWControllerLaunchModeDefault = 0, LWControllerLaunchModeNOAction, LWControllerLaunchModePush,
                                    LWControllerLaunchModePresent, LWControllerLaunchModePushNavigation,
                                    LWControllerLaunchModePresentNavigation };
// Default is meant for requests. If the registration holds it too, no controller is made.
enum LWControllerInstanceMode : int { LWControllerInstanceModeDefault = 0, LWControllerInstanceModeNormal,
                                      LWControllerInstanceModeWrapContainer, LWControllerInstanceModeSingleInstance,
                                      LWControllerInstanceModeSingleTask };
// Concerns single instances that already have a parent; the router tests for 2 and 3 as numbers,
// so the order must stay.
enum LWControllerInstanceShowMode : int { LWControllerInstanceShowModeDefault = 0, LWControllerInstanceShowModeNOAction,
                                          LWControllerInstanceShowModeMoveToTop, LWControllerInstanceShowModeClearToTop };

class LWControllerRouterConfig : public NSObject {
    OBJC_CLASS(LWControllerRouterConfig, NSObject)
public:
    explicit LWControllerRouterConfig(const std::string* urlPath = nullptr);
    static std::shared_ptr<LWControllerRouterConfig> initWithUrlPath(const std::string& urlPath);
    static std::shared_ptr<LWControllerRouterConfig> initWithControllerClass(objc::Class* cls);
    void addUrlPath(const std::string& urlPath) { urls_.push_back(urlPath); }

    // These three defaults apply wherever a request leaves its mode at 0: a new instance, pushed.
    int launchMode = LWControllerLaunchModePush;
    int instanceMode = LWControllerInstanceModeNormal;
    int singleInstanceShowMode = LWControllerInstanceShowModeNOAction;
    std::string delegateProtocol;
    // Filled in by the router while loading, so configureRouter need not set it. Without a class
    // no controller can be made.
    objc::Class* viewControllerClass = nullptr;
    std::vector<id> urlMatchers;
    const std::vector<std::string>& urls() const { return urls_; }

private:
    std::vector<std::string> urls_;
};
