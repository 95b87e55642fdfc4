// Push notifications end to end: permission and registration through the
// device's push stand-in, the token binding against the local server, and
// taps turned into routes.
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSNotificationCenter.h"
#include "QVServices/JQLifecyclePushNotification.h"
#include "QVServices/QVAPNsManager.h"
#include "QVStorage/QVStorage.h"
#include "ServicesTestSupport.h"
#include "support/RecordingLogger.h"

namespace {

using namespace servicestest;

// The application delegate of these tests: hands the push token events to
// the module under test, as the lifecycle manager does in the app.
class PushHarness : public UIResponder {
    OBJC_CLASS(PushHarness, UIResponder)
public:
    // Returned by reference, so SetUp can put in a new module and TearDown can drop it. The
    // registered handler looks it up at the time of the event; with no module set, the event is
    // ignored.
    static std::shared_ptr<JQLifecyclePushNotification>& module() {
        static std::shared_ptr<JQLifecyclePushNotification> m;
        return m;
    }
};
// The registration ties the class to its name, by which SetUp launches it, and attaches the
// handler for the device token.
OBJC_REGISTER(PushHarness, [](objc::Class* c) {
    c->addInstanceMethod(UIAppEvent::didRegisterForRemoteNotifications,
                         objc::IMP::of<UIAppEvent::DeviceToken>([](NSObject*, UIApplication* app, const std::vector<uint8_t>& t) {
                             if (auto m = PushHarness::module()) m->applicationDidRegisterForRemoteNotificationsWithDeviceToken(app, t);
                         }));
});

// Stands in for the tab bar: the manager knows it by class name only.
class QVTabBarController : public UIViewController {
    OBJC_CLASS(QVTabBarController, UIViewController)
};
OBJC_REGISTER(QVTabBarController);

// Runs from 0xA0 for i = 0 to 0xBF for i = 31, so each byte is different and a skipped or swapped
// one would show.
const std::vector<uint8_t> kToken = [] {
    std::vector<uint8_t> token(32);
    for (size_t i = 0; i < token.size(); ++i) token[i] = static_cast<uint8_t>(0xA0 + i);
    return token;
}();
// Written out, not computed from kToken, so the conversion is checked against an independent
// value: 32 bytes give 64 digits.
const std::string kTokenHex = "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf";

// Sets up a launched application, a push module and a server whose pushes reach the simulated
// device. SetUp stops short of the module's launch: a test first chooses the permission answer or
// the token, then calls launchModule(). Results are read in three places: the binding calls the
// server received, the binding kept in storage, and the routes the router recorded.
class PushTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        KVPushSimulator::reset();
        // The manager is shared by the tests of this program, so it is put into its logged-out
        // state before each one.
        QVAPNsManager::instance()->didLogout();
        app = UIApplication::launch("PushHarness");
        ASSERT_TRUE(app);
        // This token is the device's answer to a registration, so it has to be in place before the
        // module launches.
        app->setRemoteNotificationAnswer(kToken);
        PushHarness::module() = std::make_shared<JQLifecyclePushNotification>();
        PushHarness::module()->initWithConfig(nlohmann::json::object());
        // The server's pushes reach this device.
        KVBrandServices::setPushSink(server(), [](const nlohmann::json& userInfo, bool tapped) {
            if (tapped) KVPushSimulator::tapNotification(userInfo);
            else KVPushSimulator::deliverRemoteNotification(userInfo);
        });
    }
    void TearDown() override {
        // The sink is taken off the server first, so no push arrives while the rest is torn down.
        KVBrandServices::setPushSink(server(), nullptr);
        PushHarness::module().reset();
        if (QVUserManager::isUserLoggedIn()) QVUserManager::logout();
        // Lets the work that follows a logout finish while the application object still exists.
        driver.runUntilIdle();
        UIApplication::resetForTesting();
        ServicesTest::TearDown();
    }

    void launchModule(bool privacyAgreed = true) {
        // With false the flag is simply not written; no refusal is stored.
        if (privacyAgreed) NSUserDefaults::standardUserDefaults()->setInteger(1, "kPrivacyCloudyAgreementAlertAgreed");
        PushHarness::module()->applicationDidFinishLaunchingWithOptions(app.get(), {});
        driver.runUntilIdle();
    }

    // Makes a QVTabBarController the root of the router's navigation. Tests that expect a tap to
    // open at once call it first; the others leave it out so that the address is held.
    void showTabBar() {
        auto navigation = std::make_shared<UINavigationController>(std::make_shared<QVTabBarController>());
        JQRouter::instance()->setRootNavigationController(navigation);
    }

    // Shortens each binding call to its function and user, such as "adduser 1001", in the order
    // received, so that a whole sequence can be compared at once.
    static std::vector<std::string> calls() {
        std::vector<std::string> out;
        for (const auto& call : KVBrandServices::bindings(server()))
            out.push_back(call.value("func", "") + " " + call.value("uid", ""));
        return out;
    }
    static nlohmann::json storedBinding() {
        // A null value stands for nothing stored, which lets tests tell an emptied store from an
        // anonymous binding.
        return QVStorage::objectForKey(kQVLastBindedDeviceTokenKey).value_or(nlohmann::json());
    }
    // Wraps the app's own part under "p", beside the "aps" part that the system reads.
    static nlohmann::json push(const nlohmann::json& p) { return {{"aps", {{"alert", "hello"}}}, {"p", p}}; }

    std::shared_ptr<UIApplication> app;
};

