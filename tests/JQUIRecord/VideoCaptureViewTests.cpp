/*
 * Drives the recording view the way a finger would and checks clips, controls, merged video and
 * delegate calls together. A press of at least 0.2 s starts a clip and lifting the finger ends it;
 * the clips add up towards a minimum of 3 s, below which confirm refuses, and a maximum of 10 s,
 * which ends recording by itself. Confirm merges the clips into one file and opens a preview,
 * whose own confirm saves the video and hands the asset to the delegate. Files are finished on
 * another thread, so the helpers wait for idle before a test reads the result.
 */
#include <gtest/gtest.h>

#include "JQUI/Capture/JQVideoCaptureView.h"
#include "Media/KVCameraFrames.h"
#include "Media/PHAsset.h"
#include "UIKit/KVViewRenderer.h"
#include "RecordSupport.h"

namespace {

// Collects what the view reports, so a test can count the answers as well as look at them.
struct Results : JQVideoCaptureViewDelegate {
    std::vector<std::shared_ptr<PHAsset>> assets;
    int closes = 0;
    void videoCaptureViewDidFinishCaptureWithVideoAsset(JQVideoCaptureView&,
                                                        const std::shared_ptr<PHAsset>& asset) override {
        assets.push_back(asset);
    }
    void mediaCaptureViewCloseBtnDidTapped(JQMediaCaptureView&, const std::shared_ptr<UIButton>&) override {
        ++closes;
    }
};

class VideoCaptureViewTest : public kvtest::RecordTest {
protected:
    void SetUp() override {
        kvtest::RecordTest::SetUp();
        showWindow("iPhoneX");
        view_ = JQVideoCaptureView::initWithFrame(window->bounds());
        view_->setDelegate(results_);
        root->view()->addSubview(view_);
        view_->layoutIfNeeded();
        // Lets the camera start, so each test begins with a running session.
        RunLoop::main().runUntilIdle();
    }
    void TearDown() override {
        // A test that stops early between press() and release() would leave the finger down; it is
        // lifted while the view still exists.
        if (driver_.isTouching()) driver_.touchUp();
        view_.reset();
        kvtest::RecordTest::TearDown();
    }
    // A finger on the shutter icon, held and then lifted.
    void press() {
        const CGRect b = view_->captureIconView()->bounds();
        // Converting to a null view gives window coordinates, which is where the touch is placed.
        driver_.touchDown(view_->captureIconView()->convertPointToView(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)),
                                                                       nullptr));
    }
    // A clip's end and a merge finish files on the writer's thread; a loaded
    // machine can hold them past an idle wait's default, so these waits allow more.
    static constexpr double kWriterWait = 120;
    // Lifting the finger ends the clip, but its file is finished later; after this wait the clip
    // count and the total time can be read.
    void release() {
        driver_.touchUp();
        RunLoop::main().runUntilIdle(kWriterWait);
    }
    // The press is recognized after 0.2 s and recording starts there, so a clip is 0.2 s shorter
    // than the hold: hold(2.7) adds 2.5 s.
    void hold(double seconds) {
        press();
        driver_.advance(seconds);
        release();
    }
    // A failed assertion here leaves this helper but not the test that called it.
    void tap(const std::shared_ptr<UIView>& view) {
        ASSERT_TRUE(driver_.tap(view));
        RunLoop::main().runUntilIdle(kWriterWait);
    }
    double recorded() const { return CMTimeGetSeconds(view_->mediaCaptureAgent()->totalRecordingDuration()); }
    size_t clips() const { return view_->mediaCaptureAgent()->videoClipInfoArray().size(); }
    std::string icon() const { return pictureName(view_->captureIconView()->image()); }
    // The picture tells whether enough has been recorded: the "dis" one shows below 3 s, the other
    // from there on.
    std::string confirmPicture() const {
        return pictureName(view_->confirmRecordBtn()->imageForState(UIControlStateNormal));
    }
    // The capturing button exists just while a clip is being recorded, so its absence is part of
    // the idle state.
    bool controlsShown() const {
        return !view_->optionsView()->isHidden() && !view_->captureIconView()->isHidden() &&
               !view_->capturingButtonView();
    }
    bool shows(const std::string& text) const { return driver_.findByText(text) != nullptr; }
    void picture(const std::string& name) {
        EXPECT_TRUE(KVRenderViewToPNG(window, (kvtest::pictureDir("JQUIRecord") / (name + ".png")).string()));
    }

    std::shared_ptr<JQVideoCaptureView> view_;
    std::shared_ptr<Results> results_ = std::make_shared<Results>();
    KVTestDriver driver_;
};

