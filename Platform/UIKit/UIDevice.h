// The device the app runs on: its identity (system, model, vendor id), read
// from the device profile (KVDeviceProfile.h).
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Runtime/Runtime.h"
#include "UIKit/KVDeviceProfile.h"

class UIDevice : public NSObject {
    OBJC_CLASS(UIDevice, NSObject)
public:
    static std::shared_ptr<UIDevice> currentDevice();

    std::string systemName() const { return "iOS"; }
    std::string systemVersion() const;  // "15.4"
    std::string model() const;          // "iPhone", "iPad"
    std::string name() const;           // the generic device name: the model text
    UIUserInterfaceIdiom userInterfaceIdiom() const;

    // A random UUID (canonical upper-case text) kept in the app container's
    // Library/Preferences: stable while the app stays installed, new after a
    // reinstall (a wiped container). nullopt when it can be neither read nor
    // stored.
    std::optional<std::string> identifierForVendor() const;

    // The charge from 0 to 1; -1 while unknown, which is what the system
    // answers when the app has not turned battery monitoring on (the
    // default here). kvSetBatteryLevel steers it.
    float batteryLevel() const;
    static void kvSetBatteryLevel(float level);

private:
    mutable std::mutex vendorMutex_;
};

// The availability check (`@available(iOS major.minor, *)`): whether the
// current profile's system version is at least major.minor.
bool KVSystemVersionAtLeast(int major, int minor = 0);

// The Foundation framework's version number as the system of the current
// profile reports it (993.0 for iOS 6, 1047.20 for iOS 7, 1140.11 for iOS 8,
// growing with every later major version).
double NSFoundationVersionNumber();
