/*
 * Handles push permission, presentation and taps, with schemeUrl_ as the single slot that links a
 * tap to a later opening. The response handler either opens the route directly or puts it in the
 * slot, where a later tap overwrites it. tryToProcessPush empties the slot when the tab bar is
 * announced, and didLogout empties it unopened. Both run through observers that setupNotification
 * adds, so a held route depends on that call having been made.
 */
#include "QVServices/QVAPNsManager.h"

#include "Dispatch/Dispatch.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "JQRouter/JQRouter.h"
#include "QVLog/QVLogger.h"
#include "QVServices/QVPercentEncoding.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UNNotification.h"
#include "UIKit/UNNotificationResponse.h"

OBJC_REGISTER(QVAPNsManager, [](objc::Class* c) {
    c->addProtocol("UNUserNotificationCenterDelegate");
    c->addMethod(UIAppEvent::willPresentNotification, &QVAPNsManager::userNotificationCenterWillPresentNotification);
    c->addMethod(UIAppEvent::didReceiveNotificationResponse,
                 &QVAPNsManager::userNotificationCenterDidReceiveNotificationResponse);
});

namespace {
constexpr const char* kManagerLogPrefix = "QVCommon";
constexpr unsigned kBadgeSoundAlert = UNAuthorizationOptionBadge | UNAuthorizationOptionSound | UNAuthorizationOptionAlert;

// Looks at the bottom of the navigation stack, not its top, so screens pushed above the tab bar do
// not matter. With no navigation controller, an empty stack or an unregistered class the answer is
// false, and the tapped route is held.
bool tabBarIsRoot() {
    const auto& navigation = JQRouter::instance()->rootNavigationController();
    if (!navigation || navigation->viewControllers().empty()) return false;
    objc::Class* tabBar = objc::lookUpClass("QVTabBarController");
    return tabBar && navigation->viewControllers().front()->isKindOfClass(tabBar);
}
}  // namespace

std::shared_ptr<QVAPNsManager> QVAPNsManager::instance() {
    static const auto manager = std::make_shared<QVAPNsManager>();
    return manager;
}

std::shared_ptr<UNUserNotificationCenter> QVAPNsManager::currentNotificationCenterWithTryCatch() {
    try {
        return UNUserNotificationCenter::currentNotificationCenter();
    } catch (const objc::NSException& exception) {
        QVLog(5, kManagerLogPrefix, "QVAPNsManager get currentNotificationCenter error: %s", exception.what());
        return nullptr;
    }
}

void QVAPNsManager::setupNotification() {
    auto center = currentNotificationCenterWithTryCatch();
    // Without a centre the whole setup is skipped, the registration and both observers included.
    if (!center) return;
    // iOS delivers the tap that launched the app only to a delegate set before launching finishes,
    // so this has to run within the launch callback, as JQLifecyclePushNotification does.
    center->delegate = shared_from_this();
    center->requestAuthorizationWithOptionsCompletionHandler(kBadgeSoundAlert, [](bool granted, NSErrorPtr error) {
        if (granted && !error) QVLog(3, kManagerLogPrefix, "PushNotification注册成功");
        else QVLog(3, kManagerLogPrefix, "PushNotification注册失败");
    });
    // Does not wait for the user's answer: iOS issues a device token even when alerts are refused,
    // and the answer above only chooses the log line.
    if (auto app = UIApplication::sharedApplication()) app->registerForRemoteNotifications();
    auto notifications = NSNotificationCenter::defaultCenter();
    std::weak_ptr<QVAPNsManager> weak = self_as<QVAPNsManager>();
    notifications->addObserver(
        shared_from_this(), [weak](const NSNotification&) { if (auto s = weak.lock()) s->didLogout(); },
        kUserDidLogoutNotication, nullptr);
    notifications->addObserver(
        shared_from_this(), [weak](const NSNotification&) { if (auto s = weak.lock()) s->tryToProcessPush(); },
        kQVShouldProcessPushNotification, nullptr);
}

