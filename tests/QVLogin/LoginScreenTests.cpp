// The login screen against the local server over real HTTP: input checks,
// the signed code request, login with and without the captcha, failures,
// and what a successful login leaves behind.
#include "QVServices/QVAPNsManager.h"
#include "UIKit/UNUserNotificationCenter.h"
#include "support/LoginTestSupport.h"

using namespace logintest;

namespace {

// An application for the tests that need one (background time).
class LoginBackgroundAppDelegate : public NSObject {
    OBJC_CLASS(LoginBackgroundAppDelegate, NSObject)
};

}  // namespace

OBJC_REGISTER(LoginBackgroundAppDelegate);

namespace {

// Taps the alert's button away; answers whether the alert showed that text.
bool dismissAlert(KVTestDriver& driver, const std::string& text) {
    // The result is taken before the button is tapped, since the tap removes the text being looked
    // for. A missing text records a failure with the view tree but does not stop the helper, so an
    // alert with other words is still closed and cannot cover the next step.
    driver.settle();
    const bool shown = driver.findByText(text) != nullptr;
    if (!shown) ADD_FAILURE() << driver.dumpViewTree();
    if (auto button = driver.findByText("确定")) driver.tap(button);
    driver.settle();
    return shown;
}

}  // namespace

TEST_F(LoginTest, PhoneTextsOfTheWrongLengthAreRefusedBeforeAnyRequest) {
    // Code and agreement are filled in first, so the phone number is the only thing wrong when the
    // login button is tapped.
    typeCode("123456");
    tickAgreement();
    // The lengths are 10, 12, 14 and 0 characters, on both sides of the accepted 11.
    for (const std::string phone : {"1381234567", "138123456789", "+8613812345678", ""}) {
        SCOPED_TRACE(phone);
        // The empty case sets the field directly, which also removes the number left there by the
        // round before.
        if (!phone.empty())
            typePhone(phone);
        else
            screen->phoneField()->setText("");
        tapSendCode();
        EXPECT_TRUE(dismissAlert(driver, "手机号码无效，请重新输入"));
        tapLogin();
        EXPECT_TRUE(dismissAlert(driver, "手机号码无效，请重新输入"));
    }
    // Checked after the loop, so these cover both taps of all four rounds.
    EXPECT_TRUE(codeRequests().empty());
    EXPECT_TRUE(loginRequests().empty());
    EXPECT_FALSE(screen->countDownButton()->isCounting());
}

TEST_F(LoginTest, ElevenCharactersAreSentAsTypedAndTheServersMessageIsShown) {
    // The text is 11 characters long but holds only 9 digits and two spaces. The screen's check
    // counts characters, so it passes locally, and the refusal has to come from the server.
    typePhone("138 1234 56");
    tapSendCode();
    ASSERT_EQ(codeRequests().size(), 1u);
    EXPECT_EQ(codeRequests()[0].json().value("mobile", ""), "138 1234 56");
    // kQVNetShowMessageCode: the server's own message, no countdown.
    EXPECT_TRUE(showsText("手机号码格式有误"));
    EXPECT_FALSE(screen->countDownButton()->isCounting());
    // Unlike the local length check, a refusal by the server is reported, with the same code that
    // selects the message.
    ASSERT_EQ(Bugly::recordedReports().size(), 1u);
    EXPECT_EQ(Bugly::recordedReports()[0].code, kQVNetShowMessageCode);
}

TEST_F(LoginTest, CodeRequestIsSignedAndStartsTheCountdown) {
    typePhone(kMobile);
    tapSendCode();

    ASSERT_EQ(codeRequests().size(), 1u);
    const nlohmann::json body = codeRequests()[0].json();
    // The device clock in milliseconds (the manual clock started at 1 700 000 000 s).
    const std::string timestamp = NSStringFormat("%.0f", KVClock::wallNow() * 1000);
    // 1 700 000 000 s is 1700000000000 ms, so the first six digits stay 170000 for the first 10
    // 000 seconds of the manual clock. This shows that the expected value is in milliseconds and
    // comes from the manual clock.
    EXPECT_EQ(timestamp.substr(0, 6), "170000");
    // The expected text is worked out after the tap, so equality needs the manual clock to stand
    // still between building the request and reading it here.
    EXPECT_EQ(body.value("timestamp", ""), timestamp);
    EXPECT_EQ(body.value("mobile", ""), kMobile);
    // The digest covers the constant, the mobile number and the timestamp, joined in that order
    // without separators. The timestamp must be the very text sent in the body, or the two sides
    // hash different input.
    EXPECT_EQ(body.value("md5", ""),
              md5Hex(std::string(QVLoginSettings::kDefaultCodeSignConstant) + kMobile + timestamp));
    EXPECT_EQ(codeFromServerLog(kMobile).size(), 6u);
    EXPECT_EQ(KVBrandAccount::lastCode(server(), kMobile), codeFromServerLog(kMobile));

    EXPECT_TRUE(showsText("验证码获取成功"));
    auto button = screen->countDownButton();
    EXPECT_TRUE(button->isCounting());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "60s");
    driver.advance(1);
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "59s");
    // A tap while counting sends nothing.
    driver.tap(button);
    settleNetwork();
    EXPECT_EQ(codeRequests().size(), 1u);
    // One second has already gone, so this makes 61: sixty ticks take the title from 60s to 0s,
    // and one more restores it and enables the button.
    driver.advance(60);
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "获取验证码");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(Bugly::recordedReports().empty());
}

