/*
 * Launches the app, steps time past the start-up video and checks which root screen follows: the
 * tab bar for a stored member, the login screen when there is no member or the tab bar cannot be
 * made. Bare login and tab bar screens are registered as classes for the app to show. Tests that
 * need a stored state prepare it first (log in, mark installed or wipe the container) and then
 * advance past the video, because the choice is made at its end.
 */
#include "AppTestSupport.h"

#include "JQUI/Base/JQHomePageNavigationController.h"
#include "JQPlatform/JQLifecycleSecurity.h"
#include "Logging/KVLog.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVUtils/QVInstallUtils.h"
#include "support/RecordingLogger.h"

JQ_LIFECYCLE_PASSWORD("TestPw0123456789");

namespace {

// Counts runs of the agreement's follow-up. The static lasts for the whole process and is returned
// by reference, so a test that reads it sets it to zero first.
int& pushSetups() {
    static int n = 0;
    return n;
}

}  // namespace

// The login screen's contract with the app shell: each time it comes on
// screen it asks for the privacy agreement, with push set-up as follow-up.
class QVLoginViewController : public UIViewController {
    OBJC_CLASS(QVLoginViewController, UIViewController)
public:
    void viewDidAppear(bool animated) override {
        UIViewController::viewDidAppear(animated);
        // The counter goes up when the check runs its follow-up, not when the screen appears; the
        // first-launch test sees it at 1 after the agreement is accepted.
        JQPrivacyCheck::instance()->check(nullptr, [] { ++pushSetups(); });
    }
};
OBJC_REGISTER(QVLoginViewController);

// Adds nothing to the base class: the tests need its type and name, and a factory that
// TabBarLeftOut can take away.
class QVTabBarController : public UITabBarController {
    OBJC_CLASS(QVTabBarController, UITabBarController)
};
OBJC_REGISTER(QVTabBarController);

namespace {

using apptest::AppTest;

// The tab bar's module left out of the build: its class cannot make an
// instance while this lives.
class TabBarLeftOut {
public:
    // The class object is shared by the whole process, so an empty factory affects all later
    // attempts to make the screen until the destructor runs.
    TabBarLeftOut() { QVTabBarController::class_()->setFactory({}); }
    ~TabBarLeftOut() {
        // The old factory was not saved; an equivalent one is installed, so later tests can make
        // the tab bar again.
        QVTabBarController::class_()->setFactory(
            [] { return std::static_pointer_cast<NSObject>(std::make_shared<QVTabBarController>()); });
    }
};


TEST_F(AppTest, FirstLaunchPlaysTheVideoThenShowsLoginWithThePrivacyAgreement) {
    pushSetups() = 0;
    auto app = launch();
    ASSERT_TRUE(app);
    auto nav = rootNavigation();
    ASSERT_TRUE(std::dynamic_pointer_cast<JQHomePageNavigationController>(nav));
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_EQ(JQRouter::instance()->rootNavigationController(), nav);
    EXPECT_TRUE(std::dynamic_pointer_cast<QVStartUpViewController>(firstScreen()));
    EXPECT_TRUE(appWindow()->isKeyWindow());

    // Stops 0.1 s short of the video's end; the 0.2 s step below then lands 0.1 s past it, which
    // brackets the moment of the switch.
    driver_.advance(apptest::kShortVideo - 0.1);
    EXPECT_TRUE(std::dynamic_pointer_cast<QVStartUpViewController>(firstScreen()));
    driver_.advance(0.2);
    auto login = firstScreen();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->className(), "QVLoginViewController");
    // The navigation's first controller is a container around the screen, so the login screen
    // itself is checked through firstScreen().
    EXPECT_TRUE(std::dynamic_pointer_cast<LWContainerViewController>(rootNavigation()->viewControllers().front()));
    EXPECT_EQ(JQRouter::instance()->rootNavigationController(), rootNavigation());
    EXPECT_TRUE(QVInstallUtils::isInstalled());

    // The agreement, in its own window above the app.
    auto privacy = JQPrivacyCheck::instance()->privacyWindow();
    ASSERT_TRUE(privacy);
    EXPECT_FALSE(privacy->isHidden());
    EXPECT_GT(privacy->windowLevel(), appWindow()->windowLevel());
    EXPECT_TRUE(driver_.findByText("亲爱的澜岫用户")) << driver_.dumpViewTree(privacy, true);
    EXPECT_TRUE(driver_.findByText("同意"));

    int agreedNotes = 0;
    // Registered before the tap so that the notification is not missed. The block holds
    // agreedNotes by reference, so the observer is removed before that variable goes out of scope.
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        kPrivacyCloudyAgreementAlertDidAgreed, nullptr, nullptr, [&](const NSNotification&) { ++agreedNotes; });
    ASSERT_TRUE(driver_.tapText("同意"));
    NSNotificationCenter::defaultCenter()->removeObserver(token);
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->integerForKey(kPrivacyCloudyAgreementAlertAgreed), 2);
    EXPECT_EQ(pushSetups(), 1);
    EXPECT_EQ(agreedNotes, 1);
    // Agreeing must also take the extra window down and hand key status back to the app's window.
    EXPECT_FALSE(JQPrivacyCheck::instance()->privacyWindow());
    EXPECT_TRUE(appWindow()->isKeyWindow());
    EXPECT_FALSE(driver_.findByText("亲爱的澜岫用户"));
}