void QVAPNsManager::getNotificationIsAuthorizedWithCompletionHandler(std::function<void(bool)> handler) {
    auto center = currentNotificationCenterWithTryCatch();
    if (!center || !handler) return;
    center->getNotificationSettingsWithCompletionHandler([handler](const UNNotificationSettings& settings) {
        // The platform numbers the states 0 not determined, 1 denied, 2 authorised, 3 provisional
        // and 4 ephemeral, so "above 1" means notifications may be delivered.
        handler(static_cast<long>(settings.authorizationStatus) > 1);
    });
}

void QVAPNsManager::userNotificationCenterWillPresentNotification(
    UNUserNotificationCenter*, const std::shared_ptr<UNNotification>& notification,
    const std::function<void(UNNotificationPresentationOptions)>& completion) {
    QVLog(3, kManagerLogPrefix, "push notification received remote notification: %s",
          notification ? notification->userInfo.dump().c_str() : "(null)");
    // iOS shows nothing for a notification that arrives in front unless the delegate asks for it
    // through these options.
    if (completion)
        completion(UNNotificationPresentationOptionBadge | UNNotificationPresentationOptionSound |
                   UNNotificationPresentationOptionAlert);
}

void QVAPNsManager::userNotificationCenterDidReceiveNotificationResponse(
    UNUserNotificationCenter*, const std::shared_ptr<UNNotificationResponse>& response,
    const std::function<void()>& completion) {
    // A missing response or notification becomes an empty object, so the code below needs no null
    // checks and ends up with an empty route.
    const nlohmann::json userInfo =
        response && response->notification ? response->notification->userInfo : nlohmann::json::object();
    QVLog(3, kManagerLogPrefix, "push notification received remote notification: %s", userInfo.dump().c_str());
    // A tap while nobody is logged in is dropped, not held for the next login.
    if (QVUserManager::isUserLoggedIn()) {
        std::string url;
        if (userInfo.is_object()) {
            auto p = userInfo.find("p");
            if (p != userInfo.end() && p->is_object()) {
                auto scheme = p->find("schemeUrl");
                if (scheme != p->end() && scheme->is_string()) url = scheme->get<std::string>();
            }
        }
        // The route is still "" when "p" or "schemeUrl" is missing or of the wrong type. openUrl
        // ignores it then, and a held "" is skipped by tryToProcessPush.
        if (tabBarIsRoot()) openUrl(url);
        else schemeUrl_ = url;
    }
    // Runs on every path, logged in or not, because iOS waits for this call to know that the
    // response has been handled.
    if (completion) completion();
}

void QVAPNsManager::openUrl(const std::string& url) {
    if (url.empty()) return;  // the router makes no route of an empty address
    // The prefix covers https as well.
    if (NSStringHasPrefix(url, "http")) {
        // Encoded, so that the address stays one parameter: its own "&" and
        // "#" cannot add parameters to the route or cut the address short.
        JQRouter::instance()->pushViewControllerByUrl("zuderezado://webview?url=" + QVPercentEncodedComponent(url));
        return;
    }
    JQRouter::instance()->pushViewControllerByUrl(url);
}

void QVAPNsManager::didLogout() { schemeUrl_.reset(); }

void QVAPNsManager::tryToProcessPush() {
    std::weak_ptr<QVAPNsManager> weak = self_as<QVAPNsManager>();
    dispatch_async(dispatch_get_main_queue(), [weak] {
        auto self = weak.lock();
        // Checked inside the block rather than before posting it, so a logout that runs in between
        // still drops the route.
        if (!self || !self->schemeUrl_ || self->schemeUrl_->empty()) return;
        const std::string url = *self->schemeUrl_;
        // Cleared before opening, so another kQVShouldProcessPushNotification raised while the
        // screen opens finds nothing and the route opens once.
        self->schemeUrl_.reset();
        self->openUrl(url);
    });
}
