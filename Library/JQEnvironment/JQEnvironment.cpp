/*
 * Gathers facts about the app and device from the info dictionary, the advertising kit, the
 * keychain and the user defaults. Most text getters hand their slot and a captureless lambda to
 * lazy, which returns a filled slot or computes and stores the value; the setters write the same
 * slots, so a value set before the first read takes the place of the computation. One mutex guards
 * the cached members, while the user-defaults accessors go straight to the store and keep no copy
 * here.
 */
#include "JQEnvironment/JQEnvironment.h"

#include <cstdlib>

#include "Foundation/NSBundle.h"
#include "Foundation/NSString.h"
#include "Foundation/NSUserDefaults.h"
#include "Runtime/Runtime.h"
#include "Security/Security.h"
#include "UIKit/UIDevice.h"

namespace {

constexpr const char* kEverLaunchedKey = "everLaunched";
constexpr const char* kLastStartupVersionKey = "kUSerDefaultKeyLastStartupVersion";
constexpr const char* kZeroUUID = "00000000-0000-0000-0000-000000000000";

// An entry of another type, such as a number, reads as nullopt just like a missing one.
std::optional<std::string> infoString(const char* key) {
    const nlohmann::json value = NSBundle::mainBundle()->objectForInfoDictionaryKey(key);
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

// Checks class, class method, manager and instance method in turn before using each, so an app
// built without the kit gets nullopt and needs no link-time reference to it.
std::optional<std::string> advertisingIdentifier() {
    objc::Class* cls = objc::lookUpClass("ASIdentifierManager");
    if (!cls || !cls->respondsToSelector("sharedManager")) return std::nullopt;
    try {
        id manager = objc::sendClass<id()>(cls, "sharedManager");
        if (!manager || !manager->respondsToSelector("advertisingIdentifier")) return std::nullopt;
        return objc::send<std::optional<std::string>()>(manager, "advertisingIdentifier");
    } catch (const objc::NSException&) {
        return std::nullopt;  // a kit of another shape
    }
}

}  // namespace

// The function-local static is built once even when threads race here; callers share ownership of
// that one object.
std::shared_ptr<JQEnvironment> JQEnvironment::instance() {
    static const auto shared = std::make_shared<JQEnvironment>();
    return shared;
}

// The lock is taken twice, for the check and for the store, and is free while compute runs. Since
// std::mutex is not recursive, this also lets compute call members that lock mutex_ themselves.
std::optional<std::string> JQEnvironment::lazy(std::optional<std::string>& slot,
                                               std::optional<std::string> (*compute)(JQEnvironment&)) {
    {
        std::lock_guard lock(mutex_);
        if (slot) return slot;
    }
    // Computed outside the lock: the keychain probe may take a while.
    std::optional<std::string> value = compute(*this);
    std::lock_guard lock(mutex_);
    slot = value;
    return value;
}

double JQEnvironment::sysVersion() {
    std::lock_guard lock(mutex_);
    // 0 doubles as the empty mark, so setSysVersion(0) makes the next read parse the system text
    // again. strtof stops at the second dot: "14.2.1" reads as 14.2.
    if (sysVersion_ == 0) {
        const std::string text = UIDevice::currentDevice()->systemVersion();
        sysVersion_ = static_cast<double>(std::strtof(text.c_str(), nullptr));
    }
    return sysVersion_;
}

void JQEnvironment::setSysVersion(double version) {
    std::lock_guard lock(mutex_);
    sysVersion_ = version;
}

std::optional<std::string> JQEnvironment::appVersion() {
    return lazy(appVersion_, [](JQEnvironment&) {
        // The "" fallback counts as a filled slot, so a missing version is looked up once, whereas
        // the getters below look again after each nullopt.
        return std::optional<std::string>(infoString("CFBundleShortVersionString").value_or(""));
    });
}

std::optional<std::string> JQEnvironment::appBuildVersion() {
    return lazy(appBuildVersion_, [](JQEnvironment&) { return infoString("CFBundleVersion"); });
}

std::optional<std::string> JQEnvironment::appBundleId() {
    return lazy(appBundleId_, [](JQEnvironment&) { return infoString("CFBundleIdentifier"); });
}

std::optional<std::string> JQEnvironment::appName() {
    return lazy(appName_, [](JQEnvironment&) { return infoString("CFBundleName"); });
}

std::optional<std::string> JQEnvironment::executableName() {
    return lazy(executableName_, [](JQEnvironment&) { return infoString("CFBundleExecutable"); });
}

std::optional<std::string> JQEnvironment::teamId() {
    // A keychain refusal leaves the slot empty, so the next read probes the keychain again.
    return lazy(teamId_, [](JQEnvironment& env) { return env.bundleSeedID(); });
}

std::optional<std::string> JQEnvironment::idfa() {
    return lazy(idfa_, [](JQEnvironment&) {
        // The fallback text is cached like a real identifier; the kit is asked again only after
        // setIdfa(nullopt) empties the slot.
        return std::optional<std::string>(advertisingIdentifier().value_or(kZeroUUID));
    });
}

// Storing nullopt in a slot that lazy serves empties it, and the next read computes it afresh.
#define JQ_ENVIRONMENT_SETTER(Name, member)                        \
    void JQEnvironment::Name(std::optional<std::string> value) {   \
        std::lock_guard lock(mutex_);                              \
        member = std::move(value);                                 \
    }
JQ_ENVIRONMENT_SETTER(setAppVersion, appVersion_)
JQ_ENVIRONMENT_SETTER(setAppBuildVersion, appBuildVersion_)
JQ_ENVIRONMENT_SETTER(setAppBundleId, appBundleId_)
JQ_ENVIRONMENT_SETTER(setAppName, appName_)
JQ_ENVIRONMENT_SETTER(setExecutableName, executableName_)
JQ_ENVIRONMENT_SETTER(setTeamId, teamId_)
JQ_ENVIRONMENT_SETTER(setIdfa, idfa_)
JQ_ENVIRONMENT_SETTER(setBundleId, bundleId_)
#undef JQ_ENVIRONMENT_SETTER

bool JQEnvironment::everLaunched() const { return NSUserDefaults::standardUserDefaults()->boolForKey(kEverLaunchedKey); }

void JQEnvironment::setEverLaunched(bool launched) {
    NSUserDefaults::standardUserDefaults()->setBool(launched, kEverLaunchedKey);
}

nlohmann::json JQEnvironment::lastStartupVersion() const {
    return NSUserDefaults::standardUserDefaults()->objectForKey(kLastStartupVersionKey);
}

void JQEnvironment::setLastStartupVersion(const nlohmann::json& version) {
    NSUserDefaults::standardUserDefaults()->setObject(version, kLastStartupVersionKey);
}

std::optional<std::string> JQEnvironment::bundleId() const {
    std::lock_guard lock(mutex_);
    return bundleId_;
}

bool JQEnvironment::appFirstTimeLaunch() const {
    std::lock_guard lock(mutex_);
    return appFirstTimeLaunch_;
}

void JQEnvironment::setAppFirstTimeLaunch(bool first) {
    std::lock_guard lock(mutex_);
    appFirstTimeLaunch_ = first;
}

// Finds or adds a generic password item and reads the access group the keychain reports for it:
// "ABCDE12345.com.example.app" yields "ABCDE12345". It neither takes mutex_ nor stores the result;
// teamId does the caching.
std::optional<std::string> JQEnvironment::bundleSeedID() {
    SecItemQuery query;
    query.itemClass = kSecClassGenericPassword;
    query.account = "bundleSeedID";
    query.service = "";
    query.returnAttributes = true;

    SecItemResult result;
    OSStatus status = SecItemCopyMatching(query, &result);
    // An item that already exists is used as found. The same query serves both calls, and
    // returnAttributes makes the add report the attributes as well.
    if (status == errSecItemNotFound) status = SecItemAdd(query, &result);
    if (status != errSecSuccess) return std::nullopt;

    // The probe leaves nothing behind (deletion takes the query without its
    // request for results).
    SecItemQuery probe = query;
    probe.returnAttributes = false;
    SecItemDelete(probe);

    // Success alone does not prove that attributes came back, so they are checked before the
    // access group is read.
    if (!result.attributes) return std::nullopt;
    const auto parts = NSStringComponentsSeparatedByString(result.attributes->accessGroup, ".");
    if (parts.empty()) return std::nullopt;
    return parts.front();
}
