// The ID-card photo and capture screens with the kit's scripted capture and
// OCR answer: both sides pass, an OCR answer that does not match the
// real-name record, the picture files, and the capture screen's reactions.
#include "AuthTestSupport.h"

#include "QVAuth/OVKSOcrDetectController.h"
#include "QVAuth/OVKSOcrMainController.h"
#include "Graphics/CGContext.h"
#include "QVAuth/QVAuthUtils.h"
#include "QVAuth/QVRealPeopleAuthRequest.h"

using namespace authtest;

namespace {

// The real-name record that submitRealName() writes by default. The kit's unchanged OCR script has
// to read the same name and number, since the passing test sets no script of its own.
constexpr const char* kName = "张三";
constexpr const char* kNumber = "110101199001011234";

// Builds a script that differs from the default only in the statuses the kit reports, so the
// card's name and number stay as they were.
OVKSOcrScript statusScript(std::vector<unsigned> statuses) {
    OVKSOcrScript script;
    script.statuses = std::move(statuses);
    return script;
}

class IDCardTest : public AuthTest {
protected:
    // The base set-up runs first. The picture directory is then emptied so that filesOnDisk()
    // counts only this test's pictures, even when an earlier test stopped halfway. With the error
    // code passed in, a failing removal doesn't throw.
    void SetUp() override {
        AuthTest::SetUp();
        std::error_code ec;
        std::filesystem::remove_all(OVKSOcrSdkManager::captureDirectory(), ec);
    }
    void openScreen() {
        screen = std::make_shared<OVKSOcrMainController>();
        open(screen);
    }
    // The member's real-name submission, already on record at the server.
    void submitRealName(const std::string& name = kName, const std::string& number = kNumber) {
        // Runs before the state is edited, so the name and number below stand in the record
        // whatever this call writes there.
        KVBrandIdentity::decide(server(), kMobile, 2);
        server().updateState([&](nlohmann::json& all) {
            all["identity"]["members"][kMobile]["idCardName"] = name;
            all["identity"]["members"][kMobile]["idCardNo"] = number;
        });
    }
    // Takes one picture by tapping the given view and letting the scripted capture finish by
    // itself. The ASSERTs end only this helper, not the test that called it, so after a failure
    // here the test runs on and may report further errors.
    void capture(const std::shared_ptr<UIView>& slot) {
        driver.advance(2.5);
        ASSERT_TRUE(driver.tap(slot)) << driver.dumpViewTree();
        // Three seconds in half-second steps. Draining the queue after each step lets a callback
        // start the next timer before the clock moves on, which a single jump could miss.
        for (int i = 0; i < 6; ++i) {
            driver.advance(0.5);
            driver.runUntilIdle();
        }
        driver.settle(1);
        // The capture screen has to have closed itself by now; the later steps act on the main
        // screen.
        ASSERT_EQ(navigation->topViewController(), screen) << driver.dumpViewTree();
    }
    // Counts the entries of the capture directory. A directory that doesn't exist counts as 0,
    // which is the state SetUp may leave.
    size_t filesOnDisk() {
        std::error_code ec;
        size_t count = 0;
        if (!std::filesystem::exists(OVKSOcrSdkManager::captureDirectory(), ec)) return 0;
        for (const auto& entry : std::filesystem::directory_iterator(OVKSOcrSdkManager::captureDirectory(), ec)) {
            (void)entry;
            ++count;
        }
        return count;
    }
    // Sends the pictures. On return the server's answer has been handled, so callers can check
    // toasts and files at once.
    void start() {
        driver.advance(2.5);
        ASSERT_TRUE(driver.tap(screen->mainView()->startDetectButton()));
        settleNetwork();
    }
    std::shared_ptr<OVKSOcrMainController> screen;
};

TEST_F(IDCardTest, BothSidesPassAndNoPictureStaysOnDisk) {
    submitRealName();
    // Kept for the last check: a pass changes the server's record but not the member's copy in the
    // app.
    const int64_t statusBefore = QVUserManager::currentUser()->verifyStatus();
    openScreen();
    EXPECT_FALSE(screen->mainView()->startDetectButton()->isEnabled());
    capture(screen->mainView()->frontImageView());
    capture(screen->mainView()->backImageView());
    EXPECT_EQ(screen->mainView()->frontDetailLabel()->text(), "拍摄人像面，");
    EXPECT_TRUE(screen->mainView()->startDetectButton()->isEnabled());
    EXPECT_EQ(filesOnDisk(), 2u);

    start();
    const auto sent = requests(kQVRealPeopleAuthPath);
    ASSERT_EQ(sent.size(), 1u);
    const auto body = sent[0].json();
    EXPECT_EQ(body.value("verifyType", 0), 2);
    EXPECT_EQ(body.value("picType", 0), 2);
    // The picture text: 64-character lines joined by CR LF, nothing else.
    const std::string front = body.value("frontPicture", "");
    // More than 64 characters guarantees at least one line break for the loop below to check.
    ASSERT_GT(front.size(), 64u);
    size_t at = 0;
    // A text of 150 characters, for example, goes as lines of 64, 64 and 22. The first break is
    // found at 64, so the next line starts at 66. Each line followed by a break must be full; only
    // the last may be shorter. A stray CR or LF inside a line fails the whitespace check.
    while (true) {
        const size_t end = front.find("\r\n", at);
        const std::string line = front.substr(at, end == std::string::npos ? std::string::npos : end - at);
        EXPECT_EQ(line.find_first_of(" \r\n\t"), std::string::npos);
        if (end == std::string::npos) {
            EXPECT_LE(line.size(), 64u);
            break;
        }
        EXPECT_EQ(line.size(), 64u);
        at = end + 2;
    }

    // Checked before the screen has had time to leave, so it is the answer that removes the
    // pictures and not the closing of the screen.
    EXPECT_EQ(filesOnDisk(), 0u);
    driver.settle(2);
    EXPECT_EQ(listener->results, std::vector<bool>{true});
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_EQ(KVBrandAccount::member(server(), kMobile).value("verifyStatus", -1), 1);
    // The member's own record is left to the server's next answer.
    EXPECT_EQ(QVUserManager::currentUser()->verifyStatus(), statusBefore);
}

TEST_F(IDCardTest, OcrAnswerThatDoesNotMatchTheRealNameRecordIsRefused) {
    submitRealName();
    // Starts from the current script, so only the number differs from the record, in its last four
    // digits: 1234 there, 9999 here.
    auto script = OVKSVerifyKitSimulator::ocrScript();
    script.cardNumber = "110101199001019999";
    OVKSVerifyKitSimulator::setOcrScript(script);
    openScreen();
    capture(screen->mainView()->frontImageView());
    capture(screen->mainView()->backImageView());
    start();
    EXPECT_TRUE(showsText("身份证信息与实名信息不一致")) << driver.dumpViewTree();
    // A refusal keeps the screen open and tells the listener nothing, not even false. The pictures
    // are deleted all the same.
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_TRUE(listener->results.empty());
    EXPECT_EQ(filesOnDisk(), 0u);
    EXPECT_NE(KVBrandAccount::member(server(), kMobile).value("verifyStatus", -1), 1);
    // The server's log names the number masked only.
    for (const auto& line : env().logLines()) EXPECT_EQ(line.find("110101199001019999"), std::string::npos) << line;
}

TEST_F(IDCardTest, MissingSidesAndFailuresShowTheirToast) {
    submitRealName();
    openScreen();
    // One side is enough for the start button to send; the check on both sides is left to the
    // server's answer.
    capture(screen->mainView()->backImageView());
    start();  // the portrait side goes as ""
    const auto sent = requests(kQVRealPeopleAuthPath);
    ASSERT_EQ(sent.size(), 1u);
    // The fallback "x" tells a missing key from an empty text: the field has to be present and
    // empty.
    EXPECT_EQ(sent[0].json().value("frontPicture", "x"), "");
    EXPECT_TRUE(showsText("请上传清晰的身份证正反面照片"));

    struct Case {
        int status;
        std::string toast;
    };
    // Both rounds use the screen left open by the refusal above. Setting the fault again for the
    // same path replaces the 429 with the 500.
    for (const auto& c : std::vector<Case>{{429, "请稍后再试"}, {500, "请重试"}}) {
        KVServerFault fault;
        fault.httpStatus = c.status;
        server().setFault(KVServerHost::API, "POST", kQVRealPeopleAuthPath, fault);
        start();
        EXPECT_TRUE(showsText(c.toast)) << c.status;
    }
}

// Nothing is sent here, so the deletion can come only from leaving the screen.
TEST_F(IDCardTest, LeavingTheScreenDeletesItsPictures) {
    openScreen();
    capture(screen->mainView()->frontImageView());
    EXPECT_EQ(filesOnDisk(), 1u);
    navigation->popToRootViewControllerAnimated(false);
    driver.settle(1);
    EXPECT_EQ(filesOnDisk(), 0u);
}

// The kit reports status 3 twice in one go. Only the first may call the handler and close the
// screen.
TEST_F(IDCardTest, CaptureScreenEndsOnceOnARepeatedFinish) {
    auto script = statusScript({3, 3});
    script.together = true;
    OVKSVerifyKitSimulator::setOcrScript(script);
    // This local name hides the fixture's capture() helper for the rest of the test.
    auto capture = std::make_shared<OVKSOcrDetectController>();
    int handed = 0;
    capture->completionHandler = [&handed](const nlohmann::json&) { ++handed; };
    // An extra screen between the root and the capture screen makes a second pop visible: one pop
    // leaves root and middle, two would leave the root alone. Directly on the root, a second pop
    // would change nothing and go unnoticed.
    auto middle = std::make_shared<UIViewController>();
    open(middle);
    open(capture);
    for (int i = 0; i < 6; ++i) {
        driver.advance(0.5);
        driver.runUntilIdle();
    }
    driver.settle(1);
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(navigation->topViewController(), middle);  // popped once, not twice
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(filesOnDisk(), 1u);  // the first picture, handed back; the repeated one is gone
}

TEST_F(IDCardTest, CaptureStatusReactions) {
    struct Case {
        std::vector<unsigned> statuses;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {{2}, "业务ID不可用"}, {{4}, "检测不通过"}, {{5}, "获取配置信息超时"}, {{6}, "拍摄超时"}, {{8}, "网络不可用"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        OVKSVerifyKitSimulator::setOcrScript(statusScript(c.statuses));
        auto capture = std::make_shared<OVKSOcrDetectController>();
        // Set before the screen opens. It selects the emblem side, whose title is expected below
        // whatever the status.
        capture->detectType = 2;
        open(capture);
        driver.advance(0.6);
        driver.runUntilIdle();
        EXPECT_TRUE(showsText(c.shown)) << driver.dumpViewTree();
        EXPECT_TRUE(showsText("国徽面拍摄"));
        // None of these statuses closes the screen by itself; the member has to leave it.
        EXPECT_EQ(navigation->topViewController(), capture);
        if (auto close = driver.findByAccessibilityLabel("关闭")) {
            driver.tap(close);
            driver.settle(1);
            EXPECT_EQ(navigation->topViewController(), root);
        }
        // Brings the stack back to the root even when no close button was found. The longer settle
        // gives a message time to go, so it isn't on screen for the next case.
        navigation->popToRootViewControllerAnimated(false);
        driver.settle(4);
    }
}

TEST_F(IDCardTest, DeniedCameraShowsTheSettingsAlert) {
    AVCaptureDevice::kvSetAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::Denied);
    OVKSVerifyKitSimulator::setOcrScript(statusScript({10}));
    auto capture = std::make_shared<OVKSOcrDetectController>();
    open(capture);
    driver.advance(0.6);
    driver.runUntilIdle();
    EXPECT_TRUE(driver.findByTextContaining("请开启相机权限")) << driver.dumpViewTree();
    ASSERT_TRUE(tapText("去设置"));
    EXPECT_EQ(UIApplication::kvOpenedURLs(), std::vector<std::string>{UIApplicationOpenSettingsURLString});

    // Permission is still denied at this point, yet the message is about the missing camera, so
    // availability decides before permission.
    AVCaptureDevice::kvSetCameraAvailable(false);
    navigation->popToRootViewControllerAnimated(false);
    driver.settle(1);
    QVAuthUtils::judgeCameraLimits();
    driver.settle(1);
    EXPECT_TRUE(showsText("摄像头不可用"));
}

}  // namespace

