#pragma once

#include "JQPlatform/JQAppLifecycle.h"

// Starts the file logs at launch and marks launch, activation and
// background in them.
class JQLifecycleLog : public NSObject {
    OBJC_CLASS(JQLifecycleLog, NSObject)
public:
    id initWithConfig(const nlohmann::json& config);
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
    void applicationDidBecomeActive(UIApplication* app);
    void applicationDidEnterBackground(UIApplication* app);
};
