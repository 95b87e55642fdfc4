/*
 * Turns the system's registration callbacks and the app's login and logout notifications into bind
 * and unbind requests. The device token and the login can come in either order, and whichever
 * comes second sends the member's binding: the registration callback reads the current user, while
 * userDidLogin acts only if deviceToken_ is already filled. A successful answer rewrites the
 * record in QVStorage, which bind consults through alreadyBound before sending. A failed one
 * leaves the record alone, so it never claims a binding the server did not confirm.
 */
#include "QVServices/JQLifecyclePushNotification.h"

#include "Foundation/NSNotificationCenter.h"
#include "JQEnvironment/JQEnvironment.h"
#include "JQKeychainManager/JQKeychainManager.h"
#include "QVCommon/JQPrivacyCheck.h"
#include "QVLog/QVLogger.h"
#include "QVServices/QVAPNsManager.h"
#include "QVServices/QVBindDeviceTokenRequest.h"
#include "QVStorage/QVStorage.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/UIDevice.h"

OBJC_REGISTER(JQLifecyclePushNotification, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecyclePushNotification::initWithConfig);
    c->addMethod(UIAppEvent::didFinishLaunching, &JQLifecyclePushNotification::applicationDidFinishLaunchingWithOptions);
    c->addMethod(UIAppEvent::didBecomeActive, &JQLifecyclePushNotification::applicationDidBecomeActive);
    c->addMethod(UIAppEvent::didRegisterForRemoteNotifications,
                 &JQLifecyclePushNotification::applicationDidRegisterForRemoteNotificationsWithDeviceToken);
    c->addMethod(UIAppEvent::didFailToRegisterForRemoteNotifications,
                 &JQLifecyclePushNotification::applicationDidFailToRegisterForRemoteNotificationsWithError);
});

namespace {
constexpr const char* kModuleLogPrefix = "QVLifecycle";
constexpr const char* kDeviceIdKey = "QV_Device_UUIDString";

// Gives "" both for no user and for a user without an id; the registration callback replaces that
// with kQVPushAnonymousUid.
std::string currentUserId() {
    auto user = QVUserManager::currentUser();
    return user && user->userId() ? *user->userId() : std::string();
}

// A missing record, or one of another shape, counts as not bound, so the request is sent. With
// {"42": {"kToken": "0aff"}} stored, uid "42" with "0aff" matches, while uid "43" or another token
// does not.
bool alreadyBound(const std::string& uid, const std::string& hex) {
    const auto stored = QVStorage::objectForKey(kQVLastBindedDeviceTokenKey);
    if (!stored || !stored->is_object()) return false;
    auto entry = stored->find(uid);
    if (entry == stored->end() || !entry->is_object()) return false;
    auto token = entry->find("kToken");
    return token != entry->end() && token->is_string() && token->get<std::string>() == hex;
}

// Binding and unbinding send the same fields and differ only in func. Building a request can also
// write to the keychain, because deviceIdForBinding stores an id when it finds none.
std::shared_ptr<QVBindDeviceTokenRequest> bindingRequest(const std::string& uid, const std::string& hex,
                                                         const char* func) {
    auto request = std::make_shared<QVBindDeviceTokenRequest>();
    auto device = UIDevice::currentDevice();
    request->token = hex;
    request->uid = uid;
    request->func = func;
    request->deviceID = JQLifecyclePushNotification::deviceIdForBinding();
    request->deviceType = device->systemName();
    request->osmanu = device->systemName();
    request->appVer = JQEnvironment::instance()->appVersion().value_or("");
    request->osVer = device->systemVersion();
    return request;
}
}  // namespace

id JQLifecyclePushNotification::initWithConfig(const nlohmann::json&) { return shared_from_this(); }

bool JQLifecyclePushNotification::applicationDidFinishLaunchingWithOptions(UIApplication*,
                                                                           const UIApplicationLaunchOptions&) {
    // Without a stored agreement the permission prompt and the registration are not started here;
    // the login and logout observers below are added either way.
    if (JQPrivacyCheck::instance()->isPrivacyAgreed()) QVAPNsManager::instance()->setupNotification();
    auto center = NSNotificationCenter::defaultCenter();
    // The blocks hold the module weakly so that they do not keep it alive by themselves; a
    // notification that comes after its end does nothing.
    std::weak_ptr<JQLifecyclePushNotification> weak = self_as<JQLifecyclePushNotification>();
    center->addObserver(
        shared_from_this(), [weak](const NSNotification&) { if (auto s = weak.lock()) s->userDidLogin(); },
        kUserLoginNotification, nullptr);
    center->addObserver(
        shared_from_this(), [weak](const NSNotification&) { if (auto s = weak.lock()) s->userWillLogout(); },
        kUserWillLogoutNotication, nullptr);
    return true;
}

void JQLifecyclePushNotification::applicationDidBecomeActive(UIApplication*) {}

