// The lifecycle module "CustomerService": hands the customer-service
// manager the application key of the current environment ("testKey" outside
// production, "onlineKey" in production).
#pragma once

#include "JQPlatform/JQAppLifecycle.h"

class JQLifecycleCustomerService : public NSObject {
    OBJC_CLASS(JQLifecycleCustomerService, NSObject)
public:
    id initWithConfig(const nlohmann::json& config);
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
};
