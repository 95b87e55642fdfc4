// Remote notifications on the app's side: asks for permission, registers with
// the push service, shows notifications that arrive in front, and turns a
// tapped notification into a route: opened at once when the tab bar is the
// root screen, else held until the tab bar first comes on screen
// ("kShouldProcessPushNotification"); a logout drops a held route.
//
// A payload carries its route under "p" → "schemeUrl": an app URL, or an
// http(s) address that opens in the web page screen with the address,
// percent-encoded, as its "url" parameter (so that nothing in the address can
// add parameters of its own to the route).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Runtime/Runtime.h"
#include "UIKit/UIApplication.h"

inline const std::string kQVShouldProcessPushNotification = "kShouldProcessPushNotification";

class QVAPNsManager : public NSObject {
    OBJC_CLASS(QVAPNsManager, NSObject)
public:
    static std::shared_ptr<QVAPNsManager> instance();

    // Delegate of the centre, permission (badge, sound, alert), registration
    // for remote notifications, and the logout and tab-bar observers.
    void setupNotification();
    // YES for authorised, provisional or ephemeral; called on the settings
    // query's queue; never called when there is no centre.
    void getNotificationIsAuthorizedWithCompletionHandler(std::function<void(bool authorized)> handler);
    // The centre, or nullptr (logged) when asking for it raises.
    std::shared_ptr<UNUserNotificationCenter> currentNotificationCenterWithTryCatch();

    void userNotificationCenterWillPresentNotification(UNUserNotificationCenter* center,
                                                       const std::shared_ptr<UNNotification>& notification,
                                                       const std::function<void(UNNotificationPresentationOptions)>& completion);
    void userNotificationCenterDidReceiveNotificationResponse(UNUserNotificationCenter* center,
                                                              const std::shared_ptr<UNNotificationResponse>& response,
                                                              const std::function<void()>& completion);

    // Opens a route: an http(s) address through the web page screen, anything
    // else as it is (the router refuses what is not the app's).
    void openUrl(const std::string& url);
    void didLogout();
    // Opens the held route on a later turn of the main queue.
    void tryToProcessPush();

    const std::optional<std::string>& schemeUrl() const { return schemeUrl_; }

private:
    std::optional<std::string> schemeUrl_;
};
