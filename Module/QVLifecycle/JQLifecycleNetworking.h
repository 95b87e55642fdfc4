#pragma once

#include "JQPlatform/JQAppLifecycle.h"

// Applies the network configuration: the service, the session headers and
// reachability monitoring.
class JQLifecycleNetworking : public NSObject {
    OBJC_CLASS(JQLifecycleNetworking, NSObject)
public:
    id initWithConfig(const nlohmann::json& config);
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
};
