// The install flag and a session left over from an earlier install, the
// switch to the login root, and the remembered answers in the user defaults.
#include <thread>

#include "QVUtils/NSUserDefaults+QVFlags.h"
#include "QVUtils/QVInstallUtils.h"
#include "QVNetworking/QVNetworkingConfig.h"
#include "UserTestSupport.h"

namespace {

using nlohmann::json;
using usertest::AccountTest;

using InstallTest = AccountTest;

TEST_F(InstallTest, AFreshInstallIsMarkedWithoutClearingAnything) {
    EXPECT_FALSE(QVInstallUtils::isInstalled());
    QVInstallUtils::setInstalledWithClearInfo(false);
    EXPECT_TRUE(QVInstallUtils::isInstalled());
    // The flag is in the defaults file: it survives a restart.
    relaunch();
    EXPECT_TRUE(QVInstallUtils::isInstalled());

    // Marking after a login clears nothing.
    QVUserManager::loginWithUserInfo(member());
    QVInstallUtils::setInstalledWithClearInfo(false);
    EXPECT_TRUE(QVUserManager::isUserLoggedIn());
    EXPECT_TRUE(storedRecord());
}

TEST_F(InstallTest, ASessionLeftByAnEarlierInstallIsClearedWithItsContext) {
    QVUserManager::loginWithUserInfo(member("8812", "tok-8812", 5));
    QVInstallUtils::setInstalledWithClearInfo(false);

    // Uninstall and reinstall: the container is new, the keychain item stays.
    env().wipeContainer();
    relaunch();
    EXPECT_FALSE(QVInstallUtils::isInstalled());
    ASSERT_TRUE(QVUserManager::isUserLoggedIn());

    // Launch fills the session context from the stored member...
    QVNetworkingConfig::apply();
    QVStorageConfig::sharedInstance()->setPrefixKey(QVUserManager::currentUser()->userId());
    EXPECT_EQ(header(headersOfNextRequest(), "QV-Token"), "tok-8812");

    // ...then the root choice finds a member without the flag and clears it.
    auto will = observe(kUserWillLogoutNotication);
    auto did = observe(kUserDidLogoutNotication);
    if (QVUserManager::isUserLoggedIn() && !QVInstallUtils::isInstalled())
        QVInstallUtils::setInstalledWithClearInfo(true);
    RunLoop::main().runUntilIdle(5);

    EXPECT_EQ(will->count + did->count, 0);  // a quiet clear
    EXPECT_TRUE(QVInstallUtils::isInstalled());
    EXPECT_FALSE(QVUserManager::isUserLoggedIn());
    EXPECT_EQ(QVUserManager::currentUser()->userDictionary(), json::object());
    EXPECT_FALSE(QVStorageConfig::sharedInstance()->prefixKey());
    EXPECT_EQ(QVNetConfig::sharedInstance()->baseHeaders()[kQVHeaderToken], "");
    auto headers = headersOfNextRequest();
    EXPECT_EQ(header(headers, "QV-Token"), "");
    EXPECT_EQ(header(headers, "QV-User-Tag"), "0");

    // The next start begins logged out.
    relaunch();
    EXPECT_FALSE(QVUserManager::isUserLoggedIn());
    EXPECT_FALSE(storedRecord());
}

// ------------------------------------------------------------ login root switch

TEST_F(InstallTest, TheLoginSwitchAlwaysRunsOnTheMainThread) {
    int switches = 0;
    bool allOnMain = true;
    QVNavigationSwitch::setLoginSwitchHandler([&] {
        ++switches;
        allOnMain = allOnMain && KVIsMainThread();
    });

    // On the main thread: at once.
    QVNavigationSwitch::switchNavigationControllerToLogin();
    EXPECT_EQ(switches, 1);

    // From another thread: queued to the main thread.
    std::thread([] { QVNavigationSwitch::switchNavigationControllerToLogin(); }).join();
    EXPECT_EQ(switches, 1);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return switches == 2; }, 10));

    // As the app shell wires it: each logout switches once, a logout while
    // logged out does not.
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        kUserDidLogoutNotication, nullptr, nullptr,
        [](const NSNotification&) { QVNavigationSwitch::switchNavigationControllerToLogin(); });
    observers_.push_back(token);
    QVUserManager::loginWithUserInfo(member());
    // (The logout waits for the main thread, which must keep running.)
    std::thread worker([] { QVUserManager::logout(); });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return switches == 3; }, 10));
    worker.join();
    QVUserManager::logout();
    RunLoop::main().runUntilIdle(5);
    EXPECT_EQ(switches, 3);
    EXPECT_TRUE(allOnMain);

    // Without a handler the switch does nothing.
    QVNavigationSwitch::setLoginSwitchHandler(nullptr);
    QVNavigationSwitch::switchNavigationControllerToLogin();
}

// ------------------------------------------------------------ remembered answers

TEST_F(InstallTest, RememberedAnswersLiveInTheStandardDefaults) {
    auto other = std::make_shared<NSUserDefaults>((env().root() / "other-defaults.json").string());
    EXPECT_FALSE(isConfirmedThirdPartyReservationMallAlert(other));
    EXPECT_FALSE(lastPushRemindAlertedDate(other));

    setConfirmedThirdPartyReservationMallAlert(other, true);
    setLastPushRemindAlertedDate(other, 1'700'000'123.5);
    // Whichever defaults object is used, the standard ones hold the answers.
    EXPECT_TRUE(other->objectForKey(kConfirmedThirdPartyReservationMallAlertKey).is_null());
    relaunch();
    auto standard = NSUserDefaults::standardUserDefaults();
    EXPECT_TRUE(isConfirmedThirdPartyReservationMallAlert(standard));
    EXPECT_EQ(lastPushRemindAlertedDate(standard), 1'700'000'123.5);

    setLastPushRemindAlertedDate(standard, std::nullopt);
    setConfirmedThirdPartyReservationMallAlert(standard, false);
    relaunch();
    EXPECT_FALSE(lastPushRemindAlertedDate(standard));
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey(kLastPushRemindAlertedDateKey).is_null());
    EXPECT_FALSE(isConfirmedThirdPartyReservationMallAlert(standard));
}

}  // namespace
