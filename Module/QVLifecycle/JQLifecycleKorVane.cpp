/*
 * Translates session notifications into changes to shared app state. The launch handler only
 * registers callbacks; each later calls one member function. login() and updateUserTag() read the
 * current user at that moment, so the user must be updated before the notification is posted.
 * Login rewrites the request headers and the storage prefix, a tag change rewrites one header, and
 * logout switches the navigation.
 */
#include "QVLifecycle/JQLifecycleKorVane.h"

#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "QVLog/QVLogger.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVStorage/QVStorageConfig.h"
#include "QVUser/QVUserManager.h"
#include "QVUtils/QVInstallUtils.h"
#include "QVUtils/QVNavigationSwitch.h"

OBJC_REGISTER(JQLifecycleKorVane, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecycleKorVane::initWithConfig);
    c->addMethod(UIAppEvent::didFinishLaunching, &JQLifecycleKorVane::applicationDidFinishLaunchingWithOptions);
});

id JQLifecycleKorVane::initWithConfig(const nlohmann::json&) { return shared_from_this(); }

bool JQLifecycleKorVane::applicationDidFinishLaunchingWithOptions(UIApplication*, const UIApplicationLaunchOptions&) {
    auto center = NSNotificationCenter::defaultCenter();
    auto self = shared_from_this();
    std::weak_ptr<NSObject> weakSelf = self;
    // Builds a callback from a member function: on(&JQLifecycleKorVane::login) yields a closure
    // that runs login() on a live module and does nothing once the module is gone.
    auto on = [weakSelf](void (JQLifecycleKorVane::*method)()) {
        return [weakSelf, method](const NSNotification&) {
            if (auto s = std::dynamic_pointer_cast<JQLifecycleKorVane>(weakSelf.lock())) (s.get()->*method)();
        };
    };
    center->addObserver(self, on(&JQLifecycleKorVane::logout), kUserDidLogoutNotication, nullptr);
    center->addObserver(self, on(&JQLifecycleKorVane::login), kUserLoginNotification, nullptr);
    center->addObserver(self, on(&JQLifecycleKorVane::updateUserTag), kUserTagUpdateNotication, nullptr);
    return true;
}

void JQLifecycleKorVane::login() {
    auto user = QVUserManager::currentUser();
    auto config = QVNetConfig::sharedInstance();
    // Both the user and its token can be absent, so each is tested before it is dereferenced.
    const std::string token = user && user->token() ? *user->token() : std::string();
    config->setBaseHeadersObject(token, std::string("QV-Token"));
    QVStorageConfig::sharedInstance()->setPrefixKey(user ? user->userId().value_or("") : std::string());
    // The cast to long matches "%ld", which a variadic call does not check or convert; with no
    // user the text is "0".
    config->setBaseHeadersObject(NSStringFormat("%ld", static_cast<long>(user ? user->userTag() : 0)),
                                 std::string("QV-User-Tag"));
    QVInstallUtils::setInstalledWithClearInfo(false);
    QVLog(3, "QVLifecycle", "User login success");
}

void JQLifecycleKorVane::logout() {
    // The switch runs at once on the main thread and hops there otherwise.
    QVNavigationSwitch::switchNavigationControllerToLogin();
    QVLog(3, "QVLifecycle", "User logout success");
}

void JQLifecycleKorVane::updateUserTag() {
    auto user = QVUserManager::currentUser();
    QVNetConfig::sharedInstance()->setBaseHeadersObject(
        NSStringFormat("%ld", static_cast<long>(user ? user->userTag() : 0)), std::string("QV-User-Tag"));
    QVLog(3, "QVLifecycle", "User tag updated success");
}
