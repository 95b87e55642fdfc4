// The verification kit stand-in: the captcha's delegate protocol and view,
// the proofs, and the scripted liveness and ID-card runs, all on the manual
// clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "UIKit/KVTestDriver.h"
#include "Foundation/NSNotificationCenter.h"
#include "Kits/VerifyKit/OVKSLiveDetectManager.h"
#include "Kits/VerifyKit/OVKSOcrSdkManager.h"
#include "Kits/VerifyKit/OVKSVerifyCodeManager.h"
#include "Kits/VerifyKit/OVKSVerifyKit.h"
#include "UIKit/UIKit.h"

namespace {

// Runs captcha, liveness and ID-card checks against scripted answers and compares what they report
// with exact lists. RecordingDelegate flattens the captcha callbacks into strings, so order and
// content are checked in one comparison; the liveness and ID-card tests record statuses through
// lambdas instead. The fixture resets the simulator's static state and the captcha manager, then
// hands each test a fresh window and delegate. A script or queued answer is set before the run it
// shapes, and results appear as the driver moves the clock.
struct RecordingDelegate : OVKSVerifyCodeManagerDelegate {
    std::vector<std::string> events;
    // Gets one entry for each pass or fail event, an empty one for a failed try. Clearing events
    // does not clear this list, so after a clear the two indexes no longer match.
    std::vector<std::string> validates;
    void verifyCodeInitFinish() override { events.push_back("initFinish"); }
    void verifyCodeInitFailed(const std::string& d) override { events.push_back("initFailed:" + d); }
    void verifyCodeValidateFinish(bool result, const std::string& validate, const std::string& message) override {
        // The outcome and the message are joined, so a pass with 验证成功 is stored as "pass:验证成功".
        events.push_back(std::string(result ? "pass:" : "fail:") + message);
        validates.push_back(validate);
    }
    void verifyCodeCloseWindow(OVKSVerifyCodeCloseType type) override {
        // The enum is stored by its number, which is why the tests look for "close:1".
        events.push_back("close:" + std::to_string(static_cast<int>(type)));
    }
};

class VerifyKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        OVKSVerifyKitSimulator::reset();
        // A test that queues nothing gets a pass; tests that need another outcome queue answers or
        // replace this default.
        OVKSVerifyKitSimulator::setDefaultCaptchaAnswer(OVKSCaptchaAnswer::Kind::Pass);
        OVKSVerifyCodeManager::resetForTesting();
        window = std::make_shared<UIWindow>();
        window->setRootViewController(std::make_shared<UIViewController>());
        window->makeKeyAndVisible();
        // Fetched after the reset, so the fixture holds the same instance that the test goes on to
        // configure and open.
        manager = OVKSVerifyCodeManager::getInstance();
        delegate = std::make_shared<RecordingDelegate>();
        // The fixture keeps its own reference to the recorder, so the recorder stays alive however
        // the manager refers to it.
        manager->setDelegate(delegate);
        // Drains what the setup queued, so that a test starts with nothing pending.
        driver.runUntilIdle();
    }
    void TearDown() override {
        OVKSVerifyCodeManager::resetForTesting();
        OVKSVerifyKitSimulator::reset();
        KVTestDriver::resetUIState();
        // Settling comes after the resets, so leftover work can run out here instead of during the
        // next test.
        driver.settle(30);
    }

    // Configures and forgets the init report.
    void configure(const std::optional<std::string>& id = std::string("captcha-test-id")) {
        manager->configureVerifyCode(id, 12.0);
        // The loop is drained before the clear, so that a report delivered late is dropped as
        // well. Otherwise "initFinish" could head the lists that the tests compare whole.
        driver.runUntilIdle();
        delegate->events.clear();
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<OVKSVerifyCodeManager> manager;
    std::shared_ptr<RecordingDelegate> delegate;
    KVTestDriver driver;
};

