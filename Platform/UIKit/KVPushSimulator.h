// The device's side of remote notifications, steered by tests and by the
// local server: the user's answer to the permission request, the push
// token registration answers with (UIApplication::setRemoteNotificationAnswer),
// notifications arriving, and taps on them.
//
// A notification that arrives while the app is active is offered to the
// centre's delegate ("willPresentNotification"), and the options it answers
// are recorded; in the background the system shows it itself. A tap is
// handed to the delegate ("didReceiveNotificationResponse"). Both are
// delivered on the main queue.
#pragma once

#include <cstddef>
#include <vector>

#include <nlohmann/json.hpp>

#include "UIKit/UNUserNotificationCenter.h"

class KVPushSimulator {
public:
    struct Presentation {
        nlohmann::json userInfo;
        // Options the app answered; nullopt while it has not answered, or
        // when the system showed it in the background.
        std::optional<unsigned> options;
    };

    // What the user answers when first asked (default: allows).
    static void setUserAllowsNotifications(bool allows);
    static UNAuthorizationStatus authorizationStatus();
    // What the user has set (in the system settings, say) since.
    static void setAuthorizationStatus(UNAuthorizationStatus status);
    // How often the app asked for permission.
    static size_t authorizationRequests();
    // Whether the device gives the app a notification centre (default yes).
    static void setCenterAvailable(bool available);
    static bool isCenterAvailable();

    static void deliverRemoteNotification(const nlohmann::json& userInfo);
    static void tapNotification(const nlohmann::json& userInfo);
    static std::vector<Presentation> presentations();

    // Back to a device that was never asked (or to what KV_PERMISSIONS'
    // "notifications" says: "ask", "denied", "authorized", "provisional",
    // "ephemeral"; see Foundation/KVPermissionSetting.h).
    static void reset();

    // The centre asks this when the app requests permission.
    static bool answerAuthorizationRequest(unsigned options);
};
