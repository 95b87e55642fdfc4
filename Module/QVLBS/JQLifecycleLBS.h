#pragma once

#include <string>

#include "JQPlatform/JQAppLifecycle.h"

// Lifecycle module "LBS": gives the location kit the API key of this build.
// The five keys come from the module's launch configuration.
class JQLifecycleLBS : public NSObject {
    OBJC_CLASS(JQLifecycleLBS, NSObject)
public:
    id initWithConfig(const nlohmann::json& config);
    // Picks the key by bundle identifier (the release build and a missing
    // identifier take onlineAmapAPIKey) and hands it to the shared service.
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);

    std::string qaAmapAPIKey, devAmapAPIKey, onlineAmapAPIKey, erpAmapAPIKey, dezoAmapAPIKey;
};