TEST_F(VerifyKitTest, ConfigurationReportsToTheDelegateAndGatesOpening) {
    manager->configureVerifyCode(std::nullopt, 12.0);
    // Without an id, configuring and opening each report a failure, which makes the two events
    // expected below, and no view appears.
    manager->openVerifyCodeView();
    driver.runUntilIdle();
    EXPECT_FALSE(manager->isShowing());
    ASSERT_EQ(delegate->events.size(), 2u);
    // rfind with position 0 looks for the prefix at the very start only, so the wording of the
    // failure after the colon is left open.
    EXPECT_EQ(delegate->events[0].rfind("initFailed:", 0), 0u);
    EXPECT_EQ(delegate->events[1].rfind("initFailed:", 0), 0u);

    delegate->events.clear();
    // The same manager can be configured again after a failed attempt; the good id gives exactly
    // one report.
    manager->configureVerifyCode("captcha-test-id", 12.0);
    driver.runUntilIdle();
    EXPECT_EQ(delegate->events, std::vector<std::string>{"initFinish"});
    EXPECT_EQ(manager->captchaId(), "captcha-test-id");
    EXPECT_DOUBLE_EQ(manager->timeout(), 12.0);
}

TEST_F(VerifyKitTest, PassedCaptchaGivesAProofTheServerSideCanCheck) {
    configure();
    manager->openVerifyCodeView();
    EXPECT_TRUE(manager->isShowing());
    EXPECT_EQ(manager->verifyCodeView()->superview(), window);
    // The two steps bracket the scripted answer: nothing at 0.5, a pass by 1.1 on the manual
    // clock.
    driver.advance(0.5);
    EXPECT_TRUE(delegate->events.empty()) << "the member needs a moment";
    driver.advance(0.6);
    ASSERT_EQ(delegate->events, std::vector<std::string>{"pass:验证成功"});
    const std::string proof = delegate->validates.at(0);
    const std::string secret = OVKSVerifyProof::secret();
    // A proof is bound to its kind, its id and the secret. The checks below change one of the
    // three at a time, and each change alone must make verification fail.
    EXPECT_TRUE(OVKSVerifyProof::verify(proof, "captcha", "captcha-test-id", secret));
    EXPECT_FALSE(OVKSVerifyProof::verify(proof, "captcha", "other-id", secret));
    EXPECT_FALSE(OVKSVerifyProof::verify(proof, "live", "captcha-test-id", secret));
    EXPECT_FALSE(OVKSVerifyProof::verify(proof, "captcha", "captcha-test-id", "another secret"));
    std::string tampered = proof;
    // A final '0' becomes '1' and anything else becomes '0', so the altered proof differs from the
    // real one whatever it ended in.
    tampered[tampered.size() - 1] = tampered.back() == '0' ? '1' : '0';
    EXPECT_FALSE(OVKSVerifyProof::verify(tampered, "captcha", "captcha-test-id", secret));
    // The kit leaves closing to its caller.
    EXPECT_TRUE(manager->isShowing());
    manager->closeVerifyCodeView();
    EXPECT_FALSE(manager->isShowing());
    // Two proofs made from the same kind and id differ, so a proof has to be checked with verify
    // and not by comparing it with a newly made one.
    EXPECT_NE(OVKSVerifyProof::make("captcha", "captcha-test-id"), OVKSVerifyProof::make("captcha", "captcha-test-id"));
}

TEST_F(VerifyKitTest, QueuedAnswersPlayOutInOrder) {
    configure();
    // An empty message falls back to the kit's own text, 验证失败 for a failure and 验证成功 for a pass,
    // while the second answer's text is passed on as given.
    OVKSVerifyKitSimulator::queueCaptchaAnswer({OVKSCaptchaAnswer::Kind::Fail, ""});
    OVKSVerifyKitSimulator::queueCaptchaAnswer({OVKSCaptchaAnswer::Kind::Fail, "滑块未对齐"});
    OVKSVerifyKitSimulator::queueCaptchaAnswer({OVKSCaptchaAnswer::Kind::Pass, ""});
    // One opening uses up all three answers: after a failure the view stays and the next queued
    // answer is tried.
    manager->openVerifyCodeView();
    driver.settle();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"fail:验证失败", "fail:滑块未对齐", "pass:验证成功"}));
    EXPECT_EQ(delegate->validates[0], "");
    EXPECT_TRUE(manager->isShowing()) << "a failed try keeps the view up";
}

