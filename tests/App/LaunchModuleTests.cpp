/*
 * Launches the app in-process with chosen module lists and checks what the modules leave behind:
 * request headers, the storage prefix, crash reporter calls, the region tree, style hooks and the
 * pooled web view. A test writes its list with writeBundle, calls launch(), then moves the clock
 * or the run loop and reads the shared instances. Session changes are driven through the user
 * manager and through notifications. Some shared hooks are not reset by the fixture, so tests
 * clear those before launching to be sure that this launch filled them.
 */
#include "AppTestSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "JQFoundation/JQFAdditionalLogger.h"
#include "JQFoundation/JQFConfig.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQWebViewKit/JQWKWebViewPool.h"
#include "WebKit/KVWebEngineLoader.h"
#include "WebKit/WKWebView.h"
#include "QVUtils/QVInstallUtils.h"
#include "QVNetworking/QVNetConfig.h"
#include "OVZuzadavu/OVZuzadavu.h"
#include "QVAddressManager/Database/QVAddressDB.h"
#include "QVServices/QVCustomerServiceManager.h"
#include "QVServices/QVOVZuzadavuManager.h"

namespace {

using apptest::AppTest;

// Children of this process running the named program.
int childProcessesNamed(const std::string& name) {
    // Reads the second and fourth fields of each /proc stat file, the command name and the
    // parent's id. The name is split at white space and Linux cuts it to 15 characters, so pass a
    // short name without spaces.
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state;
        long parent = 0;
        // Entries that are not processes have no such file, and a process may end during the scan;
        // both fail to read and are skipped.
        if (!(stat >> pid >> comm >> state >> parent)) continue;
        // The kernel writes the name in parentheses, so "Xvfb" is compared as "(Xvfb)". The
        // comparison adds 0 or 1.
        found += parent == ::getpid() && comm == "(" + name + ")";
    }
    return found;
}

class LaunchModules : public AppTest {
protected:
    static std::string baseHeader(const std::string& name) {
        const auto headers = QVNetConfig::sharedInstance()->baseHeaders();
        auto it = headers.find(name);
        return it == headers.end() ? "<none>" : it->second;
    }
};

TEST_F(LaunchModules, TheSessionModulesFollowLoginTagAndLogout) {
    writeBundle("- Storage:\n- Networking:\n- KorVane:\n");
    launch();
    driver_.advance(apptest::kShortVideo + 0.1);
    ASSERT_EQ(firstScreen()->className(), "QVLoginViewController");

    QVUserManager::loginWithUserInfo(member());
    EXPECT_EQ(baseHeader("QV-Token"), "tok-8812");
    // The number 3 from member() arrives as header text.
    EXPECT_EQ(baseHeader("QV-User-Tag"), "3");
    EXPECT_EQ(QVStorageConfig::sharedInstance()->prefixKey(), "8812");
    EXPECT_TRUE(QVInstallUtils::isInstalled());

    QVUserManager::currentUser()->setUserTag(7);
    // The tag is changed before the notice is posted, so whoever handles the notice can read 7
    // from the current user. The token must come through unchanged.
    NSNotificationCenter::defaultCenter()->postNotificationName("kUserTagUpdateNotication");
    EXPECT_EQ(baseHeader("QV-User-Tag"), "7");
    EXPECT_EQ(baseHeader("QV-Token"), "tok-8812");

    // A login notification while nobody is logged in empties the session
    // values rather than keeping stale ones.
    auto before = rootNavigation();
    QVUserManager::currentUser()->logout();
    NSNotificationCenter::defaultCenter()->postNotificationName("kUserLoginNotification");
    EXPECT_EQ(baseHeader("QV-Token"), "");
    EXPECT_EQ(QVStorageConfig::sharedInstance()->prefixKey(), "");

    // A logout announced off the main thread switches to a new login screen
    // on the main thread.
    std::thread poster([] { NSNotificationCenter::defaultCenter()->postNotificationName("kUserDidLogoutNotication"); });
    // After the join the notice has certainly been posted, yet the main loop has not run, so the
    // old root must still be there. Only settle() lets the switch happen.
    poster.join();
    EXPECT_EQ(rootNavigation(), before);
    driver_.settle();
    // The variable still owns the old controller, so a new one cannot reuse its address and the
    // pointers truly tell them apart.
    EXPECT_NE(rootNavigation(), before);
    EXPECT_EQ(firstScreen()->className(), "QVLoginViewController");
}

TEST_F(LaunchModules, AMemberFoundAtLaunchSetsTheStoragePrefixAndHeaders) {
    launch();
    driver_.advance(apptest::kShortVideo + 0.1);  // the first launch marks the app installed
    QVUserManager::loginWithUserInfo(member());
    RunLoop::main().runUntilIdle();
    writeBundle("- Storage:\n- Networking:\n");
    // No wipeContainer() comes between the launches, while launch() drops the user manager from
    // memory. The member can therefore only come from what the first run stored.
    launch();
    EXPECT_EQ(QVStorageConfig::sharedInstance()->prefixKey(), "8812");
    EXPECT_EQ(baseHeader("QV-Token"), "tok-8812");
    EXPECT_EQ(baseHeader("QV-User-Tag"), "3");
}

