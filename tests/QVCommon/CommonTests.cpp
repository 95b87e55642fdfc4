/*
 * Runs shared app pieces inside a simulated app: the privacy agreement, tap testing on label text,
 * the forced upgrade, the bottom popup and the main-thread timer. The tests on the fixture start
 * from a freshly launched app with a navigation controller in its key window. They act through the
 * driver, which finds and taps text and moves time forward, then read the outcome from the screen,
 * the user defaults or the app's recorded requests. The checkers, the router and the defaults are
 * shared by the whole process, so each test relies on the fixture to reset them.
 */
#include <gtest/gtest.h>

#include "Dispatch/Dispatch.h"
#include "JQUI/Popup/JQAlertView.h"
#include "JQPlatform/JQPlatformAppDelegate.h"
#include "QVCommon/JQPrivacyCheck.h"
#include "JQRouter/JQRouter.h"
#include "QVCommon/JQVersionCheck.h"
#include "UIKit/KVTestDriver.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSUserDefaults.h"
#include "QVCommon/OVJQRACTimer.h"
#include "QVCommon/QVBottomPopupView.h"
#include "QVNetworking/QVNetBaseModel.h"
#include "QVNetworking/QVNetworkingConfig.h"
#include "support/TestSupport.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIWindow.h"

namespace {

// An app with a visible root screen that popups can be shown over.
class CommonTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        // This profile's screen is 375 by 667 points, and the bottom popup test has those numbers
        // written into its expected frames.
        KVDeviceProfile::setCurrent("iPhone8");
        // Has to be in place before the launch. The upgrade tests depend on both values: build
        // "100" is what a version is compared with, and the alert shows them as 1.0.0(100).
        kvtest::writeFile(bundle_.path() / "Info.json",
                          std::string(R"({"CFBundleShortVersionString": "1.0.0", "CFBundleVersion": "100"})"));
        NSBundle::setMainBundlePath(bundle_.str());
        // Forgets any agreement stored earlier, which would keep the privacy window from opening.
        NSUserDefaults::resetStandardUserDefaults();
        app_ = UIApplication::launch("JQPlatformAppDelegate");
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(app_);
        auto delegate = std::dynamic_pointer_cast<JQPlatformAppDelegate>(app_->delegate());
        auto window = std::make_shared<UIWindow>();
        delegate->setWindow(window);
        auto nav = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
        JQRouter::instance()->setRootNavigationController(nav);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        RunLoop::main().runUntilIdle();
    }
    void TearDown() override {
        JQPrivacyCheck::instance()->resetForTesting();
        // The version checker outlives the test and ignores new answers while its alert is up, so
        // an alert left behind would swallow the next test's check.
        if (auto alert = JQVersionCheck::instance()->alertV()) alert->dismiss();
        JQRouter::instance()->setRootNavigationController(nullptr);
        RunLoop::main().runUntilIdle();
        UIApplication::resetForTesting();
        KVTestDriver::resetUIState();
        KVDeviceProfile::resetCurrent();
        NSBundle::setMainBundlePath("");
        KVClock::useRealClock();
    }

    // Declared in the fixture so that it lasts until after TearDown, which clears the main bundle
    // path first.
    kvtest::TempDir bundle_{"kv-common"};
    kvtest::TempDir container_{"kv-common-container"};
    std::shared_ptr<UIApplication> app_;
    KVTestDriver driver_;
};

// ------------------------------------------------------------ privacy

