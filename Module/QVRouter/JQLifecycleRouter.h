// The lifecycle module "Router": installs the app's router delegate at launch.
#pragma once

#include "JQPlatform/JQAppLifecycle.h"

class JQLifecycleRouter : public NSObject {
    OBJC_CLASS(JQLifecycleRouter, NSObject)
public:
    id initWithConfig(const nlohmann::json&) { return shared_from_this(); }
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
};
