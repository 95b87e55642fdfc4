/*
 * Asks for camera, microphone and photo permissions under chosen system states and checks the
 * handler's answer, the alert and the system's limited-library page. A settled permission answers
 * inside the call, an open question answers later through the main run loop, and a refused one
 * goes through an alert whose button decides whether there is an answer. The fixture launches an
 * application with its own bundle and window, since the alert needs a screen and quotes the
 * bundle's display name. Permission states and the device profile are shared across tests and have
 * to be put back.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Foundation/NSBundle.h"
#include "JQPlatform/JQPlatformAppDelegate.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Media/JQPhotoManager.h"
#include "JQUI/Popup/JQAlertView.h"
#include "Media/AVCaptureDevice.h"
#include "Media/PHLimitedLibraryPickerController.h"
#include "Media/PHPhotoLibrary.h"
#include "UIKit/KVDeviceProfile.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "support/RoutedWindow.h"
#include "support/TestSupport.h"

namespace {

class PhotoManagerTest : public ::testing::Test, protected kvtest::RoutedWindow {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        // Written before the bundle path is set and the application launched. The alert text
        // quotes this display name as part of the settings path.
        kvtest::writeFile(bundle_.path() / "Info.json", std::string(R"({"CFBundleDisplayName": "Korvane"})"));
        NSBundle::setMainBundlePath(bundle_.str());
        app_ = UIApplication::launch("JQPlatformAppDelegate");
        openWindow();  // the screen the alerts show on
        // Starts from unset permissions, whatever an earlier test has left behind.
        AVCaptureDevice::kvReset();
        PHPhotoLibrary::kvReset();
    }
    void TearDown() override {
        closeRoutedWindow();
        // Runs work still queued on the main loop while the application and the library state are
        // in place, before the lines below take them down.
        RunLoop::main().runUntilIdle();
        AVCaptureDevice::kvReset();
        PHPhotoLibrary::kvReset();
        UIApplication::resetForTesting();
        KVTestDriver::resetUIState();
        NSBundle::setMainBundlePath("");
        KVClock::useRealClock();
    }
    kvtest::TempDir bundle_{"kv-photo-manager"};
    std::shared_ptr<UIApplication> app_;
    KVTestDriver driver_;
};

TEST_F(PhotoManagerTest, AGrantedPermissionAnswersAtOnceAndAQuestionOnTheMainQueue) {
    AVCaptureDevice::kvSetAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::Authorized);
    std::vector<bool> answers;
    // The handler holds a reference to a local list. The check after the call shows that the
    // answer is already in it.
    JQPhotoManager::alertToCameraAuthorizationWithHandler([&](bool yes) { answers.push_back(yes); });
    EXPECT_EQ(answers, std::vector<bool>{true});  // before the call returned
    EXPECT_FALSE(driver_.findByText("提示"));

    struct Case {
        PHAuthorizationStatus answer;
        bool granted;
    } cases[] = {{PHAuthorizationStatus::Limited, true},
                 {PHAuthorizationStatus::Authorized, true},
                 {PHAuthorizationStatus::Denied, false}};
    for (const auto& c : cases) {
        // Makes the permission undecided again. Without it, the second round would find the
        // library limited already and be answered inside the call, and the check for an empty list
        // would fail.
        PHPhotoLibrary::kvReset();
        PHPhotoLibrary::kvSetAuthorizationAnswer(c.answer);
        std::vector<bool> got;
        const auto mainThread = std::this_thread::get_id();
        JQPhotoManager::alertToPhotoAuthorizationWithHandler([&](bool yes) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);  // the library answers on a global queue
            got.push_back(yes);
        });
        // Nothing has arrived yet: the answer waits on the main queue until the run loop turns.
        // Limited access then counts as a yes, just like full access.
        EXPECT_TRUE(got.empty());
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(got, std::vector<bool>{c.granted}) << static_cast<int>(c.answer);
    }
    // A library already limited answers yes at once.
    PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Limited);
    std::vector<bool> limited;
    JQPhotoManager::alertToPhotoAuthorizationWithHandler([&](bool yes) { limited.push_back(yes); });
    EXPECT_EQ(limited, std::vector<bool>{true});
}

TEST_F(PhotoManagerTest, ARefusedPermissionAlertsWithTheWayToSettings) {
    AVCaptureDevice::kvSetAuthorizationStatus(AVMediaTypeAudio, AVAuthorizationStatus::Denied);
    std::vector<bool> answers;
    JQPhotoManager::alertToAudioAuthorizationWithHandler([&](bool yes) { answers.push_back(yes); });
    driver_.settle(1);
    // Receives the part of the message that is to be set in bold. The argument is optional, as the
    // call without it further down shows.
    std::string bold;
    EXPECT_EQ(JQPhotoManager::alertMessage("麦克风", &bold), "您的麦克风功能好像没有打开，去“设置>Korvane”设置一下吧");
    EXPECT_EQ(bold, "设置>Korvane");
    ASSERT_TRUE(driver_.findByText("提示"));
    auto alert = driver_.findFirst<JQAlertView>();
    ASSERT_TRUE(alert);
    const auto shown = alert->noticeInfoLabel()->attributedText();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->string(), JQPhotoManager::alertMessage("麦克风"));
    // The settings path is set in the bold style.
    const size_t at = shown->utf16String().find(NSAttributedString(bold).utf16String());
    ASSERT_NE(at, std::u16string::npos);
    // Makes sure the font exists. If the lookup gave null, the comparison below could pass with no
    // font on either side.
    ASSERT_TRUE(JQStyleSpec::fontWithFontCode("14_bold"));
    EXPECT_EQ(shown->attributesAtIndex(at).font, JQStyleSpec::fontWithFontCode("14_bold"));
    // The start of the message must not be bold, or styling the whole text would pass as well.
    EXPECT_NE(shown->attributesAtIndex(0).font, JQStyleSpec::fontWithFontCode("14_bold"));
    EXPECT_TRUE(KVRenderScreenToPNG((kvtest::pictureDir("JQUIMedia") / "permission-alert.png").string()));
    driver_.tapText("去设置");
    driver_.settle(1);
    EXPECT_TRUE(answers.empty());  // going to the settings answers nothing
    const auto opened = UIApplication::kvOpenedURLs();
    EXPECT_NE(std::find(opened.begin(), opened.end(), UIApplicationOpenSettingsURLString), opened.end());

    // Restricted is treated like Denied. The answer list is still empty here, so the single false
    // at the end comes from closing this alert.
    PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Restricted);
    JQPhotoManager::alertToPhotoAuthorizationWithHandler([&](bool yes) { answers.push_back(yes); });
    driver_.settle(1);
    ASSERT_TRUE(driver_.findByTextContaining("您的相册功能好像没有打开"));
    driver_.tapText("关闭");
    driver_.settle(1);
    EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(PhotoManagerTest, LimitedAccessOpensTheSystemsPageAndARefusedLibraryTheAlert) {
    // Pairs a permission state and a system version with what should open: the page, the alert or
    // nothing. Limited access exists from iOS 14 on, so 13.7 opens nothing even when the state
    // says limited.
    struct Case {
        PHAuthorizationStatus status;
        const char* system;
        bool picker, alert;
    } cases[] = {{PHAuthorizationStatus::Limited, "15.4", true, false},
                 {PHAuthorizationStatus::Limited, "13.7", false, false},
                 {PHAuthorizationStatus::Authorized, "15.4", false, false},
                 {PHAuthorizationStatus::Denied, "15.4", false, true}};
    for (const auto& c : cases) {
        // A copy of the current profile is changed and set again, so just the system version
        // differs.
        auto profile = KVDeviceProfile::current();
        profile.systemVersion = c.system;
        KVDeviceProfile::setCurrent(profile);
        PHPhotoLibrary::kvSetAuthorizationStatus(c.status);
        JQPhotoManager::presentLimitAuthorizationInController(nav);
        driver_.settle(1);
        const auto label = std::to_string(static_cast<int>(c.status)) + " on " + c.system;
        // Null both when nothing is presented and when it is some other controller, so one
        // comparison covers the cases without the page.
        auto picker = std::dynamic_pointer_cast<PHLimitedLibraryPickerController>(nav->presentedViewController());
        EXPECT_EQ(picker != nullptr, c.picker) << label;
        EXPECT_EQ(driver_.findByTextContaining("您的相册功能好像没有打开") != nullptr, c.alert) << label;
        if (picker) {
            // Allowing all photos makes the access full and closes the page.
            EXPECT_TRUE(KVRenderScreenToPNG((kvtest::pictureDir("JQUIMedia") / "limited-library.png").string()));
            // The tap changes the library's state to full access. That does not reach the next
            // case, which sets its own state before it asks.
            ASSERT_TRUE(driver_.tapText("允许访问所有照片")) << label;
            driver_.settle(1);
            EXPECT_FALSE(nav->presentedViewController()) << label;
            EXPECT_EQ(PHPhotoLibrary::authorizationStatus(), PHAuthorizationStatus::Authorized) << label;
        }
        if (c.alert) {
            ASSERT_TRUE(driver_.tapText("关闭")) << label;
            driver_.settle(1);
        }
    }
    // The profile outlives the test and TearDown does not restore it, so it is put back here.
    KVDeviceProfile::setCurrent("iPhoneX");
}

}  // namespace