TEST_F(CommonTest, RefusingTwiceEndsTheAppAndLookingAgainReturnsToTheAgreement) {
    int agreed = 0;
    JQPrivacyCheck::instance()->check(nullptr, [&] { ++agreed; });
    ASSERT_TRUE(driver_.findByText("亲爱的澜岫用户"));

    // The first refusal only swaps the agreement for a second prompt; it takes a refusal there as
    // well to end the app.
    ASSERT_TRUE(driver_.tapText("不同意"));
    EXPECT_FALSE(driver_.findByText("亲爱的澜岫用户"));
    EXPECT_TRUE(driver_.findByText("同意隐私声明政策才能继续使用"));
    ASSERT_TRUE(driver_.tapText("再次查看"));
    EXPECT_TRUE(driver_.findByText("亲爱的澜岫用户"));
    EXPECT_FALSE(driver_.findByText("同意隐私声明政策才能继续使用"));
    EXPECT_EQ(app_->exitRequests(), 0);

    ASSERT_TRUE(driver_.tapText("不同意"));
    ASSERT_TRUE(driver_.tapText("仍不同意"));
    // The exit is recorded rather than carried out, so the test can go on to check that the block
    // never ran and no agreement was noted.
    EXPECT_EQ(app_->exitRequests(), 1);
    EXPECT_EQ(agreed, 0);
    EXPECT_FALSE(JQPrivacyCheck::instance()->isPrivacyAgreed());
}

// The stored 2 equals the built-in model's version. With no model given, the check then opens no
// window and doesn't call the block either, so a caller can't count on the block to continue.
TEST_F(CommonTest, AStoredAgreementShowsNothingAndRunsNoBlockUnlessAModelIsGiven) {
    NSUserDefaults::standardUserDefaults()->setInteger(2, kPrivacyCloudyAgreementAlertAgreed);
    int agreed = 0;
    JQPrivacyCheck::instance()->check(nullptr, [&] { ++agreed; });
    EXPECT_FALSE(JQPrivacyCheck::instance()->privacyWindow());
    EXPECT_EQ(agreed, 0);

    // A caller's own model is shown whatever is stored, and its version kept.
    auto model = std::make_shared<JQPrivacyModel>();
    model->version = 3;
    model->textVO = {{"新的协议", 3, std::nullopt, std::nullopt}};
    JQPrivacyCheck::instance()->check(model, [&] { ++agreed; });
    ASSERT_TRUE(driver_.tapText("同意"));
    // The counter spans both checks: 1 means the first added nothing and the second ran its block
    // once.
    EXPECT_EQ(agreed, 1);
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->integerForKey(kPrivacyCloudyAgreementAlertAgreed), 3);
}

TEST_F(CommonTest, TheBuiltInAgreementLinksToTheTwoAgreementPages) {
    auto model = JQPrivacyCheck::instance()->localDefaultModel();
    EXPECT_EQ(model->version, 2);
    ASSERT_EQ(model->textVO.size(), 5u);
    EXPECT_EQ(model->textVO[1].value, "《i澜岫平台服务协议》");
    EXPECT_EQ(model->textVO[1].schemeUrl, JQPrivacyCheck::getSoftware());
    EXPECT_EQ(model->textVO[3].schemeUrl, JQPrivacyCheck::getPrivate());
    EXPECT_FALSE(model->textVO[0].schemeUrl);
    // Only the path is compared, which leaves the host open.
    EXPECT_TRUE(JQPrivacyCheck::getPrivate().ends_with("/qv/agreement/private"));

    // Links are blue, body text the palette's gray2, at 14 points.
    auto text = JQPrivacyDetailInfo(model->textVO, 14);
    // The pieces are joined in order, so the first link starts where piece 0 ends. The length is
    // counted in UTF-16 units as attribute indexes are; the byte length would overshoot, at three
    // UTF-8 bytes per Chinese character.
    const size_t linkStart = NSStringLength(model->textVO[0].value);
    EXPECT_EQ(text.attributesAtIndex(linkStart).foregroundColor, UIColor::colorWithRed(0, 122 / 255.0, 1, 1));
    EXPECT_NE(text.attributesAtIndex(0).foregroundColor, text.attributesAtIndex(linkStart).foregroundColor);
    EXPECT_DOUBLE_EQ(text.attributesAtIndex(0).font->pointSize(), 14);
}