TEST_F(LoginTest, ServerRefusesATamperedSignature) {
    // The same request body with another signature constant.
    QVLoginSettings::setCodeSignConstant(std::string("00000000000000000000000000000000"));
    typePhone(kMobile);
    tapSendCode();
    // The constant is set through a static call and outlives this test's screen, so it is put back
    // before the checks; later tests would otherwise sign with the wrong one.
    QVLoginSettings::setCodeSignConstant(std::nullopt);
    EXPECT_TRUE(showsText("请求签名无效"));
    // The refusal comes before a code is issued, so the server's log has none for this number.
    EXPECT_TRUE(codeFromServerLog(kMobile).empty());
    EXPECT_FALSE(screen->countDownButton()->isCounting());
}

TEST_F(LoginTest, SuccessfulLoginStoresAnnouncesSetsTheTokenAndSwitchesToTheTabBar) {
    const int logins = observeCount(kUserLoginNotification);
    sendCodeAndFillLogin();
    const std::string code = screen->codeField()->text();
    tapLogin();

    ASSERT_EQ(loginRequests().size(), 1u);
    const KVServerRequest request = loginRequests()[0];
    const nlohmann::json body = request.json();
    // Comparing the whole object also catches extra or missing fields. Without a captcha, ydToken
    // and ydLogId are still sent, as empty strings.
    EXPECT_EQ(body, (nlohmann::json{{"mobile", kMobile}, {"vCode", code}, {"ydToken", ""}, {"ydLogId", ""}}));
    EXPECT_TRUE(request.hasHeader("QV-Info")) << "the login carries the request-security header";
    EXPECT_EQ(request.header("QV-Info").size(), 32u);

    const nlohmann::json member = KVBrandAccount::member(server(), kMobile);
    auto user = QVUserManager::currentUser();
    EXPECT_TRUE(QVUserManager::isUserLoggedIn());
    EXPECT_EQ(user->token(), member.value("token", ""));
    EXPECT_EQ(user->userId(), member.value("userId", ""));
    EXPECT_EQ(user->mobile(), kMobile);
    EXPECT_EQ(user->cookie(), member.value("cookie", ""));
    EXPECT_EQ(counter(logins), 1);

    // Persisted: a relaunch reads the same member back from the keychain.
    settleNetwork();
    // Both shared instances are dropped, so the next currentUser() has to rebuild the member from
    // what was stored instead of answering from memory. The settling before it lets work still
    // under way finish first.
    JQKeychainManager::resetSharedInstanceForTesting();
    QVUserManager::resetSharedInstanceForTesting();
    EXPECT_EQ(QVUserManager::currentUser()->token(), member.value("token", ""));

    // Later requests carry the token: the server knows the member by it.
    auto info = std::make_shared<QVUserInfoRequest>();
    bool answered = false;
    // 0 stands for no failure. The failure block stores the error's code, or -1 when it gets no
    // error object, so that case cannot pass for a success.
    long failure = 0;
    info->startWithSuccess([&](const auto&, const auto&, const auto&) { answered = true; },
                           [&](const auto&, const NSErrorPtr& e) {
                               answered = true;
                               failure = e ? e->code : -1;
                           });
    settleNetwork();
    EXPECT_TRUE(answered);
    EXPECT_EQ(failure, 0);
    auto infos = server().requests(KVServerHost::API, "/xhr/front/user/info");
    // Exactly one request is expected, so the header checked next belongs to the call made above.
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].header("QV-Token"), member.value("token", ""));

    // The window flips to the tab bar inside the app's navigation controller.
    driver.settle();
    // The cast gives null for any other kind of root controller, so the assertion after it covers
    // both a missing root and the login screen still being in place.
    auto navigation = std::dynamic_pointer_cast<JQHomePageNavigationController>(window->rootViewController());
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<QVTabBarController>(navigation->viewControllers()[0]));
    EXPECT_EQ(JQRouter::instance()->rootNavigationController(), navigation);
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_TRUE(Bugly::recordedReports().empty());
}