namespace {

TEST_F(IDCardTest, SecondCaptureOfASideReplacesTheFirst) {
    submitRealName();
    openScreen();
    capture(screen->mainView()->frontImageView());
    // Taken before the second capture, so the two values can be compared afterwards.
    const auto first = screen->frontParam();
    auto script = OVKSVerifyKitSimulator::ocrScript();
    script.cardName = "李四";
    OVKSVerifyKitSimulator::setOcrScript(script);
    // The retake goes through its own button rather than the picture slot, and the script change
    // above makes this reading carry another name.
    capture(screen->mainView()->againUploadButton());
    ASSERT_TRUE(first && screen->frontParam());
    EXPECT_NE(*first, *screen->frontParam());
    // The back side hasn't been taken yet, so these are the two front pictures: replacing one
    // doesn't delete its file at this moment.
    EXPECT_EQ(filesOnDisk(), 2u);
    capture(screen->mainView()->backImageView());
    start();
    // The second picture went: its reading names another person.
    EXPECT_TRUE(showsText("身份证信息与实名信息不一致"));
}

TEST_F(IDCardTest, CropAndScanRectangleFollowTheScreen) {
    struct Case {
        CGSize image, target, crop;
    };
    const std::vector<Case> cases = {
        {{400, 400}, {168, 110}, {400, 400 * 110 / 168.0}},  // wider target: full width kept
        {{400, 100}, {168, 110}, {100 * 168 / 110.0, 100}},  // taller target: full height kept
    };
    // The cut takes the target's proportions, not its size. For 168 by 110, a 400 by 400 image
    // keeps its width and is cut to a height of about 261.9; a 400 by 100 image keeps its height
    // and is cut to a width of about 152.7.
    for (const auto& c : cases) {
        // At scale 1 a point is one pixel, so the pixel sizes below can be compared with the sizes
        // in the table.
        UIGraphicsBeginImageContextWithOptions(c.image, true, 1);
        auto image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        auto crop = OVKSOcrMainView::cutImage(image, c.target.width, c.target.height);
        ASSERT_TRUE(crop);
        // The cut is widened to whole pixels on both edges.
        EXPECT_NEAR(crop->pixelWidth(), c.crop.width, 2);
        EXPECT_NEAR(crop->pixelHeight(), c.crop.height, 2);
    }
    // This profile's screen is 375 points wide, so a frame of 360 leaves 7.5 on either side.
    ASSERT_TRUE(KVDeviceProfile::setCurrent("iPhone8"));
    EXPECT_EQ(OVKSOcrDetectController::scanRect(), CGRectMake(7.5, 240, 360, 227));
    // The profile is shared by the whole program; without this, later tests would lay out for this
    // device.
    KVDeviceProfile::resetCurrent();
}

}  // namespace