TEST_F(VerifyKitTest, MemberClosingOrCancellingReportsTheCloseOnly) {
    configure();
    // Ignore is set as the default and not queued, so it still holds for the second opening
    // further down.
    OVKSVerifyKitSimulator::setDefaultCaptchaAnswer(OVKSCaptchaAnswer::Kind::Ignore);
    manager->openVerifyCodeView();
    driver.settle();
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_TRUE(driver.tapAccessibilityLabel("关闭验证"));
    // The close is expected right after the tap, without settling again, and no fail event comes
    // with it.
    EXPECT_EQ(delegate->events, std::vector<std::string>{"close:1"});
    EXPECT_FALSE(manager->isShowing());

    delegate->events.clear();
    // The default is still Ignore here, so the close that follows shows that a queued answer goes
    // before the default.
    OVKSVerifyKitSimulator::queueCaptchaAnswer({OVKSCaptchaAnswer::Kind::Cancel, ""});
    manager->openVerifyCodeView();
    driver.settle();
    EXPECT_EQ(delegate->events, std::vector<std::string>{"close:1"});
    EXPECT_FALSE(manager->isShowing());
}

TEST_F(VerifyKitTest, TheAnswerButtonAnswersAtOnceAndCloseDropsPendingAnswers) {
    configure();
    auto host = std::make_shared<UIView>(CGRectMake(0, 100, 375, 500));
    window->addSubview(host);
    manager->openVerifyCodeView(host);
    // With a host given, the view goes into that host; without one it goes into the window, as the
    // passed-captcha test checks.
    EXPECT_EQ(manager->verifyCodeView()->superview(), host);
    EXPECT_TRUE(driver.tapText("完成验证"));
    EXPECT_EQ(delegate->events, std::vector<std::string>{"pass:验证成功"});
    // Moves the clock past the moment at which the scripted answer would have come, so a second
    // report would show up here.
    driver.settle();
    EXPECT_EQ(delegate->events.size(), 1u) << "the scheduled try was superseded";

    delegate->events.clear();
    // The test opens again without closing the first view, since a pass leaves it up. The
    // immediate close must drop the scheduled answer, and openCount ends at 2, one for each call.
    manager->openVerifyCodeView();
    manager->closeVerifyCodeView();
    driver.settle();
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_EQ(manager->openCount(), 2);
}

// ------------------------------------------------------------------ liveness

constexpr const char* kBusinessID = "0123456789abcdef0123456789abcdef";

TEST_F(VerifyKitTest, LivenessRunsTheScriptAndEndsWithAToken) {
    OVKSVerifyKitSimulator::setLivenessScript({"13", {2}, 1, false, 0.5});
    auto preview = std::make_shared<UIImageView>(CGRectMake(0, 0, 300, 300));
    auto live = std::make_shared<OVKSLiveDetectManager>(preview, 1);
    live->setTimeoutInterval(20);
    std::vector<std::string> seen;
    // With no object and no queue given, the block hears this notification from any sender and
    // runs as it is posted, so its lines fall in order among those of the callbacks below.
    auto observer = NSNotificationCenter::defaultCenter()->addObserverForName(
        OVKSLDNotificationStatusChange, nullptr, nullptr, [&](const NSNotification& n) {
            if (auto it = n.userInfo.find("exception"); it != n.userInfo.end())
                seen.push_back("exception " + std::to_string(std::any_cast<int>(it->second)));
            // The action arrives as JSON and is dumped in compact form, for example {"1":false},
            // which the expected list spells out as raw strings.
            if (auto it = n.userInfo.find("action"); it != n.userInfo.end())
                seen.push_back("action " + std::any_cast<nlohmann::json>(it->second).dump());
        });
    // Starts at 0, so the 1 expected below shows that the completion callback ran.
    unsigned status = 0;
    nlohmann::json result;
    live->startLiveDetectWithBusinessID(
        kBusinessID, [&](const nlohmann::json& d) { seen.push_back("actions " + d.value("actions", "")); },
        [&] { seen.push_back("checking"); },
        [&](unsigned s, const nlohmann::json& d) {
            status = s;
            result = d;
        });
    EXPECT_TRUE(live->isDetecting());
    driver.settle(30);
    // The block refers to the local vector, so it must be unregistered before this test returns.
    NSNotificationCenter::defaultCenter()->removeObserver(observer);

    // The scripted exception comes first, then the actions "13" are announced. Each digit reports
    // false and then true, 1 before 3, and the check begins only after the last of them.
    EXPECT_EQ(seen, (std::vector<std::string>{"exception 2", "actions 13", R"(action {"1":false})",
                                              R"(action {"1":true})", R"(action {"3":false})",
                                              R"(action {"3":true})", "checking"}));
    EXPECT_EQ(status, 1u);
    EXPECT_TRUE(OVKSVerifyProof::verify(result.value("token", ""), "live", kBusinessID, OVKSVerifyProof::secret()));
    EXPECT_FALSE(live->isDetecting());
}

