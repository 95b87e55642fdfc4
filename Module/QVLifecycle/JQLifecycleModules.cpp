/*
 * Implements six launch modules and registers them through one shared template. Each acts on the
 * launch event: it starts crash reporting, fills library settings, installs style hooks, sets the
 * storage prefix, applies the network setup or subscribes to session changes. Bugly and KorVane go
 * on working after launch through notification callbacks. The modules do not call each other; some
 * meet in shared singletons such as QVStorageConfig, which Storage writes at launch and KorVane at
 * login.
 */
#include "QVLifecycle/JQLifecycleModules.h"

#include "Kits/Bugly/Bugly.h"
#include "Dispatch/Dispatch.h"
#include "JQFoundation/JQFAdditionalLogger.h"
#include "JQFoundation/JQFConfig.h"
#include "JQFoundation/JQLayout.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "QVUtils/QVInstallUtils.h"
#include "QVLog/QVLogger.h"
#include "QVUtils/QVNavigationSwitch.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVNetworking/QVNetworkingConfig.h"
#include "QVStorage/QVStorage.h"
#include "QVUser/QVUserManager.h"
#include "JQDeviceKit/UIDevice+JQDevice.h"
#include "UIKit/UIScreen.h"

namespace {

// Fills a class's method table from fixed member names, so M must declare initWithConfig and
// applicationDidFinishLaunchingWithOptions. Only the launch event is registered; a module handling
// another event needs its own entry for it.
template <class M>
void registerModule(objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &M::initWithConfig);
    c->addMethod(UIAppEvent::didFinishLaunching, &M::applicationDidFinishLaunchingWithOptions);
}

// Folds no user and a user without an id into one empty result, which the callers treat
// differently: the storage module skips it, while JQLifecycleKorVane::login() passes it on as the
// prefix.
std::string currentUserId() {
    auto user = QVUserManager::currentUser();
    return user && user->userId() ? *user->userId() : std::string();
}

// A code that yields no font falls back to the 14-point system font whatever size the code names,
// so "10_regular" can also come out at 14.
UIFont fontCode(const char* code) { return JQStyleSpec::fontWithFontCode(code).value_or(UIFont::systemFontOfSize(14)); }

}  // namespace

OBJC_REGISTER(JQLifecycleBugly, registerModule<JQLifecycleBugly>);
OBJC_REGISTER(JQLifecycleFoundation, registerModule<JQLifecycleFoundation>);
OBJC_REGISTER(JQLifecycleStyle, registerModule<JQLifecycleStyle>);
OBJC_REGISTER(JQLifecycleStorage, registerModule<JQLifecycleStorage>);
OBJC_REGISTER(JQLifecycleNetworking, registerModule<JQLifecycleNetworking>);
OBJC_REGISTER(JQLifecycleKorVane, registerModule<JQLifecycleKorVane>);

// ------------------------------------------------------------ Bugly

id JQLifecycleBugly::initWithConfig(const nlohmann::json& config) {
    if (config.is_object()) {
        auto it = config.find("appId");
        // Anything but a string is ignored, because get<std::string>() would throw a type error;
        // appId_ then stays nullopt, and the launch handler passes it on in that state.
        if (it != config.end() && it->is_string()) appId_ = it->get<std::string>();
    }
    return shared_from_this();
}