TEST_F(PushTest, LaunchAsksPermissionRegistersAndBindsTheTokenAnonymously) {
    launchModule();
    EXPECT_EQ(KVPushSimulator::authorizationRequests(), 1u);
    EXPECT_EQ(KVPushSimulator::authorizationStatus(), UNAuthorizationStatus::Authorized);
    EXPECT_EQ(PushHarness::module()->deviceToken(), kToken);
    const auto bound = KVBrandServices::bindings(server());
    // Fatal, because the fields of the first call are read next.
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0]["func"], "adduser");
    EXPECT_EQ(bound[0]["uid"], "vdq-anonymous");
    EXPECT_EQ(bound[0]["token"], kTokenHex);
    EXPECT_EQ(bound[0]["appid"], "1111");
    EXPECT_EQ(bound[0]["deviceType"], "iOS");
    EXPECT_FALSE(bound[0]["deviceID"].get<std::string>().empty());
    // The store maps the user to the token last bound. The next registration is compared with it,
    // which is why the repeat below sends nothing.
    EXPECT_EQ(storedBinding(), (nlohmann::json{{"vdq-anonymous", {{"kToken", kTokenHex}}}}));

    // The same member and token again: nothing is sent.
    app->registerForRemoteNotifications();
    driver.runUntilIdle();
    EXPECT_EQ(calls().size(), 1u);
}

TEST_F(PushTest, TheDeviceTokenStaysOutOfTheLog) {
    auto logger = std::make_shared<kvtest::RecordingLogger>();
    KVLog::add(logger);
    launchModule();
    app->registerForRemoteNotifications();  // the same token again: the "already bound" line
    driver.runUntilIdle();
    KVLog::flushAll();
    KVLog::remove(logger);
    bool registered = false;
    for (const auto& record : logger->records()) {
        registered = registered || record.message.find("register success") != std::string::npos;
        EXPECT_EQ(record.message.find(kTokenHex), std::string::npos) << record.message;
        // The first 16 digits stand for 8 bytes of the token, so a shortened form in the log would
        // be found as well.
        EXPECT_EQ(record.message.find(kTokenHex.substr(0, 16)), std::string::npos) << record.message;
    }
    // Guards against passing with an empty log, in which no token could be found either.
    EXPECT_TRUE(registered) << "the registration is still logged";
}

TEST_F(PushTest, WithoutTheAgreementNothingIsAskedOrRegistered) {
    launchModule(false);
    EXPECT_EQ(KVPushSimulator::authorizationRequests(), 0u);
    EXPECT_FALSE(app->isRegisteredForRemoteNotifications());
    // The binding depends on a device token, and without the agreement no registration takes place
    // to supply one.
    EXPECT_TRUE(calls().empty());
}

TEST_F(PushTest, MembersBindInTurnAndALogoutLeavesTheTokenAnonymous) {
    launchModule();
    logIn("1001");
    driver.runUntilIdle();
    QVUserManager::logout();
    driver.runUntilIdle();
    logIn("1002");
    driver.runUntilIdle();
    // The first login binds the member without removing the anonymous entry, and the logout sends
    // a removal without a new anonymous call. So two logins and one logout after the launch make
    // four calls, not six.
    EXPECT_EQ(calls(), (std::vector<std::string>{"adduser vdq-anonymous", "adduser 1001", "removeuser 1001",
                                                 "adduser 1002"}));
    // Only the latest member is in the store; the entries for 1001 and the anonymous user are
    // gone.
    EXPECT_EQ(storedBinding(), (nlohmann::json{{"1002", {{"kToken", kTokenHex}}}}));

    // A confirmed unbinding leaves the token stored as anonymous: the next
    // launch's registration, with nobody logged in, sends nothing.
    QVUserManager::logout();
    driver.runUntilIdle();
    EXPECT_EQ(storedBinding(), (nlohmann::json{{"vdq-anonymous", {{"kToken", kTokenHex}}}}));
    // Counted before the new registration, so the test can show that the total stays the same.
    const size_t sent = calls().size();
    app->registerForRemoteNotifications();
    driver.runUntilIdle();
    EXPECT_EQ(calls().size(), sent);
    EXPECT_EQ(calls().back(), "removeuser 1002");

    // A failed unbinding stores nothing (logout has emptied the store): the
    // next registration binds the token as anonymous again.
    logIn("1003");
    driver.runUntilIdle();
    // Set after the login has settled, so the single failure falls on the logout's removal and not
    // on the member's binding.
    KVBrandServices::failBindings(server(), 1);
    QVUserManager::logout();
    driver.runUntilIdle();
    // The server records the failed call too, so the missing store entry below comes from the
    // failure and not from a call that was left out.
    EXPECT_EQ(calls().back(), "removeuser 1003");
    EXPECT_TRUE(storedBinding().is_null());
    app->registerForRemoteNotifications();
    driver.runUntilIdle();
    EXPECT_EQ(calls().back(), "adduser vdq-anonymous");
}

