/*
 * Tests of the start-up video screen, played on a clock the tests move themselves. The fixture
 * writes a bundle with a 5-second video, an 8-second video and a still picture, then show() puts
 * the controller in a window and lets the run loop load the video. Two counters follow the
 * outcome: the delegate's endPlay() calls and the stop notifications. They can differ, since the
 * notification may be posted again after the delegate has heard of the end. Most checks stop just
 * before and just after an expected moment to pin it down.
 */
#include <gtest/gtest.h>

#include "Media/AVFoundation.h"
#include "Dispatch/Dispatch.h"
#include "JQPlatform/JQPlatformAppDelegate.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/KVViewRenderer.h"
#include "Graphics/CGContext.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSNotificationCenter.h"
#include "QVStartUp/QVStartUpViewController.h"
#include "support/TestSupport.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIWindow.h"

namespace {

// Counts the calls instead of setting a flag, so that a second endPlay() would be noticed.
struct EndRecorder : QVStartUpViewControllerDelegate {
    int ends = 0;
    void endPlay() override { ++ends; }
};

class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        // The frame and pixel checks below rely on this profile's 375-point width. The test for a
        // bottom inset switches the profile before it shows the screen.
        KVDeviceProfile::setCurrent("iPhone8");  // no bottom safe-area inset
        AVAudioSession::sharedInstance()->resetForTesting();
        const auto videos = bundle_.path() / "QVStartUp.bundle";
        // The lengths set the times used below: the short video ends at 5 s and the long one at 8
        // s.
        kvtest::writeFile(videos / "startup_short.mp4", KVMovieFileData(5.0));
        kvtest::writeFile(videos / "startup_long.mp4", KVMovieFileData(8.0));
        writePreview(videos / "startup.png");
        NSBundle::setMainBundlePath(bundle_.str());
        // The block captures the fixture, so TearDown removes the observer before anything else.
        stopToken_ = NSNotificationCenter::defaultCenter()->addObserverForName(
            QVStartUpViewControllerStopNotification, nullptr, nullptr, [this](const NSNotification&) { ++stops_; });
    }
    void TearDown() override {
        NSNotificationCenter::defaultCenter()->removeObserver(stopToken_);
        // The window holds the controller as well, so both references are dropped. The run loop
        // then finishes the work still queued before the application and UI state are reset.
        window_.reset();
        screen_.reset();
        RunLoop::main().runUntilIdle();
        UIApplication::resetForTesting();
        KVTestDriver::resetUIState();
        KVDeviceProfile::resetCurrent();
        NSBundle::setMainBundlePath("");
        KVClock::useRealClock();
    }

    // A plain indigo picture in place of the designed preview, so that the
    // rendered screen can tell it from the white behind it.
    static void writePreview(const std::filesystem::path& path) {
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(25, 54), true, 1);
        // In 8-bit channels this is about red 64, green 51 and blue 128, the values the rendering
        // test looks for.
        CGContextSetRGBFillColor(UIGraphicsGetCurrentContext(), 0.25, 0.2, 0.5, 1);
        CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, 25, 54));
        // The image has to be taken while the context is still open; the next line closes it.
        auto image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        const auto png = UIImagePNGRepresentation(image);
        ASSERT_TRUE(png);
        kvtest::writeFile(path, *png);
    }

    // The screen in a visible window, as the app delegate shows it.
    void show() {
        screen_ = std::make_shared<QVStartUpViewController>();
        // The delegate is set before the window appears, because a video that cannot be loaded
        // ends the screen during show() and the call would otherwise be missed.
        screen_->setDelegate(recorder_);
        window_ = std::make_shared<UIWindow>();
        window_->setRootViewController(screen_);
        window_->makeKeyAndVisible();
        // Lets the loading finish, so callers find the video already playing or failed. The test
        // of the first frame sets up its window by hand in order to look before this happens.
        RunLoop::main().runUntilIdle();
    }

    kvtest::TempDir bundle_{"kv-startup"};
    std::shared_ptr<EndRecorder> recorder_ = std::make_shared<EndRecorder>();
    std::shared_ptr<QVStartUpViewController> screen_;
    std::shared_ptr<UIWindow> window_;
    KVTestDriver driver_;
    id stopToken_;
    int stops_ = 0;
};

TEST_F(StartUpTest, TheVideoPlaysToItsDurationThenEndsTheScreenOnce) {
    show();
    EXPECT_EQ(screen_->videoName(), "startup_short");
    EXPECT_EQ(screen_->playerItem()->status(), AVPlayerItemStatus::ReadyToPlay);
    EXPECT_EQ(screen_->avPlayer()->timeControlStatus(), AVPlayerTimeControlStatus::Playing);
    EXPECT_EQ(screen_->playerLayer()->videoGravity(), AVLayerVideoGravityResizeAspectFill);
    EXPECT_EQ(screen_->playerLayer()->superlayer(), screen_->view()->layer());

    // 4.9 s is just short of the 5-second video and the next 0.2 s passes its end, so the screen
    // can be ended neither early nor late.
    driver_.advance(4.9);
    EXPECT_EQ(recorder_->ends, 0);
    driver_.advance(0.2);
    EXPECT_EQ(recorder_->ends, 1);
    EXPECT_TRUE(screen_->ended());
    EXPECT_EQ(stops_, 1);
}

