#pragma once

#include "JQPlatform/JQAppLifecycle.h"

// Routes the foundation library's log lines to the app's log sink and fills
// its settings from the style palette.
class JQLifecycleFoundation : public NSObject {
    OBJC_CLASS(JQLifecycleFoundation, NSObject)
public:
    id initWithConfig(const nlohmann::json& config);
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
};