TEST_F(VerifyKitTest, LivenessTimeoutStopAndBadBusinessID) {
    OVKSVerifyKitSimulator::setLivenessScript({"2", {}, 1, true, 0.5});
    auto live = std::make_shared<OVKSLiveDetectManager>(nullptr, 1);
    live->setTimeoutInterval(20);
    std::vector<unsigned> statuses;
    // Shared by the three runs below, which is why statuses is emptied between them.
    auto record = [&](unsigned s, const nlohmann::json&) { statuses.push_back(s); };
    live->startLiveDetectWithBusinessID(kBusinessID, nullptr, nullptr, record);
    // The timeout is 20, so the clock stops at 19 with nothing reported and then moves on to 20.5,
    // where status 3 must be the single result.
    driver.advance(19);
    EXPECT_TRUE(statuses.empty());
    driver.advance(1.5);
    EXPECT_EQ(statuses, std::vector<unsigned>{3});

    statuses.clear();
    OVKSVerifyKitSimulator::setLivenessScript({});
    // The same manager starts again after a timeout, so the end of one run must not block the
    // next.
    live->startLiveDetectWithBusinessID(kBusinessID, nullptr, nullptr, record);
    driver.advance(1);
    live->stopLiveDetect();
    live->stopLiveDetect();
    driver.settle(30);
    EXPECT_TRUE(statuses.empty()) << "nothing after a stop";
    // stopCount counts the calls, so the second stop is counted although the run had already
    // ended.
    EXPECT_EQ(live->stopCount(), 2);

    // A malformed id is reported through the completion callback, as status 8 and nothing else.
    live->startLiveDetectWithBusinessID("not-an-id", nullptr, nullptr, record);
    driver.settle(30);
    EXPECT_EQ(statuses, std::vector<unsigned>{8});
}

// ------------------------------------------------------------------ ID card

TEST_F(VerifyKitTest, IdCardCaptureWritesAReadableJpeg) {
    // The statuses 1 and 3 are reported in script order; the capture's data comes with the 3.
    OVKSVerifyKitSimulator::setOcrScript({{1, 3}, false, 0.5});
    auto preview = std::make_shared<UIImageView>(CGRectMake(0, 0, 375, 812));
    auto ocr = std::make_shared<OVKSOcrSdkManager>(preview, CGRectMake(20, 200, 335, 211));
    std::vector<unsigned> statuses;
    nlohmann::json captured;
    ocr->startDetectWithBusinessID(kBusinessID, OVKSCardReverseTypeFront, [&](unsigned s, const nlohmann::json& d) {
        statuses.push_back(s);
        // Keeps the data of the capture status only, so the path and token below cannot come from
        // an earlier report.
        if (s == 3) captured = d;
    });
    driver.settle(30);
    EXPECT_EQ(statuses, (std::vector<unsigned>{1, 3}));
    const std::string path = captured.value("imageFilePath", "");
    ASSERT_FALSE(path.empty());
    auto image = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(image);
    // The picture has the size of the card rectangle, 335 by 211 for a 335 x 211 rectangle, and
    // not that of the 375 x 812 preview.
    EXPECT_EQ(image->pixelWidth(), 335);
    EXPECT_EQ(image->pixelHeight(), 211);
    std::ifstream file(path, std::ios::binary);
    // A JPEG begins with the bytes FF D8. Unsigned char matters, because a signed char would hold
    // FF as -1 and fail the comparison; the zeros keep a failed read from matching.
    unsigned char magic[2] = {};
    file.read(reinterpret_cast<char*>(magic), 2);
    EXPECT_EQ(magic[0], 0xFF);
    EXPECT_EQ(magic[1], 0xD8);
    EXPECT_TRUE(OVKSVerifyProof::verify(captured.value("token", ""), "ocr", kBusinessID, OVKSVerifyProof::secret()));
    std::filesystem::remove(path);
}