TEST_F(VideoCaptureViewTest, EachPressRecordsOneClipAndTheBarMarksWhereItEnded) {
    EXPECT_EQ(view_->hintLabel()->text(), "长按拍摄 支持分段");
    EXPECT_EQ(icon(), "camera_take_photo_grey_ic");
    EXPECT_EQ(confirmPicture(), "common_nextstep_dis_ic");
    EXPECT_TRUE(view_->confirmRecordBtn()->isHidden() && view_->deleteRecordBtn()->isHidden());
    EXPECT_EQ(view_->progressView()->frame(), CGRectMake(0, CGRectGetMaxY(view_->previewView()->frame()), 375, 4));
    driver_.advance(0.2);  // the camera's first frames
    picture("recorder-idle");

    // Shorter than 0.2 s is a touch, not a press.
    hold(0.1);
    EXPECT_EQ(clips(), 0u);
    EXPECT_EQ(icon(), "camera_take_photo_grey_ic");

    // While held the controls give way to the capturing button, and the
    // hint follows the time recorded.
    press();
    // 0.2 s go to recognizing the press, so 1.0 s is recorded: the hint reads 1.0s and the bar
    // stands at 1 / 10 of the maximum.
    driver_.advance(1.2);
    EXPECT_EQ(icon(), "camera_take_photo_pressed_ic");
    EXPECT_TRUE(view_->optionsView()->isHidden());
    EXPECT_TRUE(view_->captureIconView()->isHidden());
    ASSERT_TRUE(view_->capturingButtonView());
    EXPECT_EQ(view_->capturingButtonView()->superview(), view_->operationsContainerView());
    // The hidden icon keeps its place, and the button that stands in for it has to be centred on
    // the same point under the finger.
    EXPECT_EQ(view_->capturingButtonView()->center(), view_->captureIconView()->center());
    EXPECT_EQ(view_->capturingButtonView()->bounds().size, CGSizeMake(100, 100));
    EXPECT_EQ(view_->hintLabel()->text(), "已拍1.0s");
    EXPECT_NEAR(view_->progressView()->progress(), 0.1, 0.01);
    picture("recorder-pressed");
    release();

    EXPECT_EQ(clips(), 1u);
    EXPECT_DOUBLE_EQ(recorded(), 1.0);
    EXPECT_TRUE(controlsShown());
    EXPECT_EQ(icon(), "camera_take_photo_grey_ic");
    EXPECT_EQ(view_->progressView()->markLayers().size(), 1u);
    // One second is below the minimum, so the picture stays the "dis" one even though the button
    // is about to appear.
    EXPECT_EQ(confirmPicture(), "common_nextstep_dis_ic");
    driver_.settle();
    EXPECT_FALSE(view_->confirmRecordBtn()->isHidden());
    EXPECT_FALSE(view_->deleteRecordBtn()->isHidden());

    // Too short to keep.
    tap(view_->confirmRecordBtn());
    EXPECT_TRUE(shows("太短啦, 最少拍摄3秒哦"));
    EXPECT_FALSE(view_->preview());
    driver_.advance(2.5);

    hold(2.7);  // 2.5 s more
    EXPECT_EQ(clips(), 2u);
    // 1.0 + 2.5 = 3.5 s, past the 3 s minimum, so the confirm picture changes.
    EXPECT_DOUBLE_EQ(recorded(), 3.5);
    EXPECT_EQ(view_->hintLabel()->text(), "已拍3.5s");
    EXPECT_EQ(view_->progressView()->markLayers().size(), 2u);
    EXPECT_EQ(confirmPicture(), "common_nextstep_ic");
    driver_.settle();
    picture("recorder-two-clips");

    // A deleted clip takes its mark and its time with it.
    tap(view_->deleteRecordBtn());
    // Delete works from the end: the 2.5 s clip goes and the first one, 1.0 s long, stays. That
    // falls below the minimum again, so the confirm picture goes back too.
    EXPECT_EQ(clips(), 1u);
    EXPECT_DOUBLE_EQ(recorded(), 1.0);
    EXPECT_EQ(view_->progressView()->markLayers().size(), 1u);
    EXPECT_EQ(confirmPicture(), "common_nextstep_dis_ic");
    tap(view_->deleteRecordBtn());
    EXPECT_EQ(clips(), 0u);
    EXPECT_TRUE(view_->confirmRecordBtn()->isHidden() && view_->deleteRecordBtn()->isHidden());
    driver_.advance(0.1);
    EXPECT_EQ(view_->hintLabel()->text(), "长按拍摄 支持分段");
}