TEST(LabelTap, ATapHitsTheCharactersOfARangeOnly) {
    auto label = std::make_shared<UILabel>();
    NSAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(20);
    label->setAttributedText(NSAttributedString("abcdef\nghijkl", attributes));
    // A label shows one line by default, which would leave no second line to tap.
    label->setNumberOfLines(0);
    const CGSize size = label->sizeThatFits(CGSizeMake(300, 300));
    // With the frame fitted to the text, a quarter and three quarters of the height are the
    // middles of the two lines.
    label->setFrame(CGRectMake(0, 0, size.width, size.height));
    const CGFloat charWidth = NSAttributedString("a", attributes).size().width;
    const CGPoint firstLine{charWidth * 1.5, size.height * 0.25};   // on "b"
    const CGPoint secondLine{charWidth * 0.5, size.height * 0.75};  // on "g"
    EXPECT_TRUE(JQDidTapAttributedTextInLabel(*label, firstLine, NSMakeRange(1, 1)));
    EXPECT_FALSE(JQDidTapAttributedTextInLabel(*label, firstLine, NSMakeRange(2, 3)));
    // The line break takes index 6, so "g" is at 7 and the range 7 to 12 covers the second line.
    EXPECT_TRUE(JQDidTapAttributedTextInLabel(*label, secondLine, NSMakeRange(7, 6)));
    EXPECT_FALSE(JQDidTapAttributedTextInLabel(*label, secondLine, NSMakeRange(0, 6)));
}

// ------------------------------------------------------------ forced upgrade

TEST_F(CommonTest, AnyVersionButThisBuildForcesTheUpgrade) {
    // The running build is "100": only that very text spares the member.
    JQVersionCheck::instance()->check(JQVersionModel::modelWithJSON({{"version", "100"}}));
    EXPECT_FALSE(JQVersionCheck::instance()->alertV());

    // Versions are compared as text, not by size or value: the lower 99 and the numerically equal
    // 100.0 both force the upgrade. A missing version, or data that is null, does too, and the
    // title then shows (null).
    struct Case {
        const char* data;
        const char* title;
    } cases[] = {{R"({"version": "99"})", "发现新版本(99)"},   {R"({"version": "100.0"})", "发现新版本(100.0)"},
                 {R"({"version": "101"})", "发现新版本(101)"}, {R"({"version": ""})", "发现新版本()"},
                 {R"({"plist": "x"})", "发现新版本((null))"},  {"null", "发现新版本((null))"}};
    for (const auto& c : cases) {
        JQVersionCheck::instance()->check(JQVersionModel::modelWithJSON(nlohmann::json::parse(c.data)));
        auto alert = JQVersionCheck::instance()->alertV();
        ASSERT_TRUE(alert) << c.data;
        driver_.settle();
        EXPECT_TRUE(driver_.findByText(c.title)) << c.data;
        EXPECT_TRUE(driver_.findByText("当前版本1.0.0(100)")) << c.data;
        EXPECT_FALSE(alert->cancelTitle());
        // A second answer while it is shown changes nothing.
        JQVersionCheck::instance()->check(JQVersionModel::modelWithJSON({{"version", "102"}}));
        // The same object is expected, not a new alert with equal text.
        EXPECT_EQ(JQVersionCheck::instance()->alertV(), alert);
        EXPECT_FALSE(driver_.findByText("发现新版本(102)"));
        // Without this the next case's answer would be ignored, just as 102 was.
        alert->dismiss();
        RunLoop::main().runUntilIdle();
        alert.reset();
    }
}

