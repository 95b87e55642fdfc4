// The lifecycle module "AppConfig": at launch, makes the app configuration
// and the region database, each of which starts its load. Its launch
// configuration may replace the app configuration's key settings
// (QVAppConfigSettings).
#pragma once

#include "JQPlatform/JQAppLifecycle.h"

class JQLifecycleAppConfig : public NSObject {
    OBJC_CLASS(JQLifecycleAppConfig, NSObject)
public:
    id initWithConfig(const nlohmann::json& config);
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
};