// The preview holds the screen until the first frame is decoded; then the
// video's own pictures show, frame by frame on the clock.
TEST_F(StartUpTest, TheVideoShowsItsDecodedFramesOnceTheFirstIsUp) {
    screen_ = std::make_shared<QVStartUpViewController>();
    screen_->setDelegate(recorder_);
    window_ = std::make_shared<UIWindow>();
    window_->setRootViewController(screen_);
    window_->makeKeyAndVisible();
    // Not loaded yet: the still is all there is.
    ASSERT_TRUE(screen_->preViewImage());
    EXPECT_FALSE(screen_->playerLayer()->isReadyForDisplay());
    EXPECT_EQ(screen_->startPlayerImageView()->superview(), screen_->view());
    const auto still = KVRenderViewToContext(screen_->view(), 1);
    // This is the middle of the screen. Blue near 128 means the indigo still is showing; the white
    // behind it would give 255.
    EXPECT_NEAR(still->pixelAtPoint(CGPointMake(187, 333)).b, 128, 3);

    RunLoop::main().runUntilIdle();
    ASSERT_EQ(screen_->avPlayer()->timeControlStatus(), AVPlayerTimeControlStatus::Playing);
    EXPECT_TRUE(screen_->playerLayer()->isReadyForDisplay());
    // The still is taken out of the view tree, not just covered, once a frame is ready.
    EXPECT_EQ(screen_->startPlayerImageView()->superview(), nullptr);
    EXPECT_EQ(KVTestPatternFrameNumber(screen_->playerLayer()->kvShownImage()), 0);

    driver_.advance(2);
    // Frame 20 after 2 s means the test pattern runs at ten frames a second.
    EXPECT_EQ(KVTestPatternFrameNumber(screen_->playerLayer()->kvShownImage()), 20);
    // On screen: the pattern's dark clock face in the middle, filled to the
    // screen's height, no indigo anywhere.
    const auto context = KVRenderViewToContext(screen_->view(), 1);
    ASSERT_TRUE(context);
    const KVRGBA centre = context->pixelAtPoint(CGPointMake(100, 300));
    // The three channels together must stay below 120, while the indigo still would add up to
    // about 243.
    EXPECT_LT(centre.r + centre.g + centre.b, 3 * 40);
    for (const CGPoint p : {CGPointMake(10, 10), CGPointMake(365, 650)}) {
        const KVRGBA pixel = context->pixelAtPoint(p);
        // Points near two opposite corners, so a still left behind or a video that does not fill
        // the screen to its edges would show up. A pixel counts as indigo only if both red and
        // blue match within 3.
        EXPECT_FALSE(std::abs(pixel.r - 64) <= 3 && std::abs(pixel.b - 128) <= 3) << p.x << "," << p.y;
    }
    EXPECT_TRUE(KVRenderViewToPNG(screen_->view(), (kvtest::pictureDir("QVStartUp") / "start-up.png").string(), 1));
}

TEST_F(StartUpTest, SkipShowsAfterThreeAndAHalfSecondsAndEndsOnTouchDown) {
    show();
    const auto& skip = screen_->skipBtn();
    EXPECT_TRUE(skip->isHidden());
    EXPECT_EQ(skip->titleForState(UIControlStateNormal), "跳过");
    const CGRect frame = skip->frame();
    // The button is 48 wide and ends 18 from the right edge, which puts its left side at 309.
    EXPECT_DOUBLE_EQ(frame.origin.x, 375 - 18 - 48);
    EXPECT_DOUBLE_EQ(frame.origin.y, 49);
    EXPECT_DOUBLE_EQ(frame.size.width, 48);
    EXPECT_DOUBLE_EQ(frame.size.height, 24);

    driver_.advance(3.4);
    EXPECT_FALSE(driver_.isVisible(*skip));
    // Completes 3.5 s, the moment at which the button appears.
    driver_.advance(0.1);
    EXPECT_TRUE(driver_.isVisible(*skip));

    // The finger going down is enough.
    driver_.touchDown(CGPointMake(CGRectGetMidX(skip->frame()), CGRectGetMidY(skip->frame())));
    EXPECT_EQ(recorder_->ends, 1);
    driver_.touchUp();
    // Lifting the finger must not end the screen a second time.
    EXPECT_EQ(recorder_->ends, 1);

    // The video's own end afterwards still announces itself, but the
    // delegate hears of the end only once.
    driver_.advance(5);
    EXPECT_EQ(recorder_->ends, 1);
    // One notification comes from the skip and one from the video reaching its end, as 3.5 s plus
    // 5 s is past its duration.
    EXPECT_EQ(stops_, 2);
}

