/*
 * Feeds a crash reporter at application launch and then follows the user's session. The launch
 * handler needs appId_, so initWithConfig has to run first. That handler fills a BuglyConfig,
 * starts reporting, sets the current user through login() and last registers notification
 * callbacks that route later session changes to logout() and login().
 */
#include "QVLifecycle/JQLifecycleBugly.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSNotificationCenter.h"
#include "JQDeviceKit/UIDevice+JQDevice.h"
#include "Kits/Bugly/Bugly.h"
#include "OVZuzadavu/OVZuzadavu.h"
#include "QVServices/QVOVZuzadavuManager.h"
#include "QVUser/QVUserManager.h"

OBJC_REGISTER(JQLifecycleBugly, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecycleBugly::initWithConfig);
    c->addMethod(UIAppEvent::didFinishLaunching, &JQLifecycleBugly::applicationDidFinishLaunchingWithOptions);
});

id JQLifecycleBugly::initWithConfig(const nlohmann::json& config) {
    if (config.is_object()) {
        auto it = config.find("appId");
        // The type check matters because get<std::string>() throws on other JSON types; an entry
        // such as {"appId": 7} leaves appId_ unset instead.
        if (it != config.end() && it->is_string()) appId_ = it->get<std::string>();
    }
    return shared_from_this();
}

bool JQLifecycleBugly::applicationDidFinishLaunchingWithOptions(UIApplication*, const UIApplicationLaunchOptions&) {
    BuglyConfig config;
    Bugly::startWithAppId(appId_);
    config.setReportLogLevel(2);
    const nlohmann::json version = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString");
    config.setVersion(version.is_string() ? version.get<std::string>() : std::string());
    config.setDeviceIdentifier(uniqueGlobalDeviceId(*UIDevice::currentDevice()));
    config.setChannel("appstore");
    config.setUnexpectedTerminatingDetectionEnable(true);
    Bugly::startWithAppIdConfig(appId_, config);
    OVZuzadavu::sharedInstance()->setDelegate(QVOVZuzadavuManager::sharedInstance());
    // Called directly because the observers do not exist yet, and the notification centre does not
    // replay earlier posts.
    login();

    auto center = NSNotificationCenter::defaultCenter();
    auto self = shared_from_this();
    // The callbacks hold the module weakly, so lock() gives null after its release; a successful
    // lock keeps the object alive until the call ends.
    std::weak_ptr<NSObject> weakSelf = self;
    center->addObserver(
        self,
        [weakSelf](const NSNotification&) {
            if (auto s = std::dynamic_pointer_cast<JQLifecycleBugly>(weakSelf.lock())) s->logout();
        },
        kUserDidLogoutNotication, nullptr);
    center->addObserver(
        self,
        [weakSelf](const NSNotification&) {
            if (auto s = std::dynamic_pointer_cast<JQLifecycleBugly>(weakSelf.lock())) s->login();
        },
        kUserLoginNotification, nullptr);
    return true;
}

void JQLifecycleBugly::login() {
    auto user = QVUserManager::currentUser();
    if (user && user->userId()) Bugly::setUserIdentifier(*user->userId());
}

void JQLifecycleBugly::logout() { Bugly::setUserIdentifier(""); }
