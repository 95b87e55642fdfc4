#pragma once

#include "JQPlatformAppDelegate.h"

// The app's delegate: loads the lifecycle modules before launching finishes
// and hands every other event to them through its base.
class AppDelegate : public JQPlatformAppDelegate {
    OBJC_CLASS(AppDelegate, JQPlatformAppDelegate)
public:
    bool applicationWillFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
};
