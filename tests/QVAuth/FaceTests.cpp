// The face liveness screen with the kit's scripted actions: pass, the kit's
// failures, leaving and coming back, the brightness it restores, and the
// prompt view's reading of what the kit reports.
#include <utility>
#include <vector>

#include "AuthTestSupport.h"
#include "QVAuth/OVKSLDMainViewController.h"
#include "QVAuth/QVRealPeopleAuthRequest.h"

using namespace authtest;

namespace {

class FaceTest : public AuthTest {
protected:
    void openScreen() {
        screen = std::make_shared<OVKSLDMainViewController>();
        open(screen);
    }
    // Lets the kit play its whole script and the screen answer it.
    void runKit(double seconds = 12) {
        for (double t = 0; t < seconds; t += 0.5) {
            driver.advance(0.5);
            settleNetwork();
        }
    }
    std::shared_ptr<OVKSLDMainViewController> screen;
};

TEST_F(FaceTest, ScriptedActionsPassAndTheListenerIsToldAfterLeaving) {
    OVKSVerifyKitSimulator::setLivenessScript({"0213", {}, 1, false, 0.5});
    openScreen();
    EXPECT_DOUBLE_EQ(UIScreen::mainScreen()->brightness(), 0.8);
    runKit();

    const auto sent = requests(kQVRealPeopleAuthPath);
    ASSERT_EQ(sent.size(), 1u);
    const auto body = sent[0].json();
    EXPECT_EQ(body.value("verifyType", 0), 1);
    EXPECT_EQ(body.value("picType", -1), 0);
    EXPECT_EQ(body.value("token", "").rfind("ovks1.live.", 0), 0u);
    EXPECT_TRUE(KVBrandIdentity::record(server(), kMobile).value("personPassed", false));
    EXPECT_EQ(KVBrandAccount::member(server(), kMobile).value("verifyStatus", -1), 1);

    EXPECT_EQ(listener->results, std::vector<bool>{true});
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_DOUBLE_EQ(UIScreen::mainScreen()->brightness(), 0.5);
    // Each completed action played its sound, the last one completes nothing new.
    EXPECT_EQ(AVAudioPlayer::kvPlayedFiles(),
              (std::vector<std::string>{"turn-left.wav", "turn-right.wav", "open-mouth.wav"}));
}

// A pass is the toast, the leaving and the listener's YES: the member's
// record keeps its status (a member in review stays in review) until the
// server's next answer about it.
TEST_F(FaceTest, APassLeavesTheMembersRecordToTheServer) {
    OVKSVerifyKitSimulator::setLivenessScript({"01", {}, 1, false, 0.5});
    QVUserManager::currentUser()->setVerifyStatus(kQVVerifyStatusInReview);
    auto tabBar = useTabBarAsRoot();
    openScreen();
    runKit();
    EXPECT_EQ(navigation->topViewController(), tabBar);
    EXPECT_EQ(listener->results, std::vector<bool>{true});
    EXPECT_EQ(QVUserManager::currentUser()->verifyStatus(), kQVVerifyStatusInReview);
}

TEST_F(FaceTest, KitStatusesGiveTheirReaction) {
    struct Case {
        unsigned status;
        std::string shown;  // "" = nothing shown
        bool reported;
    };
    const std::vector<Case> cases = {
        {2, "人脸服务拥堵，建议选择其他方式进行核验", true},
        {7, "网络未连接", true},
        {9, "", false},
        {0, "人脸服务拥堵，建议选择其他方式进行核验", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        Bugly::resetForTesting();
        OVKSVerifyKitSimulator::setLivenessScript({"01", {}, c.status, false, 0.5});
        openScreen();
        runKit(5);
        if (!c.shown.empty()) EXPECT_TRUE(showsText(c.shown)) << driver.dumpViewTree();
        EXPECT_FALSE(showsText("人脸识别通过"));
        ASSERT_EQ(Bugly::recordedReports().size(), c.reported ? 1u : 0u);
        if (c.reported) EXPECT_EQ(Bugly::recordedReports()[0].code, static_cast<long>(c.status));
        EXPECT_TRUE(requests(kQVRealPeopleAuthPath).empty());
        if (auto cancel = driver.findByText("取消")) driver.tap(cancel);
        navigation->popToRootViewControllerAnimated(false);
        driver.settle(3);
    }
}

TEST_F(FaceTest, FallbackOfferOpensTheIDCardRoute) {
    OVKSVerifyKitSimulator::setLivenessScript({"01", {}, 2, false, 0.5});
    openScreen();
    runKit(5);
    ASSERT_TRUE(tapText("去身份证拍照"));
    driver.settle(2);
    auto top = navigation->topViewController();
    ASSERT_TRUE(top);
    EXPECT_TRUE(driver.findByText("拍摄人像面")) << driver.dumpViewTree();
}

TEST_F(FaceTest, ServerRefusalShowsItsMessageAndLeaves) {
    // A token the server has seen already: refused with its message.
    OVKSVerifyKitSimulator::setLivenessScript({"01", {}, 1, false, 0.5});
    KVServerFault refusal;
    refusal.envelopeCode = kQVNetShowMessageCode;
    refusal.envelopeMessage = "人脸核验未通过，请重试";
    server().setFault(KVServerHost::API, "POST", kQVRealPeopleAuthPath, refusal);
    openScreen();
    runKit(6);
    EXPECT_TRUE(showsText("人脸核验未通过，请重试"));
    ASSERT_TRUE(tapText("确定"));
    driver.settle(2);
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_TRUE(listener->results.empty());
}

TEST_F(FaceTest, RetryKeepsTheMembersBrightnessToRestore) {
    OVKSVerifyKitSimulator::setLivenessScript({"01", {}, 3, true, 0.5});
    UIScreen::mainScreen()->setBrightness(0.3);
    openScreen();
    runKit(22);  // the kit's own timeout: status 3
    ASSERT_TRUE(tapText("重试")) << driver.dumpViewTree();
    driver.settle(1);
    EXPECT_DOUBLE_EQ(UIScreen::mainScreen()->brightness(), 0.8);
    // The member's own changes count; the screen's 0.8 (and its rounding) does not.
    UIScreen::mainScreen()->setBrightness(0.75);
    EXPECT_DOUBLE_EQ(screen->value(), 0.3);
    UIScreen::mainScreen()->setBrightness(0.9);
    EXPECT_DOUBLE_EQ(screen->value(), 0.9);
    UIScreen::mainScreen()->setBrightness(0.8);
    navigation->popToRootViewControllerAnimated(false);
    driver.settle(1);
    EXPECT_DOUBLE_EQ(UIScreen::mainScreen()->brightness(), 0.9);
}

TEST_F(FaceTest, LeavingDuringTheFirstAttemptAndComingBack) {
    OVKSVerifyKitSimulator::setLivenessScript({"01", {}, 1, false, 0.5});
    openScreen();
    driver.advance(0.6);
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationWillResignActiveNotification);
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidEnterBackgroundNotification);
    driver.settle(1);
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_DOUBLE_EQ(UIScreen::mainScreen()->brightness(), 0.5);
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidBecomeActiveNotification);

    // Coming back: a new screen, a new attempt, and the check passes.
    openScreen();
    runKit();
    EXPECT_EQ(listener->results, std::vector<bool>{true});
}

