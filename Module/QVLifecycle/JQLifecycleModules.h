// The app's launch modules other than Log: each is created by the lifecycle
// manager from the launch configuration ("JQLifecycle<Name>") and handles
// the application events named in its method table.
#pragma once

#include <optional>
#include <string>

#include "JQPlatform/JQAppLifecycle.h"

// The modules observe notifications as weakly held observers: a released
// module is skipped and dropped by the notification centre.

// Starts the crash reporter with the configured "appId" and keeps its user
// identifier in step with the member's session.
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

// Routes the foundation library's log lines to the app's log sink and fills
// its settings from the style palette.
class JQLifecycleFoundation : public NSObject {
    OBJC_CLASS(JQLifecycleFoundation, NSObject)
public:
    id initWithConfig(const nlohmann::json& config);
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
};

// Installs the style hooks (each answers nothing, so the style system's own
// resolution applies).
class JQLifecycleStyle : public NSObject {
    OBJC_CLASS(JQLifecycleStyle, NSObject)
public:
    id initWithConfig(const nlohmann::json& config);
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
};

// Sets the per-user storage prefix of a member found at launch.
class JQLifecycleStorage : public NSObject {
    OBJC_CLASS(JQLifecycleStorage, NSObject)
public:
    id initWithConfig(const nlohmann::json& config);
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
};

// Applies the network configuration: the service, the session headers and
// reachability monitoring.
class JQLifecycleNetworking : public NSObject {
    OBJC_CLASS(JQLifecycleNetworking, NSObject)
public:
    id initWithConfig(const nlohmann::json& config);
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
};

// Keeps the session headers and the storage prefix in step with logins,
// logouts and tag changes, and returns to the login screen on logout.
class JQLifecycleKorVane : public NSObject {
    OBJC_CLASS(JQLifecycleKorVane, NSObject)
public:
    id initWithConfig(const nlohmann::json& config);
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
    void login();
    void logout();
    void updateUserTag();
};
