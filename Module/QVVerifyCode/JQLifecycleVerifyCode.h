// Lifecycle module "VerifyCode": carries the captcha id from the launch
// configuration ("appKey") and configures the captcha once the app has
// finished launching.
#pragma once

#include <optional>
#include <string>

#include "JQPlatform/JQAppLifecycle.h"

class JQLifecycleVerifyCode : public NSObject {
    OBJC_CLASS(JQLifecycleVerifyCode, NSObject)
public:
    id initWithConfig(const nlohmann::json& config);
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);

    const std::optional<std::string>& appKey() const { return appKey_; }

private:
    std::optional<std::string> appKey_;
};