TEST_F(LoginTest, InputChecksOfTheLoginStopBeforeTheRequest) {
    typePhone(kMobile);
    tapSendCode();
    // No code typed.
    tickAgreement();
    // The agreement is ticked by now and the phone number is valid, which leaves the missing code
    // as the only reason to refuse.
    tapLogin();
    EXPECT_TRUE(dismissAlert(driver, "验证码不正确，请重新输入"));
    // Code typed, agreement not ticked (two taps leave it unticked).
    typeCode(codeFromServerLog(kMobile));
    ASSERT_TRUE(driver.tap(screen->policyView()->checkButton()));
    EXPECT_FALSE(screen->policyView()->isAgreed());
    tapLogin();
    EXPECT_TRUE(showsText("请先勾选同意《i澜岫平台服务协议》和《i澜岫隐私政策》"));
    // Covers both refused taps, the one without a code and the one without the agreement.
    EXPECT_TRUE(loginRequests().empty());
    EXPECT_FALSE(QVUserManager::isUserLoggedIn());
}

TEST_F(LoginTest, CaptchaDemandIsAnsweredAndTheRetryCarriesItsResult) {
    KVBrandAccount::setCaptchaRequired(server(), true);
    const int logins = observeCount(kUserLoginNotification);
    sendCodeAndFillLogin();
    const std::string code = screen->codeField()->text();
    tapLogin();

    // kQVNetCaptchaRequiredCode: no toast, the captcha is up, the log id kept.
    ASSERT_EQ(loginRequests().size(), 1u);
    // The server's own list of issued ids is the reference. The same id must turn up in the
    // screen's pending request here and in the retry further down.
    const auto logIds = KVBrandAccount::captchaLogIds(server());
    ASSERT_EQ(logIds.size(), 1u);
    EXPECT_EQ(screen->loginReq()->ydLogId, logIds[0]);
    EXPECT_TRUE(QVVerifyCodeMnager::manager()->kitManager()->isShowing());
    EXPECT_FALSE(QVUserManager::isUserLoggedIn());

    // The member solves it; the screen logs in again by itself.
    driver.advance(1.1);
    settleNetwork();
    // There was only one tapLogin(), so the second request can only come from the captcha's
    // success.
    ASSERT_EQ(loginRequests().size(), 2u);
    const nlohmann::json retry = loginRequests()[1].json();
    EXPECT_EQ(retry.value("mobile", ""), kMobile);
    EXPECT_EQ(retry.value("vCode", ""), code);
    // The retry must carry the log id of the refused attempt together with the proof; the phone
    // number and code are the ones already typed.
    EXPECT_EQ(retry.value("ydLogId", ""), logIds[0]);
    // The proof is verified against the captcha id and the kit's secret, so a token that is merely
    // not empty would not do.
    EXPECT_TRUE(KVBrandAccount::verifyCaptchaProof(retry.value("ydToken", ""), kCaptchaId,
                                                   OVKSVerifyProof::secret()));
    EXPECT_FALSE(QVVerifyCodeMnager::manager()->kitManager()->isShowing());
    EXPECT_TRUE(QVUserManager::isUserLoggedIn());
    // The refused first attempt must not announce a login, so the count is one although two
    // requests were sent.
    EXPECT_EQ(counter(logins), 1);
    // The captcha demand went to the crash kit like every failure.
    ASSERT_EQ(Bugly::recordedReports().size(), 1u);
    EXPECT_EQ(Bugly::recordedReports()[0].code, kQVNetCaptchaRequiredCode);
}