TEST_F(PushTest, TheHexFormCoversEveryByteOfTheToken) {
    EXPECT_EQ(JQLifecyclePushNotification::getHexStringForData(kToken), kTokenHex);
    // Small bytes keep their leading zero: 0x00 gives "00" and 0x0f gives "0f". Without the
    // padding the result would be "0fff", which no longer shows where a byte begins.
    EXPECT_EQ(JQLifecyclePushNotification::getHexStringForData({0x00, 0x0f, 0xff}), "000fff");
    // 100 bytes give 200 digits, so the length is not tied to the usual 32 bytes.
    EXPECT_EQ(JQLifecyclePushNotification::getHexStringForData(std::vector<uint8_t>(100, 0x11)), std::string(200, '1'));
    EXPECT_EQ(JQLifecyclePushNotification::getHexStringForData({}), "");

    // A short token is bound with its own digits, an empty one not at all.
    app->setRemoteNotificationAnswer({0xde, 0xad, 0xbe, 0xef});
    launchModule();
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(KVBrandServices::bindings(server())[0]["token"], "deadbeef");
    app->setRemoteNotificationAnswer({});
    app->registerForRemoteNotifications();
    driver.runUntilIdle();
    // Still the one call from the launch: the empty token has not been sent.
    EXPECT_EQ(calls().size(), 1u);
}

TEST_F(PushTest, ANotificationInFrontIsShownWithBadgeSoundAndAlert) {
    launchModule();
    // The last argument, false, means that the notification arrives without being tapped.
    KVBrandServices::deliverPush(server(), push({{"schemeUrl", "zuderezado://orderlist"}}), false);
    driver.runUntilIdle();
    const auto shown = KVPushSimulator::presentations();
    ASSERT_EQ(shown.size(), 1u);
    // The sum of the platform's option bits: badge 1, sound 2 and alert 4.
    EXPECT_EQ(shown[0].options, 7u);
    // Showing a notification opens nothing; that takes a tap.
    EXPECT_TRUE(router->routes.empty());
}

