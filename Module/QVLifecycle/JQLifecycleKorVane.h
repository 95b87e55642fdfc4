#pragma once

#include "JQPlatform/JQAppLifecycle.h"

// Keeps the session headers and the storage prefix in step with logins,
// logouts and tag changes, and returns to the login screen on logout. It
// observes the session's notifications as a weakly held observer: once
// released it is skipped and dropped by the notification centre.
class JQLifecycleKorVane : public NSObject {
    OBJC_CLASS(JQLifecycleKorVane, NSObject)
public:
    id initWithConfig(const nlohmann::json& config);
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
    void login();
    void logout();
    void updateUserTag();
};