TEST_F(LoginTest, ANewCodeForgetsTheCaptchaOfTheLastAttempt) {
    KVBrandAccount::setCaptchaRequired(server(), true);
    // Ignoring the captcha leaves it up and unanswered, so the test can close it by hand and no
    // retry starts.
    OVKSVerifyKitSimulator::setDefaultCaptchaAnswer(OVKSCaptchaAnswer::Kind::Ignore);
    sendCodeAndFillLogin();
    tapLogin();
    ASSERT_EQ(loginRequests().size(), 1u);
    ASSERT_TRUE(driver.tapAccessibilityLabel("关闭验证"));
    // Closing the captcha alone does not clear the log id. It is still there before the new code
    // is requested, which gives the checks on the second login something to prove.
    EXPECT_FALSE(screen->loginReq()->ydLogId->empty());

    // 60 seconds only bring the title to 0s; the 61st enables the button again. Before that the
    // tap below would send no request.
    driver.advance(61);  // the countdown runs out
    tapSendCode();
    ASSERT_EQ(codeRequests().size(), 2u);
    typeCode(codeFromServerLog(kMobile));
    tapLogin();
    ASSERT_EQ(loginRequests().size(), 2u);
    const nlohmann::json second = loginRequests()[1].json();
    // The fallback "?" tells a missing field from an empty one: both fields must be present and
    // empty.
    EXPECT_EQ(second.value("ydLogId", "?"), "");
    EXPECT_EQ(second.value("ydToken", "?"), "");
    EXPECT_EQ(KVBrandAccount::captchaLogIds(server()).size(), 2u) << "the server asks again";
}

TEST_F(LoginTest, FailedCaptchaIsOnlyReported) {
    KVBrandAccount::setCaptchaRequired(server(), true);
    // The queued answer is used for one captcha and the default for those after it. The first
    // attempt therefore fails, and a captcha that is still up afterwards stays unanswered instead
    // of passing.
    OVKSVerifyKitSimulator::queueCaptchaAnswer({OVKSCaptchaAnswer::Kind::Fail, "验证失败"});
    OVKSVerifyKitSimulator::setDefaultCaptchaAnswer(OVKSCaptchaAnswer::Kind::Ignore);
    sendCodeAndFillLogin();
    tapLogin();
    // The login that asked for the captcha has already made a report of its own. Clearing it here
    // leaves the failed captcha as the only one counted below.
    Bugly::resetForTesting();
    driver.advance(1.1);
    settleNetwork();
    EXPECT_EQ(loginRequests().size(), 1u) << "no retry without a passed captcha";
    EXPECT_TRUE(QVVerifyCodeMnager::manager()->kitManager()->isShowing());
    ASSERT_EQ(Bugly::recordedReports().size(), 1u);
    // The domain is "login_" followed by the message of the failed captcha, while the code is the
    // one also used for the captcha demand. Only the domain tells the two reports apart.
    EXPECT_EQ(Bugly::recordedReports()[0].domain, "login_验证失败");
    EXPECT_EQ(Bugly::recordedReports()[0].code, kQVNetCaptchaRequiredCode);
}

TEST_F(LoginTest, LoginFailuresShowTheirTextsAndAreReported) {
    struct Case {
        const char* name;
        std::optional<KVServerFault> fault;  // none: a wrong code
        std::string toast;
        long code;
    };
    KVServerFault tooMany;
    // This fault changes the HTTP status, while the next one sets a code and message inside the
    // answer's envelope. Both end in the same general text, so the server's own "系统繁忙" must not
    // reach the member.
    tooMany.httpStatus = kQVHTTPTooManyRequestsStatus;
    KVServerFault serverError;
    serverError.envelopeCode = 5001;
    serverError.envelopeMessage = "系统繁忙";
    const std::vector<Case> cases = {
        {"wrong code", std::nullopt, "验证码不正确，请重新输入", kQVNetShowMessageCode},
        {"rate limited", tooMany, "请您稍后再试~", kQVHTTPTooManyRequestsStatus},
        {"other server code", serverError, "请您稍后再试~", 5001},
    };
    typePhone(kMobile);
    // A single code request serves all rows; the fault rows read that code back from the server's
    // log.
    tapSendCode();
    tickAgreement();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row expects exactly one report, so those of the row before have to go first.
        Bugly::resetForTesting();
        if (c.fault) server().setFault(KVServerHost::API, "POST", kQVLoginPath, *c.fault);
        // The fault rows type the valid code, which leaves the injected fault as the only reason
        // for the login to fail.
        typeCode(c.fault ? codeFromServerLog(kMobile) : "000000");
        tapLogin();
        // tapLogin() has seen the exchange through by now. The fault is removed so that it cannot
        // decide the next row.
        server().clearFaults();
        EXPECT_TRUE(showsText(c.toast));
        EXPECT_FALSE(QVUserManager::isUserLoggedIn());
        ASSERT_EQ(Bugly::recordedReports().size(), 1u);
        EXPECT_EQ(Bugly::recordedReports()[0].code, c.code);
        driver.advance(2.5);  // the toast goes
    }
}

