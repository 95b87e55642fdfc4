// The app's notification centre: permission, the settings it answers, and
// the delegate that hears of notifications shown in front and of taps on
// them. What the device does (the user's answer to the permission request,
// notifications arriving, taps) comes from KVPushSimulator.
#pragma once

#include <functional>
#include <memory>

#include "Foundation/NSError.h"
#include "Runtime/Runtime.h"

enum class UNAuthorizationStatus : long { NotDetermined = 0, Denied = 1, Authorized = 2, Provisional = 3, Ephemeral = 4 };

enum UNAuthorizationOptions : unsigned {
    UNAuthorizationOptionBadge = 1u << 0,
    UNAuthorizationOptionSound = 1u << 1,
    UNAuthorizationOptionAlert = 1u << 2,
};

enum UNNotificationPresentationOption : unsigned {
    UNNotificationPresentationOptionBadge = 1u << 0,
    UNNotificationPresentationOptionSound = 1u << 1,
    UNNotificationPresentationOptionAlert = 1u << 2,
};

struct UNNotificationSettings {
    UNAuthorizationStatus authorizationStatus = UNAuthorizationStatus::NotDetermined;
};

class UNUserNotificationCenter : public NSObject {
    OBJC_CLASS(UNUserNotificationCenter, NSObject)
public:
    // The centre; raises objc::NSException while the device has none to give
    // (KVPushSimulator::setCenterAvailable(false)).
    static std::shared_ptr<UNUserNotificationCenter> currentNotificationCenter();

    // Answers the delegate methods "userNotificationCenter:willPresent…" and
    // "…didReceiveNotificationResponse…" (UIAppEvent), sent through its table.
    std::weak_ptr<NSObject> delegate;

    // Asks the user once; later requests answer what the user chose. The
    // completion runs on a global queue, as the system's does.
    void requestAuthorizationWithOptionsCompletionHandler(unsigned options,
                                                          std::function<void(bool granted, NSErrorPtr error)> completion);
    // The completion runs on a global queue.
    void getNotificationSettingsWithCompletionHandler(std::function<void(const UNNotificationSettings&)> completion);
};