TEST_F(FaceTest, PromptViewReadsKitReportsOutOfRangeOrOutOfOrder) {
    auto view = OVKSLiveDetectView::create(CGRectMake(0, 0, 375, 812));
    // Characters that name no action, in a sequence the kit sent.
    view->showActionTips("0x9");
    struct Step {
        nlohmann::json info;
        std::string prompt;
        size_t count;
    };
    const std::vector<Step> steps = {
        {{{"action", {{"2", false}}}}, "慢慢左转头", 0},
        {{{"action", {{"7", true}}}}, "慢慢左转头", 1},           // digit out of range: prompt kept
        {{{"action", {{"x", true}}}}, "请正对手机屏幕", 2},       // key not a number reads as 0
        {{{"action", {{"3", true}}}}, "张张嘴", 3},               // beyond the sequence: prompt only
        {{{"action", nullptr}}, "请正对手机屏幕", 3},
        {{{"exception", 2}}, "请正对手机屏幕", 3},
        {nlohmann::json::array(), "请正对手机屏幕", 3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.info.dump());
        view->changeTipStatus(step.info);
        EXPECT_EQ(view->actionsText()->text(), step.prompt);
        EXPECT_EQ(view->actionsCount(), step.count);
    }
    EXPECT_TRUE(view->actionImageName().empty());  // no picture for "x" or "9"
    EXPECT_TRUE(AVAudioPlayer::kvPlayedFiles().empty());

    view->changeTipStatus({{"exception", 2}});
    EXPECT_EQ(view->detectExceptionLabel()->text(), "环境光线过暗");
    EXPECT_FALSE(view->fuzzyImage()->isHidden());
    view->changeTipStatus({{"exception", 5}});
    EXPECT_EQ(view->detectExceptionLabel()->text(), "");
    // A code is a whole number: fractions are cut, and one past the integers
    // is no code at all, never one it would wrap round to (2^32 + 2 is not 2).
    for (const auto& [code, hint] : std::vector<std::pair<nlohmann::json, const char*>>{
             {2.9, "环境光线过暗"}, {1e300, ""}, {-1e300, ""}, {4294967298LL, ""}}) {
        view->changeTipStatus({{"exception", code}});
        EXPECT_EQ(view->detectExceptionLabel()->text(), hint) << code.dump();
    }
    view->changeTipStatus(nlohmann::json::object());
    EXPECT_TRUE(view->fuzzyImage()->isHidden());
}

TEST_F(FaceTest, ProgressRingAnimatesToEachTarget) {
    auto ring = std::make_shared<OVKSDottedLineProgress>(CGRectMake(0, 0, 100, 100));
    ring->setSubdivCount(90);
    ring->setNotAnimated(true);
    ring->setProgress(0.5);
    EXPECT_EQ(ring->dashColor(44), ring->getGradientColor(44 / 45.0));
    EXPECT_EQ(ring->dashColor(45), ring->pathBackColor());
    EXPECT_EQ(ring->progressText(), "50.00%");
    ring->setProgress(1.2);
    ring->setProgress(-0.1);
    EXPECT_DOUBLE_EQ(ring->progress(), 0.5);

    ring->setNotAnimated(false);
    ring->setIncreaseFromLast(true);
    ring->setAnimationDuration(1);
    ring->setProgress(0.8);
    driver.advance(1.2);
    EXPECT_DOUBLE_EQ(ring->fakeProgress(), 0.8);
    ring->setProgress(0.3);
    EXPECT_TRUE(ring->isReverse());
    driver.advance(1.2);
    EXPECT_DOUBLE_EQ(ring->fakeProgress(), 0.3);
    EXPECT_FALSE(ring->isAnimating());
}

}  // namespace