TEST_F(LoginTest, ACodeRequestTheServerRefusesWhileOnlineStillCountsDownSilently) {
    KVServerFault serverError;
    serverError.envelopeCode = 5001;
    // The fault is tied to the code path alone. Its code 5001 differs from kQVNetShowMessageCode,
    // whose refusals show a message and start no countdown.
    server().setFault(KVServerHost::API, "POST", kQVCodeSendPath, serverError);
    typePhone(kMobile);
    tapSendCode();
    EXPECT_FALSE(showsText("请您稍后再试~"));
    EXPECT_FALSE(showsText("验证码获取成功"));
    // The button counts although no success text is shown, so the member has to wait before asking
    // again. The report is the only sign of the failure.
    EXPECT_TRUE(screen->countDownButton()->isCounting());
    ASSERT_EQ(Bugly::recordedReports().size(), 1u);
    EXPECT_EQ(Bugly::recordedReports()[0].code, 5001);
}

TEST_F(LoginTest, ALateSuccessStillLogsInButTouchesNoScreen) {
    sendCodeAndFillLogin();
    KVServerFault slow;
    slow.delayMs = 300;
    // Set after the code request, and only for the login path, so the 300 ms delay holds back just
    // the answer under test.
    server().setFault(KVServerHost::API, "POST", kQVLoginPath, slow);
    driver.advance(2.5);
    // The button is tapped directly because tapLogin() also waits for the answer, and the request
    // has to stay open while the screen is taken away.
    ASSERT_TRUE(driver.tap(screen->loginButton()));
    // The screen goes away while the answer is on its way.
    std::weak_ptr<QVLoginViewController> weak = screen;
    auto other = std::make_shared<UIViewController>();
    window->setRootViewController(other);
    JQRouter::instance()->setRootNavigationController(nullptr);
    screen.reset();
    settleNetwork();
    EXPECT_TRUE(QVUserManager::isUserLoggedIn());
    driver.settle();
    EXPECT_EQ(window->rootViewController(), other) << "no root switch from a screen that is gone";
    EXPECT_TRUE(weak.expired());
}

class FirstLaunchLoginTest : public LoginTest {
protected:
    void SetUp() override {
        // The flag has to change before the base SetUp, which prepares the screen; set afterwards
        // it would come too late for the first launch.
        privacyAgreed_ = false;
        LoginTest::SetUp();
    }
};

TEST_F(FirstLaunchLoginTest, ThePrivacyAgreementComesUpOverTheScreenOnFirstLaunch) {
    auto privacy = JQPrivacyCheck::instance()->privacyWindow();
    ASSERT_TRUE(privacy);
    EXPECT_FALSE(privacy->isHidden());
    EXPECT_TRUE(JQPrivacyCheck::instance()->agreedBlock()) << "push set-up waits for the agreement";
}

TEST_F(FirstLaunchLoginTest, AgreeingToThePrivacyAgreementStartsPushAtOnce) {
    auto center = UNUserNotificationCenter::currentNotificationCenter();
    // A delegate left from earlier set-up would satisfy the last check without the agreement doing
    // anything, so it is cleared first. The centre holds it weakly, hence the lock() below.
    center->delegate.reset();
    driver.settle();
    ASSERT_TRUE(driver.tapText("同意"));
    driver.settle();
    EXPECT_EQ(center->delegate.lock(), QVAPNsManager::instance()) << "push set up right after the agreement";
}

TEST_F(LoginTest, ALoginInFlightWhenTheAppLeavesFinishesInTheTimeAskedFor) {
    // The application has to exist before the login starts, because the test later sends it to the
    // background with the request open.
    auto app = UIApplication::launch("LoginBackgroundAppDelegate");
    ASSERT_NE(app, nullptr);
    sendCodeAndFillLogin();
    driver.advance(2.5);  // a toast still fading out would take the tap
    // Tapped directly, as tapLogin() would wait for the answer and leave nothing in flight.
    ASSERT_TRUE(driver.tap(screen->loginButton()));

    // The member leaves while the login is on its way.
    app->enterBackground();
    // One task is open because the login has not been answered yet; it is what lets the request
    // finish after the app has left.
    EXPECT_EQ(app->kvOpenBackgroundTaskCount(), 1u);
    settleNetwork();
    EXPECT_TRUE(QVUserManager::isUserLoggedIn());
    ASSERT_EQ(loginRequests().size(), 1u);

    // When the granted time runs out the task is ended.
    driver.advance(UIApplication::kvBackgroundTimeGranted);
    EXPECT_EQ(app->kvOpenBackgroundTaskCount(), 0u);
    // The local reference goes before the reset, so the application does not live on into later
    // tests.
    app.reset();
    UIApplication::resetForTesting();
}