TEST_F(VideoCaptureViewTest, ConfirmMergesTheClipsInOrderAndThePreviewSavesTheVideo) {
    hold(1.2);  // 1 s (the press begins after 0.2 s)
    driver_.advance(2.0);
    hold(2.2);  // 2 s, after a gap of more than 2 s
    ASSERT_DOUBLE_EQ(recorded(), 3.0);

    tap(view_->confirmRecordBtn());
    auto preview = view_->preview();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->superview(), view_);
    EXPECT_EQ(preview->frame(), view_->bounds());
    EXPECT_FALSE(view_->mediaCaptureAgent()->captureSession()->isRunning()) << "the camera rests under the preview";
    // The button has to take touches again after the merge, or a user coming back from the preview
    // could not confirm a second time.
    EXPECT_TRUE(view_->confirmRecordBtn()->isUserInteractionEnabled());

    // One file: the first clip, then the second, the pause between left out.
    const auto url = preview->videoURL();
    ASSERT_TRUE(url);
    // rfind with position 0 finds the text just at the start of the name, so this is a prefix
    // check.
    EXPECT_EQ(std::filesystem::path(url->path()).filename().string().rfind("video_captured", 0), 0u);
    auto info = KVProbeMedia(url->path());
    ASSERT_TRUE(info);
    EXPECT_NEAR(info->duration, 3.0, 0.15);
    // The camera numbers its frames through the pause as well. 0.5 s lies in the first clip and
    // 1.5 s is 0.5 s into the second, which began 1.0 + 2.0 + 0.2 = 3.2 s after the first. The
    // numbers are therefore 3 to 4 seconds of frames apart; clips merged in the wrong order would
    // give a negative difference.
    const auto early = frameNumberAt(url, 0.5), late = frameNumberAt(url, 1.5);
    ASSERT_TRUE(early && late);
    EXPECT_GE(*late - *early, KVCameraFramesPerSecond * 3) << "a second of the video and the 2 s pause between clips";
    EXPECT_LT(*late - *early, KVCameraFramesPerSecond * 4);
    driver_.advance(1.0);
    picture("recorder-preview");

    // Back: the clips stay and the camera runs again.
    tap(preview->cancelBtn());
    EXPECT_FALSE(preview->superview());
    EXPECT_TRUE(view_->mediaCaptureAgent()->captureSession()->isRunning());
    EXPECT_EQ(clips(), 2u);

    // Confirm again, and confirm the preview: the video is the delegate's.
    tap(view_->confirmRecordBtn());
    // Read again, because the second confirm may have opened a different preview from the one just
    // dismissed.
    preview = view_->preview();
    ASSERT_TRUE(preview && preview->superview());
    tap(preview->confirmBtn());
    RunLoop::main().runUntilIdle(kWriterWait);
    ASSERT_EQ(results_->assets.size(), 1u);
    EXPECT_EQ(results_->assets[0]->mediaType(), PHAssetMediaType::Video);
    auto saved = KVProbeMedia(results_->assets[0]->kvFilePath());
    ASSERT_TRUE(saved);
    EXPECT_NEAR(saved->duration, 3.0, 0.15);
}

TEST_F(VideoCaptureViewTest, ReachingTheMaximumWhileHeldEndsTheClipAndOpensThePreview) {
    press();
    // 0.2 s to recognize the press, 10 s of recording and 0.3 s beyond the maximum, all with the
    // finger still down.
    driver_.advance(10.5);
    RunLoop::main().runUntilIdle(kWriterWait);
    EXPECT_DOUBLE_EQ(recorded(), 10.0);
    EXPECT_TRUE(view_->maxRecordDurationReached());
    EXPECT_EQ(icon(), "camera_take_photo_disable_ic");
    EXPECT_FALSE(view_->captureGesture()->isEnabled());
    EXPECT_TRUE(controlsShown());
    auto preview = view_->preview();
    ASSERT_TRUE(preview) << "the preview opens without a tap on confirm";
    // The later release is ignored.
    release();
    EXPECT_EQ(clips(), 1u);

    tap(preview->cancelBtn());
    // Long enough to count as a press, so it is the disabled gesture that keeps the clip count at
    // 1.
    hold(1.0);
    EXPECT_EQ(clips(), 1u) << "no press records at the maximum";

    // Deleting the clip lets the user record again.
    tap(view_->deleteRecordBtn());
    EXPECT_EQ(clips(), 0u);
    EXPECT_FALSE(view_->maxRecordDurationReached());
    EXPECT_TRUE(view_->captureGesture()->isEnabled());
    EXPECT_EQ(icon(), "camera_take_photo_grey_ic");
    hold(1.2);
    EXPECT_EQ(clips(), 1u);
}

