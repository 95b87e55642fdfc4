// The launch module "WebResource": checks the offline resources against the
// CDN's manifest when launching finishes and on every return to the
// foreground.
#pragma once

#include "JQPlatform/JQAppLifecycle.h"

class JQLifecycleWebResource : public NSObject {
    OBJC_CLASS(JQLifecycleWebResource, NSObject)
public:
    id initWithConfig(const nlohmann::json&) { return shared_from_this(); }
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
    void applicationWillEnterForeground(UIApplication* app);
};
