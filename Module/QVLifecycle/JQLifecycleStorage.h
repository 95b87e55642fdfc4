#pragma once

#include "JQPlatform/JQAppLifecycle.h"

// Sets the per-user storage prefix of a member found at launch.
class JQLifecycleStorage : public NSObject {
    OBJC_CLASS(JQLifecycleStorage, NSObject)
public:
    id initWithConfig(const nlohmann::json& config);
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
};