TEST_F(StartUpTest, BackgroundPausesTheVideoAndReturningResumesIt) {
    show();
    driver_.advance(2);
    auto center = NSNotificationCenter::defaultCenter();
    center->postNotificationName(UIApplicationDidEnterBackgroundNotification);
    // Far longer than the video, so it would have ended here had it kept playing.
    driver_.advance(30);
    EXPECT_EQ(recorder_->ends, 0);

    center->postNotificationName(UIApplicationDidBecomeActiveNotification);
    // Playback goes on from 2 s: another 2.9 s reaches 4.9 s, and the following 0.2 s passes the
    // end.
    driver_.advance(2.9);
    EXPECT_EQ(recorder_->ends, 0);
    driver_.advance(0.2);
    EXPECT_EQ(recorder_->ends, 1);
}

TEST_F(StartUpTest, AnAudioInterruptionResumesAPausedVideo) {
    show();
    RunLoop::main().runUntilIdle();  // the session is taken on a background queue
    auto session = AVAudioSession::sharedInstance();
    EXPECT_TRUE(session->isActive());
    EXPECT_EQ(session->category(), AVAudioSessionCategoryPlayback);

    driver_.advance(1);
    screen_->avPlayer()->pause();  // what a phone call does
    session->kvPostInterruption();
    // The rate goes from 0 back to 1 through the notification alone, as the test does not call
    // play().
    EXPECT_EQ(screen_->avPlayer()->rate(), 1);
    // An unrelated notification changes nothing.
    screen_->avPlayer()->pause();
    NSNotification other{"SomethingElse", session, {}};
    screen_->handleAudioSessionNotificationChange(other);
    EXPECT_EQ(screen_->avPlayer()->rate(), 0);
    // A route change resumes the video too. It was paused at 1 s, so the end after a further 4.1 s
    // can come only if it is playing again.
    session->kvPostRouteChange();
    driver_.advance(4.1);
    EXPECT_EQ(recorder_->ends, 1);

    // Releasing the screen gives the session back, telling other apps.
    window_->setRootViewController(nullptr);
    // The window has already let go of the controller, so this drops the test's own reference. The
    // session is given back as the screen goes away.
    screen_.reset();
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(session->isActive());
    EXPECT_EQ(session->lastDeactivationOptions(), AVAudioSessionSetActiveOptionNotifyOthersOnDeactivation);
}

TEST_F(StartUpTest, AMissingVideoOrAStallEndsTheScreenAtOnce) {
    // Removed before show(), so the player item fails while loading and the screen ends without
    // the clock moving.
    std::filesystem::remove(bundle_.path() / "QVStartUp.bundle" / "startup_short.mp4");
    show();
    EXPECT_EQ(screen_->playerItem()->status(), AVPlayerItemStatus::Failed);
    EXPECT_EQ(recorder_->ends, 1);
    EXPECT_EQ(stops_, 1);

    // A fresh screen whose video stalls mid-way.
    kvtest::writeFile(bundle_.path() / "QVStartUp.bundle" / "startup_short.mp4", KVMovieFileData(5.0));
    // The second show() replaces both screen and window but keeps the same recorder, so its count
    // has to start again from 0.
    recorder_->ends = 0;
    show();
    driver_.advance(1);
    // Only 1 s of the 5 has played, so the end counted below comes from the stall and not from the
    // duration.
    screen_->playerItem()->kvPostPlaybackStalled();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(recorder_->ends, 1);
}

TEST_F(StartUpTest, AScreenWithABottomInsetPlaysTheLongVideoWithTheButtonLower) {
    // Replaces the profile chosen in SetUp, and must come before show() because the video and the
    // button position are settled by the time it returns.
    KVDeviceProfile::setCurrent("iPhoneX");
    auto app = UIApplication::launch("JQPlatformAppDelegate");
    ASSERT_TRUE(app);
    auto delegate = std::dynamic_pointer_cast<JQPlatformAppDelegate>(app->delegate());
    delegate->setWindow(std::make_shared<UIWindow>());
    show();
    EXPECT_EQ(screen_->videoName(), "startup_long");
    // 30 points lower than the 49 expected on the iPhone 8 profile.
    EXPECT_DOUBLE_EQ(screen_->skipBtn()->frame().origin.y, 79);
    driver_.advance(7.9);
    EXPECT_EQ(recorder_->ends, 0);
    driver_.advance(0.2);
    EXPECT_EQ(recorder_->ends, 1);
}

}  // namespace