void JQLifecyclePushNotification::applicationDidRegisterForRemoteNotificationsWithDeviceToken(
    UIApplication*, const std::vector<uint8_t>& token) {
    // Stored before the check for empty, so an empty token also clears an older one and stops
    // userDidLogin and userWillLogout from sending anything.
    deviceToken_ = token;
    if (token.empty()) return;
    // The token addresses this device's pushes: it stays out of the log.
    QVLog(3, kModuleLogPrefix, "register success, devicetoken: %zu bytes", token.size());
    const std::string uid = currentUserId();
    bind(uid.empty() ? kQVPushAnonymousUid : uid);
}

void JQLifecyclePushNotification::applicationDidFailToRegisterForRemoteNotificationsWithError(UIApplication*,
                                                                                              const NSError& error) {
    QVLog(5, kModuleLogPrefix, "register failed, error: %s", error.localizedDescription().c_str());
}

void JQLifecyclePushNotification::userDidLogin() {
    // With no token yet there is nothing to bind; the registration callback binds later, with
    // whoever is logged in by then.
    if (!deviceToken_.empty()) bind(currentUserId());
}

void JQLifecyclePushNotification::userWillLogout() {
    // The id is read here, so the notification has to come while the user manager still holds the
    // member who is leaving.
    if (!deviceToken_.empty()) unbind(currentUserId());
}

std::string JQLifecyclePushNotification::getHexStringForData(const std::vector<uint8_t>& token) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(token.size() * 2);
    for (uint8_t byte : token) {
        // The high half of the byte comes first and a leading zero is kept: 0x0A gives "0a" and
        // 0xF3 gives "f3", so the text is exactly two digits per byte.
        hex += digits[byte >> 4];
        hex += digits[byte & 0xF];
    }
    return hex;
}

// A stored id wins over the current vendor identifier, which iOS can change after a reinstall. A
// missing or empty entry is filled from that identifier, while an entry that is not a string
// yields "" and stays untouched. If the system gives no identifier, "" is stored, and the next
// call tries again because an empty entry is not accepted.
std::string JQLifecyclePushNotification::deviceIdForBinding() {
    auto keychain = JQKeychainManager::sharedInstance();
    const auto stored = keychain->getObjectForKey(kDeviceIdKey);
    if (stored && stored->is_string() && !stored->get<std::string>().empty()) return stored->get<std::string>();
    if (stored && !stored->is_string()) return "";
    const std::string vendorId = UIDevice::currentDevice()->identifierForVendor().value_or("");
    keychain->setCanSynchrnized();
    keychain->updateObject(vendorId, std::string(kDeviceIdKey));
    return vendorId;
}

void JQLifecyclePushNotification::bind(const std::string& uid) {
    const std::string hex = getHexStringForData(deviceToken_);
    if (alreadyBound(uid, hex)) {
        QVLog(5, kModuleLogPrefix, "bind remote notification token failed, error: last token is same the token");
        return;
    }
    auto request = bindingRequest(uid, hex, "adduser");
    // uid and hex are captured by value, so the record names what was actually sent, even if the
    // user or deviceToken_ changes before the answer arrives.
    request->startWithSuccess(
        [uid, hex](const auto&, const auto&, const std::any&) {
            // Replaces the whole record, so only the last confirmed binding is remembered: after
            // "42" and then "43" have bound, a login of "42" sends a request again.
            QVStorage::setObjectForKey(nlohmann::json{{uid, {{"kToken", hex}}}}, kQVLastBindedDeviceTokenKey);
            QVLog(3, kModuleLogPrefix, "bind remote notification token success");
        },
        [](const auto&, const NSErrorPtr& error) {
            QVLog(5, kModuleLogPrefix, "bind remote notification token failed, error: %s",
                  error ? error->localizedDescription().c_str() : "(null)");
        });
}

// Sends without consulting the record. If the request fails, the record still names the member, so
// a later registration with nobody logged in finds no match and sends the anonymous binding.
void JQLifecyclePushNotification::unbind(const std::string& uid) {
    const std::string hex = getHexStringForData(deviceToken_);
    auto request = bindingRequest(uid, hex, "removeuser");
    request->startWithSuccess(
        [hex](const auto&, const auto&, const std::any&) {
            // The host now holds the token for nobody, as it would after an
            // anonymous binding: the next launch's registration sends nothing.
            QVStorage::setObjectForKey(nlohmann::json{{kQVPushAnonymousUid, {{"kToken", hex}}}},
                                       kQVLastBindedDeviceTokenKey);
            QVLog(3, kModuleLogPrefix, "unbind remote notification token success");
        },
        [](const auto&, const NSErrorPtr& error) {
            QVLog(5, kModuleLogPrefix, "unbind remote notification token failed, error: %s",
                  error ? error->localizedDescription().c_str() : "(null)");
        });
}
