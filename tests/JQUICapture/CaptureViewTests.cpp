/*
 * Checks a capture screen, its options bar and its progress bar by laying them out in a window and
 * tapping them. A small subclass stands in for a finished screen and logs the handlers the taps
 * reach, while the fixture sets a device profile, builds the window from that screen size and runs
 * the main loop until the view has settled. The clock is manual, so the preview moves on only when
 * a test runs the loop or taps, which lets frame numbers be checked against elapsed time.
 */
#include <gtest/gtest.h>

#include "JQUI/Capture/JQMediaCaptureOptionsView.h"
#include "JQUI/Capture/JQMediaCaptureProgressView.h"
#include "JQUI/Capture/JQMediaCaptureView.h"
#include "Media/KVCameraFrames.h"
#include "UIKit/KVDeviceProfile.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "CaptureSupport.h"

namespace {

// A capture screen as the photo and video screens make it: the base with a
// configuration, recording which handlers the bar's buttons reached.
class TestCaptureView : public JQMediaCaptureView {
public:
    using JQMediaCaptureView::JQMediaCaptureView;
    // The base view takes its settings from here, so the photo configuration is enough to bring up
    // the camera and its preview.
    std::shared_ptr<JQMediaCaptureConfiguration> defaultCaptureConfiguration() override {
        return JQMediaCaptureConfiguration::defaultPhotoConfiguration();
    }
    // Neither override calls the base, so a tap leaves nothing but its entry in taps and the
    // screen stays up for the steps that follow.
    void closeBtnTapped(const id&) override { taps.push_back("close"); }
    void flashSwitchBtnTapped(const id&) override { taps.push_back("flash"); }
    std::vector<std::string> taps;
};

// The window is kept as a member so the tests can compare frames with its bounds and so that it
// outlives showCaptureView.
class CaptureViewTest : public kvtest::CaptureTest {
protected:
    // The window goes before the base teardown, which drains the main loop and resets UI and
    // camera state. The device profile is global, so it is put back to iPhoneX for whichever test
    // runs next.
    void TearDown() override {
        if (window_) window_->setHidden(true);
        window_.reset();
        kvtest::CaptureTest::TearDown();
        KVDeviceProfile::setCurrent("iPhoneX");
    }
    // The device must be set before the window is made, because the window copies its size from
    // the main screen. Layout is forced and the loop drained so that frames are final on return. A
    // second call replaces the fixture's window, as the loop over devices does.
    std::shared_ptr<TestCaptureView> showCaptureView(const std::string& device) {
        KVDeviceProfile::setCurrent(device);
        window_ = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        window_->makeKeyAndVisible();
        auto view = JQMediaCaptureView::create<TestCaptureView>(window_->bounds());
        window_->addSubview(view);
        view->layoutIfNeeded();
        RunLoop::main().runUntilIdle();
        return view;
    }
    std::shared_ptr<UIWindow> window_;
    KVTestDriver driver_;
};

// Layer positions are relative to the preview view, the others to their own parent. On iPhoneXR
// the width of 414 gives a picture 414 / 3 x 4 = 552 high in an area of 651, so it starts at 651 -
// 552 = 99.
TEST_F(CaptureViewTest, ThePreviewRestsOnTheBottomOfTheAreaLeftBetweenTheBars) {
    struct Case {
        const char* device;
        CGFloat barTop, previewHeight, layerTop, layerHeight, opsHeight, hintTop;
    } cases[] = {
        // 667 - 44 - 123: the 3:4 picture (375 / 3 x 4 = 500) fills the area.
        {"iPhone8", 0, 500, 0, 500, 123, 15},
        // 812 - 44 - 123 - 34 - 44: the picture sits 67 points down.
        {"iPhoneX", 44, 567, 67, 500, 123, 15},
        {"iPhoneXR", 44, 651, 99, 552, 123, 15},
    };
    for (const auto& c : cases) {
        auto view = showCaptureView(c.device);
        EXPECT_EQ(view->optionsView()->frame(), CGRectMake(0, c.barTop, window_->bounds().size.width, 44)) << c.device;
        EXPECT_EQ(view->previewView()->frame().origin.y, c.barTop + 44) << c.device;
        EXPECT_EQ(view->previewView()->frame().size.height, c.previewHeight) << c.device;
        EXPECT_EQ(view->previewLayer()->frame().origin.y, c.layerTop) << c.device;
        EXPECT_EQ(view->previewLayer()->frame().size.height, c.layerHeight) << c.device;
        // The operations area begins where the preview ends. On iPhoneX that is 44 + 44 + 567 =
        // 655, and 123 more reaches 778, which leaves 34 of the 812 points free below.
        EXPECT_EQ(view->operationsContainerView()->frame().origin.y, c.barTop + 44 + c.previewHeight) << c.device;
        EXPECT_EQ(view->operationsContainerView()->frame().size.height, c.opsHeight) << c.device;
        EXPECT_EQ(view->hintLabel()->frame().origin.y, c.hintTop) << c.device;
        EXPECT_EQ(view->captureIconView()->frame().origin.y, c.hintTop + 18 + 9) << c.device;
        EXPECT_EQ(view->captureIconView()->center().x, window_->bounds().size.width / 2) << c.device;
        // The two hidden buttons wait exactly on the capture icon's centre, the point they later
        // slide apart from.
        EXPECT_EQ(view->confirmRecordBtn()->center(), view->captureIconView()->center()) << c.device;
        EXPECT_TRUE(view->confirmRecordBtn()->isHidden() && view->deleteRecordBtn()->isHidden()) << c.device;
        EXPECT_TRUE(UIApplication::isStatusBarHidden()) << c.device;
        // The window's hold on the view and the local pointer are both given up before the status
        // bar is checked. This also clears the way for the next device.
        view->removeFromSuperview();
        view.reset();
        EXPECT_FALSE(UIApplication::isStatusBarHidden()) << c.device << ": shown again when the screen goes";
    }
}

TEST_F(CaptureViewTest, TheBarsButtonsReachTheScreenAndTheCameraSwitches) {
    auto view = showCaptureView("iPhoneX");
    const auto& bar = view->optionsView();
    EXPECT_TRUE(bar->confirmBtn()->isHidden());
    EXPECT_EQ(bar->closeBtn()->frame().origin.x, 9);
    // The right-hand buttons are placed from the window's edge inwards. With a width of 375 the
    // camera button ends at 360, and the flash button ends 20 points before the camera button
    // starts.
    EXPECT_EQ(CGRectGetMaxX(bar->cameraSwitchBtn()->frame()), window_->bounds().size.width - 15);
    EXPECT_EQ(CGRectGetMaxX(bar->flashSwitchBtn()->frame()), bar->cameraSwitchBtn()->frame().origin.x - 20);
    EXPECT_EQ(bar->flashSwitchBtn()->center().y, bar->closeBtn()->center().y);
    ASSERT_TRUE(bar->closeBtn()->currentImage()) << "the bundle's pictures are found";

    EXPECT_TRUE(driver_.tap(bar->closeBtn()));
    EXPECT_TRUE(driver_.tap(bar->flashSwitchBtn()));
    EXPECT_EQ(view->taps, (std::vector<std::string>{"close", "flash"}));

    // The preview shows the back camera, then the front one after a switch.
    // The preview follows the camera's 15 frames a second.
    RunLoop::main().runFor(1);
    // One second at 15 frames a second gives about 15, with some slack for where counting began.
    // The next second is measured from this value, so that check can be exact.
    const int64_t first = view->previewLayer()->kvShownFrameNumber();
    EXPECT_NEAR(static_cast<double>(first), 15, 1.5);
    RunLoop::main().runFor(1);
    EXPECT_EQ(view->previewLayer()->kvShownFrameNumber(), first + 15);
    EXPECT_TRUE(driver_.tap(bar->cameraSwitchBtn()));
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(view->mediaCaptureAgent()->currentCameraType(), 0u);
    RunLoop::main().runFor(0.2);
    // Front camera frames carry a fixed offset in their number. Taking it off makes them
    // comparable with the back camera's: 0.2 s at 15 frames a second adds 3 to first + 15.
    const int64_t front = view->previewLayer()->kvShownFrameNumber() - KVCameraFrontFrameOffset;
    EXPECT_NEAR(static_cast<double>(front), static_cast<double>(first + 15 + 3), 2.5)
        << "the front camera's frames (the tap's own time passes too)";
    EXPECT_TRUE(driver_.tap(bar->cameraSwitchBtn()));
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(view->mediaCaptureAgent()->currentCameraType(), 1u);

    view->showConfirmAndDeleteBtn();
    RunLoop::main().runFor(0.4);
    driver_.renderScreenToPNG((kvtest::pictureDir("JQUICapture") / "capture-view.png").string());
    // Moving a centred button by d leaves its outer edge 30 points from the window's side. A
    // button 60 wide in a window of 375 would move 187.5 - 30 - 30 = 127.5. Confirm goes right by
    // d and delete goes left by the same amount.
    const CGFloat d = window_->bounds().size.width / 2 - view->confirmRecordBtn()->frame().size.width / 2 - 30;
    EXPECT_FALSE(view->confirmRecordBtn()->isHidden());
    EXPECT_EQ(view->confirmRecordBtn()->transform().tx, d);
    EXPECT_EQ(view->deleteRecordBtn()->transform().tx, -d);
    view->hideConfirmAndDeleteBtn();
    EXPECT_TRUE(view->confirmRecordBtn()->isHidden() && view->deleteRecordBtn()->isHidden());
    EXPECT_EQ(view->confirmRecordBtn()->center(), view->captureIconView()->center());
    // In UIKit a view's center does not change with its transform, so comparing centres would not
    // reveal a leftover shift. The transform itself has to be identity again.
    EXPECT_TRUE(CGAffineTransformIsIdentity(view->deleteRecordBtn()->transform()));

    auto cut = JQMediaCaptureOptionsView::videoCutOptionsView();
    EXPECT_FALSE(cut->confirmBtn()->isHidden());
    EXPECT_TRUE(cut->flashSwitchBtn()->isHidden() && cut->cameraSwitchBtn()->isHidden());
    EXPECT_EQ(cut->confirmBtn()->currentTitle(), "完成");
}

// A mark is centred at ratio times the bar's width, so 0.3 of 300 gives 90. A ratio of 1.05 is
// still accepted and lands at 315, while 1.2 and -0.1 add no mark.
TEST_F(CaptureViewTest, ProgressMarksStayWithinTheBarAndComeOffNewestFirst) {
    auto bar = std::make_shared<JQMediaCaptureProgressView>(CGRectMake(0, 0, 300, 4));
    bar->deleteLastMark();  // none: nothing happens
    bar->setProgress(0.5);
    EXPECT_EQ(bar->progressLayer()->frame(), CGRectMake(0, 0, 150, 4));
    struct Case {
        double ratio;
        bool marked;
        CGFloat centre;
    } cases[] = {{0.3, true, 90}, {1.05, true, 315}, {1.2, false, 0}, {-0.1, false, 0}, {0, true, 0}};
    size_t marks = 0;
    for (const auto& c : cases) {
        bar->markAt(c.ratio);
        if (c.marked) ++marks;
        // A refused ratio must leave the count as it was: it runs 1, 2, 2, 2, 3 over the cases.
        // Stopping here on a mismatch also keeps back() from being called on an empty list.
        ASSERT_EQ(bar->markLayers().size(), marks) << c.ratio;
        if (c.marked) {
            EXPECT_EQ(CGRectGetMidX(bar->markLayers().back()->frame()), c.centre) << c.ratio;
            EXPECT_EQ(bar->markLayers().back()->frame().size, CGSizeMake(2, 4)) << c.ratio;
        }
    }
    // The newest mark is the one at ratio 0, although it lies furthest left. After its removal the
    // last one is the mark at 315, so the order is that of adding, not of position.
    bar->deleteLastMark();
    ASSERT_EQ(bar->markLayers().size(), 2u);
    EXPECT_EQ(CGRectGetMidX(bar->markLayers().back()->frame()), 315);
    // Counting sublayers shows that the removed mark also left the layer tree, not just the list
    // of marks.
    EXPECT_EQ(bar->layer()->sublayers().size(), 3u) << "the fill and two marks";
}

}  // namespace