// A capture that cannot be written is no capture: the check fails (4) rather
// than reporting 3 with a picture nobody can read.
TEST_F(VerifyKitTest, AnUnwritableCaptureIsAFailedCheck) {
    const auto folder = std::filesystem::path(OVKSOcrSdkManager::captureDirectory());
    std::filesystem::remove_all(folder);
    // The parent has to exist, or the plain file that blocks the folder could not be created.
    std::filesystem::create_directories(folder.parent_path());
    { std::ofstream(folder.string()) << "a file where the folder goes"; }
    // This is the script of the successful capture, so the blocked folder is what turns the 3 into
    // a 4.
    OVKSVerifyKitSimulator::setOcrScript({{1, 3}, false, 0.5});
    auto ocr = std::make_shared<OVKSOcrSdkManager>(nullptr, CGRectMake(20, 200, 335, 211));
    std::vector<unsigned> statuses;
    nlohmann::json last;
    ocr->startDetectWithBusinessID(kBusinessID, OVKSCardReverseTypeFront, [&](unsigned s, const nlohmann::json& d) {
        statuses.push_back(s);
        last = d;
    });
    driver.settle(30);
    // The blocking file is removed before the results are checked, so that later captures can
    // create their folder again.
    std::filesystem::remove(folder);
    EXPECT_EQ(statuses, (std::vector<unsigned>{1, 4}));
    EXPECT_FALSE(last.contains("imageFilePath"));
}

TEST_F(VerifyKitTest, IdCardTimeoutStopAndBadBusinessID) {
    // No run in this test reaches a capture, so it does without a preview and a card rectangle.
    auto ocr = std::make_shared<OVKSOcrSdkManager>(nullptr, CGRectZero);
    ocr->setTimeoutInterval(20);
    std::vector<unsigned> statuses;
    auto record = [&](unsigned s, const nlohmann::json&) { statuses.push_back(s); };

    OVKSVerifyKitSimulator::setOcrScript({{1}, true, 0.5});
    ocr->startDetectWithBusinessID(kBusinessID, OVKSCardReverseTypeBack, record);
    // Thirty is past the timeout of 20: status 1 is reported first, then 6 when the time runs out.
    driver.settle(30);
    EXPECT_EQ(statuses, (std::vector<unsigned>{1, 6}));

    statuses.clear();
    OVKSVerifyKitSimulator::setOcrScript({{1, 3}, false, 0.5});
    ocr->startDetectWithBusinessID(kBusinessID, OVKSCardReverseTypeBack, record);
    // At 0.6 the first status is out and the capture is not, so the stop has to drop the pending
    // 3. The second stop must change nothing.
    driver.advance(0.6);
    ocr->stopDetect();
    ocr->stopDetect();
    driver.settle(30);
    EXPECT_EQ(statuses, std::vector<unsigned>{1});

    statuses.clear();
    // A malformed id ends in status 2 here, while the liveness manager reports 8 for one.
    ocr->startDetectWithBusinessID("ABC", OVKSCardReverseTypeFront, record);
    driver.settle(30);
    EXPECT_EQ(statuses, std::vector<unsigned>{2});
}

}  // namespace