TEST_F(VideoCaptureViewTest, CloseAsksFirstOnlyWhenClipsWouldBeLost) {
    tap(view_->optionsView()->closeBtn());
    EXPECT_EQ(results_->closes, 1) << "nothing recorded: closes at once";

    hold(1.2);
    tap(view_->optionsView()->closeBtn());
    driver_.settle();
    // The count is still the one from the first close: the delegate hears nothing until the
    // question is answered.
    EXPECT_EQ(results_->closes, 1);
    auto message = driver_.findByTextContaining("你有已拍摄的视频");
    ASSERT_TRUE(message);
    EXPECT_EQ(KVTestDriver::visibleText(*message), "你有已拍摄的视频\n确定要退出且删除吗？");
    ASSERT_TRUE(driver_.tapText("取消"));
    driver_.settle();
    EXPECT_EQ(results_->closes, 1);
    EXPECT_EQ(clips(), 1u);

    tap(view_->optionsView()->closeBtn());
    driver_.settle();
    ASSERT_TRUE(driver_.tapText("退出"));
    driver_.settle();
    // The close before recording and this confirmed one; the cancelled one in between added
    // nothing.
    EXPECT_EQ(results_->closes, 1 + 1);
}

TEST_F(VideoCaptureViewTest, AFailedMergeKeepsTheClipsAndAFailedSaveKeepsThePreview) {
    // Records 3.5 s, above the minimum, so confirm goes on to the merge and not to the "too short"
    // message.
    hold(3.7);
    ASSERT_EQ(clips(), 1u);
    // The clip's file is gone: the merge cannot read it.
    const auto clipFile = view_->mediaCaptureAgent()->videoClipInfoArray()[0]->fileURL()->path();
    const auto kept = clipFile + ".kept";
    // Renamed rather than deleted, so the same clip can be put back and merged in the second half
    // of the test.
    std::filesystem::rename(clipFile, kept);
    tap(view_->confirmRecordBtn());
    EXPECT_FALSE(view_->preview());
    EXPECT_TRUE(shows("合成失败, 请重试"));
    // After a failed merge the user has to be able to go on: the button takes touches, the camera
    // runs and the clip is still there to retry.
    EXPECT_TRUE(view_->confirmRecordBtn()->isUserInteractionEnabled());
    EXPECT_TRUE(view_->mediaCaptureAgent()->captureSession()->isRunning());
    EXPECT_EQ(clips(), 1u);

    std::filesystem::rename(kept, clipFile);
    driver_.advance(2.5);
    tap(view_->confirmRecordBtn());
    auto preview = view_->preview();
    ASSERT_TRUE(preview);
    // Access is withdrawn after the merge has succeeded, so saving is the one step that can fail
    // here.
    PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Denied);
    tap(preview->confirmBtn());
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(results_->assets.empty());
    EXPECT_EQ(preview->superview(), view_) << "the preview stays";
}

TEST_F(VideoCaptureViewTest, TheFlashButtonFollowsTheTorch) {
    auto flash = view_->optionsView()->flashSwitchBtn();
    EXPECT_FALSE(flash->isHidden()) << "the back camera has a torch";
    EXPECT_EQ(pictureName(flash->imageForState(UIControlStateNormal)), "common_noflashlamp_ic");
    tap(flash);
    // In AVFoundation torch mode 1 is on and 0 is off; the button's picture has to change along
    // with the mode.
    EXPECT_EQ(view_->mediaCaptureAgent()->currentTorchMode(), 1);
    EXPECT_EQ(pictureName(flash->imageForState(UIControlStateNormal)), "common_flashlamp_ic");
    tap(flash);
    EXPECT_EQ(view_->mediaCaptureAgent()->currentTorchMode(), 0);
    EXPECT_EQ(pictureName(flash->imageForState(UIControlStateNormal)), "common_noflashlamp_ic");

    // The front camera has none.
    tap(view_->optionsView()->cameraSwitchBtn());
    EXPECT_TRUE(flash->isHidden());
}

TEST_F(VideoCaptureViewTest, LeavingTheWindowStopsTheCamera) {
    ASSERT_TRUE(view_->mediaCaptureAgent()->captureSession()->isRunning());
    // The test still holds the view, so the camera stops because the view left the window and not
    // because it was destroyed.
    view_->removeFromSuperview();
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(view_->mediaCaptureAgent()->captureSession()->isRunning());
}

}  // namespace