TEST_F(AppTest, ASecondLaunchWithAStoredSessionGoesToTheTabBar) {
    launch();
    driver_.advance(apptest::kShortVideo + 0.1);
    QVUserManager::loginWithUserInfo(member());
    // Lets work queued by the login finish before the next launch looks for the session.
    RunLoop::main().runUntilIdle();

    auto app = launch();  // same container, same keychain
    EXPECT_TRUE(QVUserManager::isUserLoggedIn());
    driver_.advance(apptest::kShortVideo + 0.1);
    auto tabBar = std::dynamic_pointer_cast<QVTabBarController>(firstScreen());
    ASSERT_TRUE(tabBar) << (firstScreen() ? firstScreen()->className() : "none");
    EXPECT_EQ(JQRouter::instance()->rootNavigationController(), rootNavigation());
    EXPECT_TRUE(QVUserManager::isUserLoggedIn());
}

TEST_F(AppTest, AReinstallWithAStaleKeychainSessionStartsLoggedOutAndClearsIt) {
    launch();
    driver_.advance(apptest::kShortVideo + 0.1);
    QVUserManager::loginWithUserInfo(member());
    RunLoop::main().runUntilIdle();

    wipeContainer();  // the app was deleted and installed again
    launch();
    // Gone before the start-up screen ends: no module may send its token.
    EXPECT_FALSE(QVUserManager::isUserLoggedIn());
    // The session is cleared during launch, but the installed mark is set only once the start-up
    // screen ends, so at this point both answers are false.
    EXPECT_FALSE(QVInstallUtils::isInstalled());
    driver_.advance(apptest::kShortVideo + 0.1);
    auto login = firstScreen();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->className(), "QVLoginViewController");
    EXPECT_FALSE(QVUserManager::isUserLoggedIn());
    EXPECT_TRUE(QVInstallUtils::isInstalled());

    // The next process finds no member either.
    RunLoop::main().runUntilIdle();
    relaunchState();
    EXPECT_FALSE(QVUserManager::isUserLoggedIn());
    // Looks at the keychain record itself, since a logged-out answer alone would not show that the
    // record was removed.
    EXPECT_FALSE(JQKeychainManager::sharedInstance()->getObjectForKey(kUserInfoKey).has_value());
}

// Only the screen is missing, not the member: the session stays (record,
// headers, storage prefix), the login screen is the way on, and the fault is
// logged once and reported to the crash kit.
TEST_F(AppTest, AMemberWhoseTabBarCannotBeMadeKeepsTheSessionAndSeesLogin) {
    launch();
    QVUserManager::loginWithUserInfo(member());
    // The video has not been played here, so the app is not yet marked. Without this mark the next
    // launch would take the member for a leftover of a reinstall and clear the session.
    QVInstallUtils::setInstalledWithClearInfo(false);
    RunLoop::main().runUntilIdle();

    // Written before launch() so that the storage and networking modules run and fill the prefix
    // and headers checked below.
    writeBundle("- Storage:\n- Networking:\n");
    launch();
    ASSERT_EQ(QVStorageConfig::sharedInstance()->prefixKey(), "8812");
    // Takes effect after the launch but before the video ends, which is when the tab bar is
    // needed.
    TabBarLeftOut leftOut;
    auto recorder = std::make_shared<kvtest::RecordingLogger>();
    // Added this late so that errors logged during the launch do not count. The flush comes before
    // the removal so that queued messages still reach the recorder.
    KVLog::add(recorder);
    driver_.advance(apptest::kShortVideo + 0.1);
    KVLog::flushAll();
    KVLog::remove(recorder);

    auto login = firstScreen();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->className(), "QVLoginViewController");
    EXPECT_TRUE(QVUserManager::isUserLoggedIn());
    EXPECT_EQ(QVStorageConfig::sharedInstance()->prefixKey(), "8812");
    const auto headers = QVNetConfig::sharedInstance()->baseHeaders();
    EXPECT_EQ(headers.count("QV-Token") ? headers.at("QV-Token") : "<none>", "tok-8812");
    EXPECT_TRUE(JQKeychainManager::sharedInstance()->getObjectForKey(kUserInfoKey).has_value());

    std::vector<KVLogMessage> errors;
    for (const auto& record : recorder->records()) {
        if (record.flag == KVLogFlagError) errors.push_back(record);
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find("QVTabBarController"), std::string::npos) << errors[0].message;
    const auto reports = Bugly::recordedReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].domain.find("QVTabBarController"), std::string::npos) << reports[0].domain;

    // The next process still finds the member.
    relaunchState();
    EXPECT_TRUE(QVUserManager::isUserLoggedIn());
}

TEST_F(AppTest, ALogoutSwitchesTheWindowToANewLoginScreen) {
    launch();
    QVUserManager::loginWithUserInfo(member());
    QVInstallUtils::setInstalledWithClearInfo(false);
    driver_.advance(apptest::kShortVideo + 0.1);
    ASSERT_TRUE(std::dynamic_pointer_cast<QVTabBarController>(firstScreen()));

    QVNavigationSwitch::switchNavigationControllerToLogin();
    driver_.settle();
    auto login = firstScreen();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->className(), "QVLoginViewController");
    EXPECT_EQ(JQRouter::instance()->rootNavigationController(), rootNavigation());
    // The agreement was not accepted in this test, so the new login screen may have raised the
    // privacy window, which can hold key status instead of the app's window.
    EXPECT_TRUE(appWindow()->isKeyWindow() || JQPrivacyCheck::instance()->privacyWindow());
}

}  // namespace
