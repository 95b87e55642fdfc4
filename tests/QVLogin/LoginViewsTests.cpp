// The login screen's own views: the countdown button, the agreement line,
// the route, and the screen's layout on two phone sizes.
#include "support/LoginTestSupport.h"

#include "LWRouter/LWControllerRouter.h"

using namespace logintest;

OBJC_REGISTER(QVTabBarController);

namespace {

class CountDownTest : public ::testing::Test {
protected:
    void SetUp() override { KVTestDriver::prepareEnvironment(); }
    void TearDown() override {
        KVTestDriver::resetUIState();
        // Timers left by a test run out while the test clock is still in use; only then does the
        // real clock come back.
        driver.settle(70);
        KVClock::useRealClock();
    }
    KVTestDriver driver;
};

TEST_F(CountDownTest, CountsDownOncePerSecondThenRestoresTheTitle) {
    auto button = JQCountDownButton::initWithCountdownTime(3);
    button->setTitle("获取验证码", UIControlStateNormal);
    button->startCountdown();
    // The first title is read before any time passes and four more follow, one per second. 0s
    // stays up for a full second, so a countdown of 3 takes 4 seconds to give the title back.
    std::vector<std::string> titles{button->titleForState(UIControlStateNormal)};
    for (int i = 0; i < 4; ++i) {
        driver.advance(1);
        titles.push_back(button->titleForState(UIControlStateNormal));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"3s", "2s", "1s", "0s", "获取验证码"}));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->count(), 0);
    // A timer still running would overwrite the restored title during these five seconds.
    driver.advance(5);
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "获取验证码") << "the timer stopped";
}

TEST_F(CountDownTest, StaysDisabledWhileCountingAndStopsOnRequest) {
    auto button = JQCountDownButton::initWithCountdownTime(60);
    button->setTitle("获取验证码", UIControlStateNormal);
    // Before any countdown: stop enables and leaves the title alone.
    button->setEnabled(false);
    button->stopCountdown();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "获取验证码");

    button->startCountdown();
    // Enabling from outside has no effect during a countdown; otherwise other code could open the
    // button to a second request too early.
    button->setEnabled(true);
    EXPECT_FALSE(button->isEnabled());
    driver.advance(10);
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "50s");
    // Stopping early, at 50s, restores the title the button had before the countdown, just as
    // running out does.
    button->stopCountdown();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->isCounting());
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "获取验证码");
    // Had the ticks gone on, the title would now read 47s.
    driver.advance(3);
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "获取验证码");
}

TEST_F(CountDownTest, ZeroSecondsAndReleaseWhileCounting) {
    // A countdown of zero is not skipped: it shows 0s at once and needs one tick to restore the
    // title.
    auto button = JQCountDownButton::initWithCountdownTime(0);
    button->setTitle("获取验证码", UIControlStateNormal);
    button->startCountdown();
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "0s");
    driver.advance(1);
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "获取验证码");

    // A released button ends its ticks (nothing reaches freed memory).
    auto counting = JQCountDownButton::initWithCountdownTime(60);
    counting->startCountdown();
    std::weak_ptr<JQCountDownButton> weak = counting;
    counting.reset();
    // The weak pointer expires as soon as the only outside owner lets go, so the running timer
    // must not hold the button strongly. Time then moves on to let any remaining tick fire with
    // the button gone.
    EXPECT_TRUE(weak.expired());
    driver.advance(3);
}

TEST_F(CountDownTest, LooksOfTheButton) {
    auto button = JQCountDownButton::initWithCountdownTime(60);
    EXPECT_EQ(button->totalTime(), 60u);
    // One divided by the screen's scale is one physical pixel, for example a third of a point at
    // scale 3.
    EXPECT_DOUBLE_EQ(button->layer()->borderWidth(), 1.0 / UIScreen::mainScreen()->scale());
    EXPECT_DOUBLE_EQ(button->layer()->cornerRadius(), 2);
    EXPECT_TRUE(button->layer()->masksToBounds());
    EXPECT_EQ(button->titleColorForState(UIControlStateDisabled),
              *JQStyleSpec::colorWithColorCode(JQStyleConfiguration::sharedInstance()->gray4()));
}

// ------------------------------------------------------------------ agreement line

class RecordingRouterDelegate : public JQRouterActionDelegate {
public:
    // Keeps the host and query of each route in the order opened, so a test can compare them
    // without any page being shown. A null model adds nothing but still returns true.
    bool executeAction(const std::shared_ptr<JQRouteModel>& model) override {
        if (model) routes.push_back({model->host, model->query});
        return true;
    }
    std::vector<std::pair<std::string, nlohmann::json>> routes;
};

