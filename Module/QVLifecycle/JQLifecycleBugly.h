#pragma once

#include <optional>
#include <string>

#include "JQPlatform/JQAppLifecycle.h"

// Starts the crash reporter with the configured "appId" and keeps its user
// identifier in step with the member's session. It observes the session's
// notifications as a weakly held observer: once released it is skipped and
// dropped by the notification centre.
class JQLifecycleBugly : public NSObject {
    OBJC_CLASS(JQLifecycleBugly, NSObject)
public:
    id initWithConfig(const nlohmann::json& config);
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
    void login();
    void logout();
    const std::optional<std::string>& appId() const { return appId_; }

private:
    std::optional<std::string> appId_;
};