TEST_F(PushTest, ATapOpensTheRouteItCarries) {
    launchModule();
    logIn("1001");
    // The login and the tab bar are both needed for a route to open at once, as the test after
    // this one shows.
    showTabBar();
    struct Case {
        const char* name;
        nlohmann::json payload;
        std::string host;  // "" when nothing may open
        std::string url;   // the web route's "url" parameter
    };
    // The address has its own title and url parameters and a fragment. They must stay inside the
    // one "url" value and not turn into parameters of the web route.
    const std::string hostile = "https://h5.example.com/a?x=1&title=evil&url=javascript:alert(1)#frag";
    const std::vector<Case> cases = {
        {"an app URL", push({{"schemeUrl", "zuderezado://orderdetail?orderId=7"}}), "orderdetail", ""},
        {"a web address", push({{"schemeUrl", "https://h5.example.com/qv/page"}}), "webview",
         "https://h5.example.com/qv/page"},
        {"a web address with its own query and fragment", push({{"schemeUrl", hostile}}), "webview", hostile},
        {"a web address with blanks and non-ASCII", push({{"schemeUrl", "http://h5.example.com/页 面?q=a b"}}),
         "webview", "http://h5.example.com/页 面?q=a b"},
        {"no p", nlohmann::json{{"aps", {{"alert", "x"}}}}, "", ""},
        {"p is not an object", nlohmann::json{{"p", "zuderezado://orderlist"}}, "", ""},
        {"no schemeUrl", push(nlohmann::json::object()), "", ""},
        {"schemeUrl is not a string", push({{"schemeUrl", 42}}), "", ""},
        {"an empty schemeUrl", push({{"schemeUrl", ""}}), "", ""},
        {"another app's scheme", push({{"schemeUrl", "evilapp://steal"}}), "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Routes add up in the recorder, so each case starts from an empty list.
        router->routes.clear();
        KVBrandServices::deliverPush(server(), c.payload, true);
        driver.runUntilIdle();
        // For these payloads the tap must leave no route at all, whether a field is missing, has
        // the wrong type, is empty or names a foreign scheme.
        if (c.host.empty()) {
            EXPECT_TRUE(router->routes.empty());
            continue;
        }
        ASSERT_EQ(router->routes.size(), 1u);
        EXPECT_EQ(router->routes[0].first, c.host);
        if (c.host == "webview") {
            // Compares the complete parameters, so an extra one, such as a title taken from the
            // address, would fail here.
            EXPECT_EQ(router->routes[0].second, (nlohmann::json{{"url", c.url}}));
        }
    }
}

TEST_F(PushTest, ATapBeforeTheTabBarIsHeldUntilItComesOnScreenAndDroppedAtLogout) {
    launchModule();
    logIn("1001");
    KVPushSimulator::tapNotification(push({{"schemeUrl", "zuderezado://orderlist"}}));
    driver.runUntilIdle();
    EXPECT_TRUE(router->routes.empty());
    // The tap is not lost: the manager keeps the address until it is told to process it.
    EXPECT_EQ(QVAPNsManager::instance()->schemeUrl(), "zuderezado://orderlist");
    showTabBar();
    // Showing the tab bar is followed by this notification, which makes the manager open what it
    // holds.
    NSNotificationCenter::defaultCenter()->postNotificationName(kQVShouldProcessPushNotification, nullptr);
    driver.runUntilIdle();
    ASSERT_EQ(router->routes.size(), 1u);
    EXPECT_EQ(router->routes[0].first, "orderlist");
    // Emptied once opened, so a further notification does not open the same page again.
    EXPECT_FALSE(QVAPNsManager::instance()->schemeUrl());

    // Held for one member, never opened for the next.
    JQRouter::instance()->setRootNavigationController(nullptr);
    KVPushSimulator::tapNotification(push({{"schemeUrl", "zuderezado://orderdetail"}}));
    driver.runUntilIdle();
    QVUserManager::logout();
    driver.runUntilIdle();
    logIn("1002");
    showTabBar();
    NSNotificationCenter::defaultCenter()->postNotificationName(kQVShouldProcessPushNotification, nullptr);
    driver.runUntilIdle();
    // Still the one route from the first part: the logout dropped the held address before member
    // 1002 and the tab bar came.
    EXPECT_EQ(router->routes.size(), 1u);

    // Logged out, a tap is dropped.
    QVUserManager::logout();
    driver.runUntilIdle();
    KVPushSimulator::tapNotification(push({{"schemeUrl", "zuderezado://orderlist"}}));
    driver.runUntilIdle();
    EXPECT_FALSE(QVAPNsManager::instance()->schemeUrl());
    // With a tab bar present but nobody logged in, the address is neither opened nor held.
    EXPECT_EQ(router->routes.size(), 1u);
}

TEST_F(PushTest, PermissionAnswersFollowTheUserAndAMissingCentreIsLoggedNotRaised) {
    // Has to come before the launch, because the launch is what asks the user.
    KVPushSimulator::setUserAllowsNotifications(false);
    launchModule();
    EXPECT_EQ(KVPushSimulator::authorizationStatus(), UNAuthorizationStatus::Denied);
    EXPECT_TRUE(app->isRegisteredForRemoteNotifications());  // registration runs anyway
    int answers = 0;
    // Starts as true, so the false checked below must have been written by the handler.
    bool authorized = true;
    QVAPNsManager::instance()->getNotificationIsAuthorizedWithCompletionHandler([&](bool yes) {
        authorized = yes;
        ++answers;
    });
    // The answer may arrive later, so the test waits for it and does not read the value straight
    // away.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return answers == 1; }));
    EXPECT_FALSE(authorized);

    KVPushSimulator::setCenterAvailable(false);
    EXPECT_EQ(QVAPNsManager::instance()->currentNotificationCenterWithTryCatch(), nullptr);
    QVAPNsManager::instance()->getNotificationIsAuthorizedWithCompletionHandler([&](bool) { ++answers; });
    driver.runUntilIdle();
    // Without a notification centre the handler is not called, so the count stays at the 1 from
    // the first question. Callers must not count on an answer in that case.
    EXPECT_EQ(answers, 1);
}

}  // namespace