TEST_F(CountDownTest, AgreementTitlesOpenTheirPagesAndTheBoxToggles) {
    JQLifecycleManager::instance()->registerModuleClass(nullptr, "RouterScheme",
                                                        nlohmann::json{{"scheme", "zuderezado"}});
    auto delegate = std::make_shared<RecordingRouterDelegate>();
    JQRouter::instance()->registerDelegate(delegate);

    auto policy = QVLoginPolicyView::create();
    // 299 is the width the line gets on a screen 375 points wide with 38 points free on each side.
    policy->setFrame(CGRectMake(38, 300, 299, 36));
    auto window = std::make_shared<UIWindow>();
    window->setRootViewController(std::make_shared<UIViewController>());
    window->rootViewController()->view()->addSubview(policy);
    window->makeKeyAndVisible();
    // The label has to be laid out before it can say where its links are.
    driver.runUntilIdle();

    EXPECT_EQ(policy->policyLabel()->attributedText()->string(),
              "我已阅读并同意《i澜岫平台服务协议》 《i澜岫隐私政策》");
    ASSERT_EQ(policy->policyLabel()->links().size(), 2u);
    // Each link's point goes back through the label's own hit test and must give the same index.
    // It is then converted to window coordinates, so the tap travels the way a finger's would.
    for (size_t i = 0; i < 2; ++i) {
        auto point = policy->policyLabel()->pointOfLink(i);
        ASSERT_TRUE(point);
        EXPECT_EQ(policy->policyLabel()->linkIndexAtPoint(*point), i);
        driver.tap(policy->policyLabel()->convertPointToView(*point, window.get()));
    }
    ASSERT_EQ(delegate->routes.size(), 2u);
    const std::string h5 = QVNetConfig::sharedInstance()->getH5Host();
    EXPECT_EQ(delegate->routes[0].first, "webview");
    EXPECT_EQ(delegate->routes[0].second.value("url", ""), h5 + "/qv/agreement/software");
    EXPECT_EQ(delegate->routes[1].second.value("url", ""), h5 + "/qv/agreement/private");
    // The plain words in front open nothing.
    EXPECT_FALSE(policy->policyLabel()->linkIndexAtPoint(CGPointMake(2, 8)));

    EXPECT_FALSE(policy->isAgreed());
    driver.tap(policy->checkButton());
    EXPECT_TRUE(policy->isAgreed());
    EXPECT_TRUE(policy->checkButton()->isSelected());
    driver.tap(policy->checkButton());
    EXPECT_FALSE(policy->isAgreed());

    // The delegate and the registered module sit in shared instances, so they are removed here;
    // later tests would otherwise have their routes swallowed by this recorder.
    JQRouter::instance()->registerDelegate(nullptr);
    JQLifecycleManager::resetForTesting();
}

// ------------------------------------------------------------------ screen

TEST_F(CountDownTest, ScreenIsRoutedAndLaidOutForTheDevice) {
    auto config = QVLoginViewController::configureRouter();
    ASSERT_EQ(config->urls(), std::vector<std::string>{"zuderezado://login"});
    EXPECT_EQ(config->launchMode, LWControllerLaunchModePush);
    EXPECT_EQ(config->instanceMode, LWControllerInstanceModeNormal);
    EXPECT_EQ(config->singleInstanceShowMode, LWControllerInstanceShowModeNOAction);
    const auto& exported = LWExportedControllerClasses();
    // The controller must also be in the list of exported classes, as a correct configuration
    // alone does not put it there.
    EXPECT_NE(std::find(exported.begin(), exported.end(), QVLoginViewController::class_()), exported.end());

    struct Case {
        const char* device;
        CGFloat phoneTop, logoGap;
    };
    for (const Case& c : {Case{"iPhoneX", 140, 56}, Case{"iPhoneSE", 60, 56}, Case{"iPhoneXSMax", 200, 76}}) {
        SCOPED_TRACE(c.device);
        // The profile is chosen before the window and controller are created, because their size
        // and safe area come from it.
        ASSERT_TRUE(KVDeviceProfile::setCurrent(std::string(c.device)));
        auto screen = std::make_shared<QVLoginViewController>();
        auto window = std::make_shared<UIWindow>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        driver.runUntilIdle();
        const CGFloat width = window->bounds().size.width;
        EXPECT_EQ(screen->title(), "i澜岫");
        // 38 points stay free on both sides, hence the width less 76: 299 on a screen 375 wide.
        EXPECT_EQ(screen->phoneField()->frame(), CGRectMake(38, c.phoneTop, width - 76, 30));
        // Below the 30-point phone field come 24 points, half a point and another 24. On the
        // iPhoneX that puts the code field at 140 + 78.5 = 218.5.
        EXPECT_EQ(screen->codeField()->frame().origin.y, c.phoneTop + 30 + 24 + 0.5 + 24);
        const CGRect code = screen->codeField()->frame();
        const CGRect button = screen->countDownButton()->frame();
        EXPECT_EQ(button.size, CGSizeMake(84, 28));
        // The countdown button lies inside the code field's row: both end at the same right edge
        // and share a vertical centre.
        EXPECT_EQ(CGRectGetMaxX(button), CGRectGetMaxX(code));
        EXPECT_EQ(CGRectGetMidY(button), CGRectGetMidY(code));
        EXPECT_EQ(screen->loginButton()->frame().origin.y, CGRectGetMaxY(screen->policyView()->frame()) + 34);
        EXPECT_EQ(screen->xiaoxiuLogo()->frame().origin.y, CGRectGetMaxY(screen->loginButton()->frame()) + c.logoGap);
        // The tips end 20 points above the safe area, not above the screen's edge, which matters
        // on phones with a bottom inset.
        EXPECT_EQ(CGRectGetMaxY(screen->bottomTipsLabel()->frame()),
                  window->bounds().size.height - 20 - window->safeAreaInsets().bottom);
        EXPECT_TRUE(driver.findByText("本平台不向未成年人售卖限售商品"));
        EXPECT_TRUE(driver.findByText("获取验证码"));
        // Return in the phone field moves on to the code field.
        ASSERT_TRUE(screen->phoneField()->becomeFirstResponder());
        EXPECT_TRUE(screen->textFieldShouldReturn(screen->phoneField().get()));
        EXPECT_TRUE(screen->codeField()->isFirstResponder());
        // The window goes before the UI state is reset, so the next device starts without the old
        // screen.
        window.reset();
        KVTestDriver::resetUIState();
    }
    // The profile is global and would otherwise leave the last device of the loop in force for
    // later tests.
    KVDeviceProfile::resetCurrent();
}

}  // namespace