TEST_F(CommonTest, UpdatingOpensTheStorePageThenEndsTheApp) {
    // The list of opened URLs is static, so earlier entries would spoil the count of one below.
    UIApplication::kvClearOpenedURLs();
    UIApplication::kvSetInstalledURLSchemes({"itms-apps"});  // the store app
    // The way the server's answer arrives: the networking layer's interceptor.
    auto response =
        QVNetBaseModel::modelWithJSON({{"code", 4820}, {"message", "upgrade"}, {"data", {{"version", "200"}}}});
    // The test never calls the version checker itself. Returning true, the interceptor takes the
    // response, and the version inside its data ends up in the alert's title.
    EXPECT_TRUE(QVNetworkingConfig::instance()->requestIntercept(nullptr, 200, response));
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(driver_.findByText("发现新版本(200)"));

    ASSERT_TRUE(driver_.tapText("立即更新"));
    RunLoop::main().runUntilIdle();
    const auto opened = UIApplication::kvOpenedURLs();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], JQVersionCheck::appStoreURL());
    EXPECT_TRUE(opened[0].starts_with("itms-apps://"));
    EXPECT_EQ(app_->exitRequests(), 1);
    EXPECT_FALSE(driver_.findByText("发现新版本(200)"));
    UIApplication::kvSetInstalledURLSchemes({});
}

// ------------------------------------------------------------ bottom popup

TEST_F(CommonTest, TheBottomPopupSlidesItsContentUpAndClosesOnTapsOnlyWhenAllowed) {
    auto host = JQRouter::instance()->rootNavigationController()->view();
    for (bool allowTapClose : {true, false}) {
        auto content = std::make_shared<UIView>();
        content->setFrame(CGRectMake(0, 0, 375, 300));
        auto popup = QVBottomPopupView::initWithView(content, allowTapClose);
        EXPECT_EQ(popup->frame(), CGRectMake(0, 0, 375, 667));
        // The container waits just below the screen, at y = 667. Once shown it rests at 667 - 300
        // = 367, so the tap at y = 100 lands above it.
        EXPECT_EQ(popup->containerView()->frame(), CGRectMake(0, 667, 375, 300));
        EXPECT_EQ(content->superview(), popup->containerView());
        host->addSubview(popup);
        popup->show();
        driver_.settle();
        EXPECT_EQ(popup->containerView()->frame(), CGRectMake(0, 367, 375, 300));

        driver_.tap(CGPointMake(100, 100));  // on the dimmed area
        EXPECT_EQ(popup->superview() == nullptr, allowTapClose);
        // When the tap has already closed the popup, this is a second close and must do no harm.
        // Otherwise it is what removes the popup, and at once, as nothing settles before the next
        // check.
        popup->hide();
        EXPECT_FALSE(popup->superview());
    }
}

// ------------------------------------------------------------ timer

TEST_F(CommonTest, TheTimerTicksUntilItsBlockSaysStopOrItIsReleased) {
    int ticks = 0;
    // The first tick comes after a full interval, so there is none at 0.9 s. By 10.9 s ten would
    // be due, but returning true on the third stops the timer.
    auto timer = OVJQRACTimer::rac_timerOnMainThreadWithInterval(1.0, [&](double) { return ++ticks == 3; });
    driver_.advance(0.9);
    EXPECT_EQ(ticks, 0);
    driver_.advance(10);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(timer->terminate());

    int other = 0;
    // This block won't return true within the few ticks here, so only the release can stop the
    // timer.
    auto second = OVJQRACTimer::rac_timerOnMainThreadWithInterval(1.0, [&](double) { return ++other > 100; });
    second->fire();  // at once
    EXPECT_EQ(other, 1);
    driver_.advance(2);
    // One tick from fire() plus two scheduled ones.
    EXPECT_EQ(other, 3);
    // The run loop doesn't keep the timer going: whoever wants the ticks must hold on to the
    // pointer.
    second.reset();
    driver_.advance(5);
    EXPECT_EQ(other, 3);

    int third = 0;
    auto invalidated = OVJQRACTimer::rac_timerOnMainThreadWithInterval(1.0, [&](double) { return ++third > 100; });
    driver_.advance(1);
    // Stops the ticks even though the pointer is still held.
    invalidated->invalidate();
    driver_.advance(5);
    EXPECT_EQ(third, 1);
}

}  // namespace
