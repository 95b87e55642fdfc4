#pragma once

#include "JQPlatform/JQAppLifecycle.h"

// Installs the style hooks (each answers nothing, so the style system's own
// resolution applies).
class JQLifecycleStyle : public NSObject {
    OBJC_CLASS(JQLifecycleStyle, NSObject)
public:
    id initWithConfig(const nlohmann::json& config);
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
};