bool JQLifecycleBugly::applicationDidFinishLaunchingWithOptions(UIApplication*, const UIApplicationLaunchOptions&) {
    BuglyConfig config;
    Bugly::startWithAppId(appId_);
    config.setReportLogLevel(2);
    const nlohmann::json version = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString");
    // A missing or non-string bundle entry gives an empty version instead of a JSON type error.
    config.setVersion(version.is_string() ? version.get<std::string>() : std::string());
    config.setDeviceIdentifier(uniqueGlobalDeviceId(*UIDevice::currentDevice()));
    config.setChannel("appstore");
    config.setUnexpectedTerminatingDetectionEnable(true);
    Bugly::startWithAppIdConfig(appId_, config);
    login();

    auto center = NSNotificationCenter::defaultCenter();
    auto self = shared_from_this();
    // A strong capture would let the stored callbacks keep the module alive. The downcast in them
    // is needed because the weak pointer is typed as NSObject, which has no login() or logout() of
    // this class.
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

// Reads the current user when called, so the user must be in place before the login notification
// is posted. Without a user or an id, the identifier set earlier stays.
void JQLifecycleBugly::login() {
    auto user = QVUserManager::currentUser();
    if (user && user->userId()) Bugly::setUserIdentifier(*user->userId());
}

void JQLifecycleBugly::logout() { Bugly::setUserIdentifier(""); }

// ------------------------------------------------------------ Foundation

id JQLifecycleFoundation::initWithConfig(const nlohmann::json&) { return shared_from_this(); }

bool JQLifecycleFoundation::applicationDidFinishLaunchingWithOptions(UIApplication*,
                                                                     const UIApplicationLaunchOptions&) {
    JQFAdditionalLogger::setBlock([](int level, const char* file, int line, const char* prefix,
                                     const std::string& message) { jq_ALLog(level, file, line, prefix, message); });
    auto palette = JQStyleConfiguration::sharedInstance();
    JQFConfig& config = JQFConfig::sharedInstance();
    config.setRed(JQStylePaletteColor(palette->brand()));
    config.setGray(JQStylePaletteColor(palette->gray1()));
    config.setGray4(JQStylePaletteColor(palette->gray4()));
    config.setBrand_10(JQStylePaletteColor(palette->brand()));
    config.setSeparatorLineColor(JQStylePaletteColor(palette->separatorLine()));
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    // Rounding comes before the division, so the scale belongs to a pixel-aligned width: 425
    // points give 400 * 0.5 = 200, and 200 / 175 is about 1.14.
    config.setCardWidthScale(JQPixelRound((width - 20 - 5) * 0.5) / 175);
    config.setRegular_10(fontCode("10_regular"));
    config.setRegular_15(fontCode("15_regular"));
    config.setRegular_16(fontCode("16_regular"));
    return true;
}

// ------------------------------------------------------------ Style

id JQLifecycleStyle::initWithConfig(const nlohmann::json&) { return shared_from_this(); }

bool JQLifecycleStyle::applicationDidFinishLaunchingWithOptions(UIApplication*, const UIApplicationLaunchOptions&) {
    auto spec = JQStyleSpec::sharedInstance();
    // The three hooks ignore their arguments. Font and colour answer with an empty optional, the
    // image hook with a null pointer, so replacing one means keeping its own form of "no result".
    spec->setHandleFont([](const std::string&, CGFloat, UIFontWeight) { return std::optional<UIFont>(); });
    spec->setHandleColor([](const std::string&) { return std::optional<UIColor>(); });
    spec->setHandleImage([](const std::string&) { return std::shared_ptr<UIImage>(); });
    return true;
}

// ------------------------------------------------------------ Storage

id JQLifecycleStorage::initWithConfig(const nlohmann::json&) { return shared_from_this(); }

bool JQLifecycleStorage::applicationDidFinishLaunchingWithOptions(UIApplication*, const UIApplicationLaunchOptions&) {
    const std::string userId = currentUserId();
    // A launch without a known user id leaves the prefix untouched; a later login notification
    // sets it through JQLifecycleKorVane.
    if (!userId.empty()) QVStorageConfig::sharedInstance()->setPrefixKey(userId);
    return true;
}

// ------------------------------------------------------------ Networking

id JQLifecycleNetworking::initWithConfig(const nlohmann::json&) { return shared_from_this(); }

bool JQLifecycleNetworking::applicationDidFinishLaunchingWithOptions(UIApplication*,
                                                                     const UIApplicationLaunchOptions&) {
    QVNetworkingConfig::apply();
    return true;
}

// ------------------------------------------------------------ KorVane

id JQLifecycleKorVane::initWithConfig(const nlohmann::json&) { return shared_from_this(); }

bool JQLifecycleKorVane::applicationDidFinishLaunchingWithOptions(UIApplication*, const UIApplicationLaunchOptions&) {
    auto center = NSNotificationCenter::defaultCenter();
    auto self = shared_from_this();
    std::weak_ptr<NSObject> weakSelf = self;
    // Each returned closure owns copies of the weak pointer and the method, so it does not depend
    // on this stack frame. The call goes through s.get() because shared_ptr has no ->* operator,
    // and s holds the module until the method returns.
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
    const std::string token = user && user->token() ? *user->token() : std::string();
    config->setBaseHeadersObject(token, std::string("QV-Token"));
    QVStorageConfig::sharedInstance()->setPrefixKey(currentUserId());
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

// Changes the tag header alone; the token header and the storage prefix are left as they were.
void JQLifecycleKorVane::updateUserTag() {
    auto user = QVUserManager::currentUser();
    QVNetConfig::sharedInstance()->setBaseHeadersObject(
        NSStringFormat("%ld", static_cast<long>(user ? user->userTag() : 0)), std::string("QV-User-Tag"));
    QVLog(3, "QVLifecycle", "User tag updated success");
}
