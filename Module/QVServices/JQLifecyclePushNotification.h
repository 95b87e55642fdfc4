// The lifecycle module "PushNotification": starts push at launch once the
// privacy agreement is stored, and keeps the server told which member holds
// this device's push token.
//
// The last binding the server confirmed is kept in QVStorage under
// "kLastBindedDeviceToken" as {uid: {"kToken": hex}}; a registration or login
// whose member and token match it sends nothing. A confirmed unbinding
// stores the token under "vdq-anonymous", so a registration while nobody is
// logged in (the next launch after a logout) sends nothing either.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "JQPlatform/JQAppLifecycle.h"

inline const std::string kQVLastBindedDeviceTokenKey = "kLastBindedDeviceToken";

class JQLifecyclePushNotification : public NSObject {
    OBJC_CLASS(JQLifecyclePushNotification, NSObject)
public:
    id initWithConfig(const nlohmann::json& config);
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
    void applicationDidBecomeActive(UIApplication* app);
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication* app, const std::vector<uint8_t>& token);
    void applicationDidFailToRegisterForRemoteNotificationsWithError(UIApplication* app, const NSError& error);
    void userDidLogin();
    void userWillLogout();

    // Lower-case hex of every byte of the token, in order (64 digits for the
    // usual 32 bytes).
    static std::string getHexStringForData(const std::vector<uint8_t>& token);
    // The device id the binding sends (the keychain's, made once from the
    // vendor identifier when missing).
    static std::string deviceIdForBinding();

    const std::vector<uint8_t>& deviceToken() const { return deviceToken_; }

private:
    void bind(const std::string& uid);
    void unbind(const std::string& uid);
    std::vector<uint8_t> deviceToken_;
};
