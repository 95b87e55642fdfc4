/*
 * Drives the video preview with real movie files and a clock the tests advance, checking its
 * layout on three device profiles, its looped playback and its answer to an unplayable file.
 * show() sets the device, refreshes the shared device info and builds the view, in that order,
 * because the layout depends on both. The test movies carry a number in each frame at 10 frames a
 * second, so the picture itself tells which moment is playing. Loading goes on in the run loop, so
 * a test runs the loop to idle before it expects the view to be ready.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "JQDeviceKit/JQDeviceKit.h"
#include "JQUI/Capture/JQVideoCapturedPreviewView.h"
#include "Media/AVPlayer.h"
#include "Media/KVMovieFile.h"
#include "UIKit/KVViewRenderer.h"
#include "RecordSupport.h"

namespace {

class PreviewViewTest : public kvtest::RecordTest {
protected:
    void TearDown() override {
        preview_.reset();
        kvtest::RecordTest::TearDown();
        // The base tear-down has just put the profile back to iPhoneX; the shared manager outlives
        // the test and has to be configured again to match.
        JQDeviceKit::sharedManager()->configDeviceInfo();
    }
    // A recorded video of `seconds` (numbered frames, 10 a second) in tmp/.
    std::shared_ptr<NSURL> movie(double seconds) {
        const std::string path = NSTemporaryDirectory() + "video_captured.mp4";
        KVTestPatternMovie pattern{seconds, 240, 320, 10};
        // Each call writes to the same path, so the movie of an earlier case or test is removed
        // first.
        std::filesystem::remove(path);
        std::string reason;
        EXPECT_TRUE(KVWriteTestPatternMovie(path, pattern, &reason)) << reason;
        return NSURL::fileURLWithPath(path);
    }
    void show(const std::string& device, std::shared_ptr<NSURL> url) {
        showWindow(device);
        // Has to come after showWindow(), which switches the device profile, and before the view
        // is built and laid out.
        JQDeviceKit::sharedManager()->configDeviceInfo();
        preview_ = JQVideoCapturedPreviewView::initWithFrame(window->bounds(), std::move(url));
        window->addSubview(preview_);
        preview_->layoutIfNeeded();
    }
    std::string playPicture() const { return pictureName(preview_->playBtn()->imageForState(UIControlStateNormal)); }
    // The frame number the player shows now.
    std::optional<int64_t> shownFrame() const {
        auto item = preview_->playerView()->player()->currentItem();
        // Empty while there is no item or no picture yet, so callers that read the number assert
        // it first.
        return item && item->kvCurrentImage() ? KVTestPatternFrameNumber(item->kvCurrentImage()) : std::nullopt;
    }

    std::shared_ptr<JQVideoCapturedPreviewView> preview_;
    KVTestDriver driver_;
};

TEST_F(PreviewViewTest, ThePictureSitsWhereTheCameraPictureWasAboveTheOperationsArea) {
    struct Case {
        const char* device;
        // The picture is 4/3 as high as it is wide: 375 / 3 x 4 = 500 on the two wider devices.
        CGFloat playerTop, playerHeight, opsHeight, playTop, hintTop;
    } cases[] = {
        // 667 - 44 - 123: the 3:4 picture (500) fills the space.
        {"iPhone8", 44, 500, 123, 53, 8},
        // 812 - 44 - 123 - 34 - 44 = 567: the picture rests on the operations area.
        {"iPhoneX", 155, 500, 123, 53, 52},
        // 568 - 44 - 96 = 428 against 320 / 3 x 4 = 426.7: 1.3 points lower.
        {"iPhoneSE", 44 + (428 - 320.0 / 3 * 4), 320.0 / 3 * 4, 96, 37, 8},
    };
    for (const auto& c : cases) {
        show(c.device, movie(1.0));
        const CGFloat width = window->bounds().size.width;
        const CGRect player = preview_->playerView()->frame();
        EXPECT_NEAR(player.origin.y, c.playerTop, 1e-6) << c.device;
        EXPECT_NEAR(player.size.height, c.playerHeight, 1e-6) << c.device;
        EXPECT_EQ(player.size.width, width) << c.device;
        const CGFloat below = CGRectGetMaxY(player);
        // The progress bar and the operations area share the same top edge, so the bar covers the
        // area's first 4 points.
        EXPECT_EQ(preview_->playProgressView()->frame(), CGRectMake(0, below, width, 4)) << c.device;
        EXPECT_EQ(preview_->operationsContainerView()->frame(), CGRectMake(0, below, width, c.opsHeight)) << c.device;
        const CGRect play = preview_->playBtn()->frame();
        EXPECT_EQ(play, CGRectMake(width / 2 - 22, c.playTop, 44, 44)) << c.device;
        EXPECT_EQ(preview_->cancelBtn()->frame().origin.x, 30) << c.device;
        EXPECT_EQ(CGRectGetMaxX(preview_->confirmBtn()->frame()), width - 30) << c.device;
        EXPECT_EQ(preview_->cancelBtn()->center().y, CGRectGetMidY(play)) << c.device;
        EXPECT_EQ(preview_->confirmBtn()->center().y, CGRectGetMidY(play)) << c.device;
        const CGRect hint = preview_->hintLabel()->frame();
        EXPECT_EQ(hint.origin.y, c.hintTop) << c.device;
        EXPECT_EQ(hint.size.height, 28) << c.device;
        EXPECT_EQ(CGRectGetMidX(hint), width / 2) << c.device;
        EXPECT_EQ(preview_->hintLabel()->text(), "预览模式") << c.device;
        // The next case writes its movie to the same path, so this view is taken out and its
        // queued work is run first.
        preview_->removeFromSuperview();
        RunLoop::main().runUntilIdle();
    }
}

TEST_F(PreviewViewTest, PlaysInALoopAndThePlayButtonPausesOnlyOnceReady) {
    show("iPhoneX", movie(2.0));
    // Nothing is loaded yet: the button does nothing.
    EXPECT_FALSE(preview_->playBtn()->isEnabled());
    EXPECT_EQ(playPicture(), "commoditydetail_video_ic_play");
    driver_.tap(preview_->playBtn());
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(preview_->playBtn()->isEnabled());
    EXPECT_GT(preview_->playerView()->rate(), 0) << "a tap before it was ready paused nothing";
    EXPECT_EQ(playPicture(), "subject_subject_ic_pause");

    driver_.advance(1.0);
    // One second at 10 frames a second is frame 10, half of the 2 s movie.
    EXPECT_EQ(shownFrame(), 10);
    EXPECT_NEAR(preview_->playProgressView()->progress(), 0.5, 0.05);

    ASSERT_TRUE(driver_.tap(preview_->playBtn()));
    EXPECT_EQ(preview_->playerView()->rate(), 0);
    EXPECT_EQ(playPicture(), "subject_subject_ic_play");
    const auto pausedAt = shownFrame();
    // Still playing, the loop would go from 1 s to 6 s, three whole rounds of 2 s, and end near
    // frame 0 instead of 10.
    driver_.advance(5.0);
    EXPECT_EQ(shownFrame(), pausedAt) << "paused";

    ASSERT_TRUE(driver_.tap(preview_->playBtn()));
    EXPECT_EQ(playPicture(), "subject_subject_ic_pause");
    // Past the end it starts again from the first frame by itself.
    driver_.advance(1.0);
    // Playback has reached 2 s, the end; the idle run lets the restart happen. Half a second later
    // the frame is near 5, while a movie stopped at its end would show one near 19.
    RunLoop::main().runUntilIdle();
    driver_.advance(0.5);
    EXPECT_GT(preview_->playerView()->rate(), 0);
    ASSERT_TRUE(shownFrame());
    EXPECT_LT(*shownFrame(), 10) << "looped to the start";

    ASSERT_TRUE(KVRenderViewToPNG(window, (kvtest::pictureDir("JQUIRecord") / "preview.png").string()));
}

TEST_F(PreviewViewTest, AFileThatCannotPlayLeavesThePlayButtonDisabled) {
    const std::string path = NSTemporaryDirectory() + "video_captured.mp4";
    {
        // The inner braces close the stream, so the text is on disk before the view opens the
        // file.
        std::ofstream out(path);
        out << "not a movie";
    }
    show("iPhoneX", NSURL::fileURLWithPath(path));
    RunLoop::main().runUntilIdle();
    driver_.advance(1.0);
    EXPECT_EQ(preview_->playerView()->playerItem()->status(), AVPlayerItemStatus::Failed);
    EXPECT_FALSE(preview_->playBtn()->isEnabled());
}

}  // namespace