TEST_F(LaunchModules, TheCrashReporterStartsTwiceAndTracksTheMember) {
    writeBundle("- Bugly:\n    appId: \"abc123\"\n- KorVane:\n");
    launch();
    auto calls = Bugly::recordedCalls();
    // An assertion that stops the test, because the lines below index the first two records.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, BuglyRecord::Kind::Start);
    EXPECT_EQ(calls[0].appId, "abc123");
    EXPECT_EQ(calls[1].kind, BuglyRecord::Kind::StartWithConfig);
    ASSERT_TRUE(calls[1].config);
    EXPECT_EQ(calls[1].config->reportLogLevel(), 2);
    // This is the short version string that writeBundle puts into Info.json, not the build number
    // 100.
    EXPECT_EQ(calls[1].config->version(), "1.0.0");
    EXPECT_EQ(calls[1].config->channel(), "appstore");
    EXPECT_TRUE(calls[1].config->unexpectedTerminatingDetectionEnable());
    EXPECT_EQ(calls[1].config->deviceIdentifier().size(), 32u);
    // An identifier that was never set and an empty one both pass here; after the logout below it
    // must be set and empty.
    EXPECT_FALSE(Bugly::userIdentifier().value_or("").size());

    QVUserManager::loginWithUserInfo(member());
    EXPECT_EQ(Bugly::userIdentifier(), "8812");
    QVUserManager::logout();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(Bugly::userIdentifier(), "");
}

TEST_F(LaunchModules, TheShellServicesStartFromTheLaunchList) {
    // The delegate is shared by the whole process, so it is cleared to show that this launch
    // installs it.
    OVZuzadavu::sharedInstance()->setDelegate(nullptr);
    writeBundle("- Bugly:\n- AppConfig:\n- CustomerService:\n    testKey: t-key\n    onlineKey: o-key\n"
                "- PushNotification:\n");
    launch();
    std::vector<std::string> names;
    for (const id& module : JQLifecycleManager::instance()->allModules()) names.push_back(module->className());
    // Modules appear in the order of the YAML list, each under its item's name with a prefix:
    // "Bugly" becomes JQLifecycleBugly.
    EXPECT_EQ(names, (std::vector<std::string>{"JQLifecycleBugly", "JQLifecycleAppConfig", "JQLifecycleCustomerService",
                                               "JQLifecyclePushNotification"}));
    // Which key is right depends on the environment in force: 0 takes onlineKey, any other value
    // testKey.
    EXPECT_EQ(QVCustomerServiceManager::sharedInstance()->appkey(),
              QVNetConfig::sharedInstance()->env() != 0 ? "t-key" : "o-key");
    // The crash reporter's module makes the crash guard report to the crash kit.
    EXPECT_EQ(std::dynamic_pointer_cast<QVOVZuzadavuManager>(OVZuzadavu::sharedInstance()->delegate()),
              QVOVZuzadavuManager::sharedInstance());
}

// The region tree is read at launch, before any screen wants a picker: the
// AppConfig module makes the shared database, which starts its load. (A suite
// of its own: the database is made once per process.)
class RegionTreeAtLaunch : public AppTest {};

TEST_F(RegionTreeAtLaunch, TheAppConfigModuleStartsReadingTheRegionFile) {
    const auto file = root_.path() / "regions.json";
    // The two arrays run in parallel, one code for each name, so this file must give two
    // addresses.
    kvtest::writeFile(file, R"({"code": [11, 12], "prov": ["北京市", "天津市"]})");
    int asked = 0;
    QVAddressDB::setResourcePathProvider([&asked, path = file.string()] {
        ++asked;
        return std::optional<std::string>(path);
    });
    writeBundle("- AppConfig:\n");
    launch();
    ASSERT_EQ(asked, 1) << "the region file's path is asked for while launching";
    // The load may end after launch() returns, so the loop is driven until the addresses exist;
    // the next line reads them without a check.
    ASSERT_TRUE(driver_.runUntil([] { return QVAddressDB::sharedDB()->addresses().has_value(); }));
    EXPECT_EQ(QVAddressDB::sharedDB()->addresses()->size(), 2u);
    // The provider refers to the local counter, so it must not stay installed once this function
    // has returned.
    QVAddressDB::setResourcePathProvider(nullptr);
}

TEST_F(LaunchModules, FoundationAndStyleSettingsAreFilledAtLaunch) {
    writeBundle("- Foundation:\n- Style:\n");
    JQFAdditionalLogger::setBlock(nullptr);
    JQStyleSpec::sharedInstance()->setHandleColor(nullptr);
    launch();
    EXPECT_TRUE(JQFAdditionalLogger::block());
    EXPECT_TRUE(JQStyleSpec::sharedInstance()->handleColor());
    // The handler is installed but has no colour for this name, so its result is empty.
    EXPECT_FALSE(JQStyleSpec::sharedInstance()->handleColor()("brand"));
    // 375 points wide: JQPixelRound(175) / 175.
    EXPECT_DOUBLE_EQ(JQFConfig::sharedInstance().cardWidthScale(), 1.0);
    EXPECT_EQ(JQFConfig::sharedInstance().regular_15().pointSize(),
              JQStyleSpec::fontWithFontCode("15_regular")->pointSize());
    JQFAdditionalLogger::setBlock(nullptr);
}

TEST_F(LaunchModules, TheWebViewMadeReadyAtLaunchStartsNoEngineAndNoDisplay) {
    launch();
    driver_.runUntilIdle();
    EXPECT_FALSE(JQWKWebViewPool::sharedInstance()->reusableWebViewSet().empty()) << "a view waits for the first page";
    EXPECT_FALSE(WKWebView::kvIsEngineStarted());
    // An engine linked into the program is loaded from the start, so the expected value is whether
    // it is linked, not plain false.
    EXPECT_EQ(kv::webkit::engineLoaded(), kv::webkit::engineLinked()) << "nor maps the engine's libraries";
    EXPECT_EQ(childProcessesNamed("Xvfb"), 0);
}

}  // namespace
