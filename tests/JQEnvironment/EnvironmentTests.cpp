/*
 * Checks what an app learns about itself: bundle facts, system version, keychain team, launch
 * markers and advertising identifier, then the host settings and the logger's block. The fixture
 * points the main bundle, container, defaults and keychain at a temporary directory, and each test
 * changes one of these sources before or between reads of a JQEnvironment. Reading twice around
 * such a change shows which answers are kept and which are computed again. The host centre tests
 * need no fixture, but they work on class-wide settings, so their starting values hold only until
 * the first configure call.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "JQEnvironment/JQEnvironment.h"
#include "JQHostCenter/JQHOSTCENTERAdditionalLogger.h"
#include "JQHostCenter/JQHostCenter.h"
#include "JQHostCenter/JQHostCenterSingleton.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSUserDefaults.h"
#include "Runtime/Runtime.h"
#include "Security/Security.h"
#include "support/TestSupport.h"
#include "UIKit/UIDevice.h"

namespace {

// A main bundle of our own, a fresh container and a private keychain.
class EnvironmentTest : public ::testing::Test {
protected:
    // Clears the KV_ variables first so that settings inherited from the shell cannot steer a
    // test. The defaults are reset after the container has moved, so the next shared instance
    // starts from the new container.
    void SetUp() override {
        ::unsetenv("KV_BUNDLE");
        ::unsetenv("KV_KEYCHAIN");
        ::unsetenv("KV_KEYCHAIN_ACCESS_GROUP");
        useBundle("app", R"({"CFBundleIdentifier": "com.korvane.mall", "CFBundleShortVersionString": "3.4.0",
                             "CFBundleVersion": "340", "CFBundleName": "Korvane", "CFBundleExecutable": "korvane-mall"})");
        KVAppContainer::setRoot(dir.str() + "/container");
        NSUserDefaults::resetStandardUserDefaults();
        SecKeychainSetPath(dir.str() + "/keychain.json");
        SecKeychainSetDefaultAccessGroup("");
        SecKeychainResetTestHooks();
    }
    // Puts back the process-wide hooks, keychain path, defaults and device profile. It runs while
    // the temporary directory still exists, because members are destroyed after TearDown.
    void TearDown() override {
        SecKeychainResetTestHooks();
        SecKeychainSetPath("");
        NSUserDefaults::resetStandardUserDefaults();
        KVDeviceProfile::resetCurrent();
    }
    // Writes Info.json into a bundle directory of the given name and makes it the main bundle.
    // Calling it again with another name swaps the bundle under a living JQEnvironment, which is
    // how the tests tell kept values from fresh ones.
    void useBundle(const std::string& name, const std::string& info) {
        kvtest::writeFile(dir.path() / (name + ".bundle/Info.json"), info);
        NSBundle::setMainBundlePath(dir.str() + "/" + name + ".bundle");
    }
    // Looks for the item that the team lookup uses as its probe. Any status other than
    // errSecItemNotFound counts as left over, so a keychain error fails the caller's check as
    // well.
    static bool probeItemLeft() {
        SecItemQuery query;
        query.itemClass = kSecClassGenericPassword;
        query.account = "bundleSeedID";
        SecItemResult result;
        return SecItemCopyMatching(query, &result) != errSecItemNotFound;
    }

    // Built anew for each test before SetUp runs, so no file is shared between tests.
    kvtest::TempDir dir{"kv-env"};
};

TEST_F(EnvironmentTest, BundleFactsAreReadOnceAndKept) {
    JQEnvironment env;
    EXPECT_EQ(env.appVersion(), "3.4.0");
    EXPECT_EQ(env.appBuildVersion(), "340");
    EXPECT_EQ(env.appBundleId(), "com.korvane.mall");
    EXPECT_EQ(env.appName(), "Korvane");
    EXPECT_EQ(env.executableName(), "korvane-mall");

    useBundle("other", R"({"CFBundleShortVersionString": "9.9"})");
    // Still 3.4.0 although the main bundle now says 9.9: the first read fixed the value. Only the
    // setter below replaces it.
    EXPECT_EQ(env.appVersion(), "3.4.0");
    EXPECT_EQ(env.appBundleId(), "com.korvane.mall");
    env.setAppVersion("1.0");
    EXPECT_EQ(env.appVersion(), "1.0");
}

TEST_F(EnvironmentTest, MissingKeysEmptyVersionIsKeptNilIsComputedAgain) {
    useBundle("bare", R"({})");
    JQEnvironment env;
    EXPECT_EQ(env.appVersion(), "");
    // A missing build number answers nil, whereas a missing version answers empty text; that
    // difference decides what happens after the next bundle swap.
    EXPECT_EQ(env.appBuildVersion(), std::nullopt);

    useBundle("later", R"({"CFBundleShortVersionString": "2.0", "CFBundleVersion": "20"})");
    EXPECT_EQ(env.appVersion(), "");           // the empty text was kept
    EXPECT_EQ(env.appBuildVersion(), "20");    // nil was not
    EXPECT_EQ(env.deviceName(), std::nullopt);
    EXPECT_EQ(env.bundleId(), std::nullopt);
}

TEST_F(EnvironmentTest, SystemVersionInSinglePrecision) {
    KVDeviceProfile profile = KVDeviceProfile::current();
    profile.systemVersion = "14.2";
    KVDeviceProfile::setCurrent(profile);
    JQEnvironment env;
    // The text 14.2 goes through a float, whose nearest value widens to 14.199999809265137 as a
    // double. A direct parse to double would give 14.2 and fail here.
    EXPECT_EQ(env.sysVersion(), 14.199999809265137);
    profile.systemVersion = "15.0";
    KVDeviceProfile::setCurrent(profile);
    // The first answer is kept, so the profile's move to 15.0 does not show.
    EXPECT_EQ(env.sysVersion(), 14.199999809265137);
}

TEST_F(EnvironmentTest, TeamIdFromTheKeychainProbe) {
    SecKeychainSetDefaultAccessGroup("TEAM12345.com.korvane.mall");
    JQEnvironment env;
    // The team is the part of the access group before the first dot: TEAM12345.com.korvane.mall
    // gives TEAM12345.
    EXPECT_EQ(env.teamId(), "TEAM12345");
    EXPECT_FALSE(probeItemLeft());

    // A probe item left by an earlier run is read and removed.
    SecItemQuery leftover;
    leftover.itemClass = kSecClassGenericPassword;
    leftover.account = "bundleSeedID";
    leftover.service = "";
    leftover.accessGroup = "OLDTEAM.group";
    ASSERT_EQ(SecItemAdd(leftover), errSecSuccess);
    // OLDTEAM rather than TEAM12345 shows that the group of an item already present wins over the
    // default group.
    EXPECT_EQ(JQEnvironment().bundleSeedID(), "OLDTEAM");
    EXPECT_FALSE(probeItemLeft());
}

TEST_F(EnvironmentTest, TeamIdStaysNilWhileTheKeychainRefuses) {
    JQEnvironment env;
    // The injected failure meets the first Add only; the second teamId call below succeeds without
    // the hook being cleared.
    SecKeychainInjectFailure(SecKeychainOperation::Add, errSecInteractionNotAllowed);
    EXPECT_EQ(env.teamId(), std::nullopt);
    EXPECT_FALSE(probeItemLeft());
    EXPECT_EQ(env.teamId(), "KVTEAM0001");  // computed again, now with a keychain that answers
}

TEST_F(EnvironmentTest, LaunchMarkersLiveInTheDefaults) {
    JQEnvironment env;
    EXPECT_FALSE(env.everLaunched());
    EXPECT_TRUE(env.lastStartupVersion().is_null());
    env.setEverLaunched(true);
    env.setLastStartupVersion("3.4.0");

    // Dropping the shared instance forces the values through storage, so the reads below cannot be
    // served from the old object's memory.
    NSUserDefaults::resetStandardUserDefaults();  // the next launch
    JQEnvironment next;
    EXPECT_TRUE(next.everLaunched());
    EXPECT_EQ(next.lastStartupVersion(), "3.4.0");
    // The key is part of the stored data and its odd spelling must stay, or markers written
    // earlier would no longer be found.
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey("kUSerDefaultKeyLastStartupVersion"), "3.4.0");
}

TEST_F(EnvironmentTest, AdvertisingIdentifierWithAndWithoutTheKit) {
    // This has to come before ASIdentifierManager is registered below, since the registration is
    // process-wide and the test does not undo it.
    EXPECT_EQ(JQEnvironment().idfa(), "00000000-0000-0000-0000-000000000000");

    // An advertising kit that answers an identifier.
    struct Manager : NSObject {};
    // Static, because the captureless lambdas below refer to it and the methods stay registered
    // after the test body has ended.
    static std::shared_ptr<NSObject> shared = std::make_shared<Manager>();
    objc::Class* managerClass = objc::Class::named("ASIdentifierManager", NSObject::class_());
    managerClass->addClassMethod("sharedManager", objc::IMP::of<id(), objc::Class*>([](objc::Class*) { return shared; }));
    // The method is added to NSObject and so reaches every object; comparing self with the shared
    // manager keeps the others answering nil.
    NSObject::class_()->addInstanceMethod(
        "advertisingIdentifier", objc::IMP::of<std::optional<std::string>()>([](NSObject* self) {
            return self == shared.get() ? std::optional<std::string>("6D92078A-8246-4BA4-AE5B-76104861E7DC")
                                        : std::nullopt;
        }));
    EXPECT_EQ(JQEnvironment().idfa(), "6D92078A-8246-4BA4-AE5B-76104861E7DC");
}

TEST(HostCenterTest, SettingsStartAtThreeUntilSet) {
    // The settings are class-wide and nothing here puts 3 back, so both reads must come before the
    // configure calls.
    EXPECT_EQ(JQHostCenter::hostEnv(), 3u);
    EXPECT_EQ(JQHostCenter::configuration(), 3u);
    JQHostCenter::configureBaseURLWithEnv(1);
    JQHostCenter::configureProjectConfigurations(7);
    EXPECT_EQ(JQHostCenter::hostEnv(), 1u);
    EXPECT_EQ(JQHostCenter::configuration(), 7u);
    // The singleton reads the same setting that the class-level call wrote.
    EXPECT_EQ(JQHostCenterSingleton::sharedInstance()->hostEnv(), 1u);
}

TEST(HostCenterTest, LoggerCallsTheBlockOnlyWhenSet) {
    // With no block set the message is simply dropped; the call only has to return.
    JQHOSTCENTERAdditionalLogger::logWithLevel(3, "f.cpp", 1, "HC", "%s", "dropped");
    std::string got;
    JQHOSTCENTERAdditionalLogger::setBlock([&](int level, const char* file, int line, const char* prefix,
                                               const std::string& message) {
        got = std::to_string(level) + file + std::to_string(line) + prefix + message;
    });
    JQHOSTCENTERAdditionalLogger::logWithLevel(4, "f.cpp", 12, "HC", "n=%d", 5);
    // The block holds a reference to the local string, so it must be removed before the test
    // returns.
    JQHOSTCENTERAdditionalLogger::setBlock(nullptr);
    EXPECT_EQ(got, "4f.cpp12HCn=5");
}

}  // namespace
