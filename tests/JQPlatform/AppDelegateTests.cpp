/*
 * Tests whole app launches inside the test process through UIApplication, and the built executable
 * through shell commands. For the first kind, a probe class registered with the runtime is named
 * in an encrypted launch file, so the launch itself creates it, and it writes what it receives
 * into the shared probeEvents() list. The fixture resets the application and the lifecycle manager
 * around each test, because both outlive a test.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "App/AppDelegate.h"
#include "Dispatch/Dispatch.h"
#include "JQPlatform/JQLaunchConfiguration.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSPathUtilities.h"
#include "support/TestSupport.h"

using nlohmann::json;

namespace {

std::vector<std::string>& probeEvents() {
    static std::vector<std::string> e;
    return e;
}

class JQLifecycleProbe : public NSObject {
    OBJC_CLASS(JQLifecycleProbe, NSObject)
public:
    id initWithConfig(const json&) {
        probeEvents().push_back("init");
        return shared_from_this();
    }
    // A question mark is appended when app is not the shared application, so a wrong argument
    // makes the comparison of the event lists fail.
    bool willFinish(UIApplication* app, const UIApplicationLaunchOptions&) {
        probeEvents().push_back(std::string("willFinish") + (app == UIApplication::sharedApplication().get() ? "" : "?"));
        return false;
    }
    bool didFinish(UIApplication*, const UIApplicationLaunchOptions&) {
        probeEvents().push_back("didFinish");
        return false;
    }
    void event(const std::string& name) { probeEvents().push_back(name); }
    bool openURL(UIApplication*, const std::shared_ptr<NSURL>& url, const UIApplicationOpenURLOptions&) {
        probeEvents().push_back("openURL " + url->absoluteString());
        return false;
    }
    void token(UIApplication*, const std::vector<uint8_t>& t) { probeEvents().push_back("token " + std::to_string(t.size())); }
};

OBJC_REGISTER(JQLifecycleProbe, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecycleProbe::initWithConfig);
    c->addMethod(UIAppEvent::willFinishLaunching, &JQLifecycleProbe::willFinish);
    c->addMethod(UIAppEvent::didFinishLaunching, &JQLifecycleProbe::didFinish);
    c->addMethod(UIAppEvent::openURLOptions, &JQLifecycleProbe::openURL);
    c->addMethod(UIAppEvent::didRegisterForRemoteNotifications, &JQLifecycleProbe::token);
    for (const char* sel : {"applicationDidBecomeActive:", "applicationWillResignActive:", "applicationDidEnterBackground:",
                            "applicationWillEnterForeground:", "applicationWillTerminate:"}) {
        std::string name = sel;
        // The selector's 11-letter prefix and its colon are cut off: applicationDidBecomeActive:
        // has 27 characters, so substr(11, 15) leaves DidBecomeActive. The name is captured by
        // value because the method outlives the loop.
        c->addInstanceMethod(sel, objc::IMP::of<UIAppEvent::Simple>([name](NSObject* self, UIApplication*) {
            static_cast<JQLifecycleProbe*>(self)->event(name.substr(strlen("application"), name.size() - 12));
        }));
    }
});

class AppLaunch : public ::testing::Test {
protected:
    void SetUp() override {
        probeEvents().clear();
        JQLifecycleManager::resetForTesting();
        UIApplication::resetForTesting();
        RunLoop::main().adoptCurrentThreadAsMain();
        // The full app delegate reads the keychain and the container: keep
        // both inside the test's own folders.
        ::setenv("KV_KEYCHAIN", (bundle_.path() / "keychain.json").c_str(), 1);
        KVAppContainer::setRoot((bundle_.path() / "container").string());
        // The list names Probe, which the manager resolves to JQLifecycleProbe. The password must
        // be the one that the running program carries in its own section, otherwise the list does
        // not decrypt and no probe is made.
        kvtest::writeFile(bundle_.path() / "*", JQLaunchConfiguration::encrypt("- Probe:\n", "TestPw0123456789"));
        NSBundle::setMainBundlePath(bundle_.str());
    }
    void TearDown() override {
        UIApplication::resetForTesting();
        JQLifecycleManager::resetForTesting();
        NSBundle::setMainBundlePath("");
    }
    kvtest::TempDir bundle_{"kv-bundle"};
};

TEST_F(AppLaunch, ModulesAreLoadedBeforeLaunchingFinishesAndSeeEveryEvent) {
    auto app = UIApplication::launch("AppDelegate");
    ASSERT_TRUE(app);
    EXPECT_EQ(probeEvents(), (std::vector<std::string>{"init", "willFinish", "didFinish", "DidBecomeActive"}));

    probeEvents().clear();
    app->enterBackground();
    app->enterForeground();
    EXPECT_TRUE(app->openURL(NSURL::URLWithString("zuderezado://home?a=1")));  // YES although no module took it
    app->terminate();
    EXPECT_EQ(probeEvents(), (std::vector<std::string>{"WillResignActive", "DidEnterBackground", "WillEnterForeground",
                                                       "DidBecomeActive", "openURL zuderezado://home?a=1",
                                                       "WillResignActive", "DidEnterBackground", "WillTerminate"}));
}

TEST_F(AppLaunch, TheSettingsAnswerAsksForAPushTokenThatReachesTheModules) {
    auto app = UIApplication::launch("AppDelegate");
    ASSERT_TRUE(app);
    probeEvents().clear();
    objc::send<UIAppEvent::UserNotificationSettings>(app->delegate(), UIAppEvent::didRegisterUserNotificationSettings,
                                                     app.get(), id());
    EXPECT_TRUE(app->isRegisteredForRemoteNotifications());
    // Work that the registration left on the main run loop has to run before the events are
    // compared. The probe records the token's length, so token 32 stands for 32 bytes.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(probeEvents(), (std::vector<std::string>{"token 32"}));
}

// Collects what the command writes to standard output until the pipe closes; standard error is
// included only if cmd redirects it. status receives the raw wait status from pclose, to be read
// with WIFEXITED and WEXITSTATUS, or -1 if popen fails.
std::string run(const std::string& cmd, int* status) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    *status = p ? ::pclose(p) : -1;
    return out;
}

TEST(AppExecutable, CarriesAPointerSizedPasswordSection) {
    int status = -1;
    std::string sections = run(std::string("readelf -S -W ") + KV_APP_EXECUTABLE, &status);
    ASSERT_EQ(status, 0);
    std::istringstream lines(sections);
    std::string line;
    bool found = false;
    while (std::getline(lines, line)) {
        if (line.find(" __JQLOL ") == std::string::npos) continue;
        found = true;
        // [Nr] Name Type Address Off Size ...
        std::istringstream fields(line.substr(line.find(']') + 1));
        // Reading starts after the bracket because a one-digit index is printed as [ 5], whose
        // blank would shift the fields by one. The size is hexadecimal: 000008 is 8, one pointer
        // on a 64-bit platform.
        std::string name, type, address, offset, size;
        fields >> name >> type >> address >> offset >> size;
        EXPECT_EQ(std::stoul(size, nullptr, 16), 8u) << line;
    }
    EXPECT_TRUE(found) << sections;
}

TEST(AppExecutable, LaunchesWithItsBundleAndExitsCleanly) {
    kvtest::TempDir container("kv-container");
    kvtest::TempDir keychain("kv-keychain");
    int status = -1;
    // Assignments in front of the program name hold for that command alone and override a
    // KV_KEYCHAIN that the fixture above exported to this process.
    std::string out = run("KV_CONTAINER=" + container.str() + " KV_KEYCHAIN=" + keychain.str() + "/keychain.json " +
                              KV_APP_EXECUTABLE + " 2>&1",
                          &status);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    // The built launch configuration decrypts: no start-up error.
    EXPECT_EQ(out.find("launch configuration"), std::string::npos) << out;
}

// A second launch on a container another process holds (here this test
// process) says so in one line and stops before touching it.
TEST(AppExecutable, ASecondLaunchOnAHeldContainerStopsWithOneLine) {
    kvtest::TempDir container("kv-container-held");
    kvtest::TempDir keychain("kv-keychain");
    const std::string before = KVAppContainer::root();
    KVAppContainer::setRoot(container.str());
    // The claim applies to the root that was just set, so the order matters: the child gets the
    // same folder through KV_CONTAINER and finds it held.
    ASSERT_TRUE(KVAppContainer::claimForProcess());
    int status = -1;
    const std::string out = run("KV_CONTAINER=" + container.str() + " KV_KEYCHAIN=" + keychain.str() +
                                    "/keychain.json " + KV_APP_EXECUTABLE + " 2>&1",
                                &status);
    // The old root returns before the checks below, since a failing ASSERT leaves the function at
    // once.
    KVAppContainer::setRoot(before);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    // The whole output is compared, so one extra line from the child fails the test. The expected
    // pid is this process's own, as it holds the claim.
    EXPECT_EQ(out, "The app container " + container.str() + " is in use by another app process (pid " +
                       std::to_string(::getpid()) + "); this one stops. One container serves one app process at a time.\n");
    EXPECT_FALSE(std::filesystem::exists(container.path() / "Library" / "JQLogs")) << "the second launch wrote logs";
}

}  // namespace
