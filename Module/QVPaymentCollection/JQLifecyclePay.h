// The lifecycle module "Pay": configures the payment framework at launch
// (payment host, pins, app-link host) and offers it the URLs and universal
// links the app is opened with.
#pragma once

#include "JQPlatform/JQAppLifecycle.h"

class JQLifecyclePay : public NSObject {
    OBJC_CLASS(JQLifecyclePay, NSObject)
public:
    id initWithConfig(const nlohmann::json&);
    bool applicationOpenURLOptions(UIApplication* app, const std::shared_ptr<NSURL>& url,
                                   const UIApplicationOpenURLOptions& options);
    bool applicationOpenURLSourceApplication(UIApplication* app, const std::shared_ptr<NSURL>& url,
                                             const std::string& sourceApplication, const std::any& annotation);
    bool applicationContinueUserActivity(UIApplication* app, const std::shared_ptr<NSUserActivity>& activity,
                                         const std::function<void(const std::vector<id>&)>& restorationHandler);
};
