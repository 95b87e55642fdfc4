/*
 * Plays generated test-pattern movies on a manual clock and checks what player items, bound
 * players and the player view report. Running the main loop for a given time moves playback,
 * notifications and delayed work forward, so positions and frame numbers can be predicted.
 * Delegates and callbacks append to lists, and the tests compare these lists with the events the
 * elapsed time should have caused. The movies show ten numbered frames a second, so the frame on
 * screen tells the position. Clock and audio session are shared and are prepared in SetUp.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSNotificationCenter.h"
#include "JQUI/Media/AVAssetImageGenerator+JQFrames.h"
#include "JQUI/Media/AVCaptureDevice+JQDevices.h"
#include "JQUI/Media/AVPlayer+JQBinder.h"
#include "JQUI/Media/JQBasePlayerView.h"
#include "JQUI/Media/JQPlayerItem.h"
#include "Media/AVFoundation.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIApplication.h"
#include "support/TestSupport.h"

namespace {

class MediaViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        // A clock set by hand makes run-loop time exact, so a test can expect an event count or a
        // frame number after running for, say, 1.3 seconds.
        KVClock::useManualClock(1700000000.0);
        AVAudioSession::sharedInstance()->resetForTesting();
    }
    void TearDown() override {
        // Queued callbacks run before the interface state and the clock are reset, so they still
        // meet the state they were queued under.
        RunLoop::main().runUntilIdle();
        KVTestDriver::resetUIState();
        KVClock::useRealClock();
    }
    // A test-pattern movie (10 frames a second) as a file URL string.
    std::string movie(const std::string& name, double seconds) {
        const auto path = dir_.path() / name;
        // At ten frames a second frame n starts at n/10 seconds: a clip of 2.0 seconds shows frame
        // 12 at 1.2.
        kvtest::writeFile(path, KVMovieFileData(seconds));
        return NSURL::fileURLWithPath(path.string())->absoluteString();
    }
    static std::shared_ptr<NSURL> url(const std::string& text) { return NSURL::URLWithString(text); }

    kvtest::TempDir dir_{"kv-jqui-media"};
};

// Writes different kinds of event into one list of strings, so their order across kinds can be
// compared too. Ratios are printed with six decimals, hence "ratio 1.000000".
struct ItemEvents : JQPlayerItemDelegate {
    std::vector<std::string> events;
    void playerItemStatusChanged(JQPlayerItem&, long status) override {
        events.push_back("status " + std::to_string(status));
    }
    void playerItemLoadedTimeRatioChanged(JQPlayerItem&, double ratio) override {
        events.push_back("ratio " + std::to_string(ratio));
    }
    void playerItemPlaybackLikelyToKeepUpChanged(JQPlayerItem&, bool likely) override {
        events.push_back(std::string("keep up ") + (likely ? "yes" : "no"));
    }
    void playerItemDidPlayToEnd(JQPlayerItem&) override { events.push_back("end"); }
};

TEST_F(MediaViewTest, PlayerItemReportsItsOwnChangesToItsDelegate) {
    auto item = JQPlayerItem::initWithURL(url(movie("clip.mp4", 2.0)));
    auto events = std::make_shared<ItemEvents>();
    // Set before a player takes the item, so the first status change is not missed.
    item->setDelegate(events);
    auto player = AVPlayer::playerWithPlayerItem(item);
    player->play();
    // The clip lasts 2.0 seconds. The extra tenth carries playback past the end.
    RunLoop::main().runFor(2.1);
    // Status 1 means ready to play and status 2, further down, means failed, as AVFoundation
    // numbers them.
    EXPECT_EQ(events->events,
              (std::vector<std::string>{"status 1", "ratio 1.000000", "keep up yes", "end"}));

    // Another item's end is not this item's.
    auto other = AVPlayerItem::playerItemWithURL(url(movie("other.mp4", 1.0)));
    auto otherPlayer = AVPlayer::playerWithPlayerItem(other);
    otherPlayer->play();
    RunLoop::main().runFor(1.1);
    // Still the four events from before: the end of the other item was posted while this item's
    // delegate was set, and it did not get through.
    EXPECT_EQ(events->events.size(), 4u);

    // A delegate gone hears nothing, and the item's failure comes as status 2.
    auto broken = JQPlayerItem::initWithURL(url("file:///nowhere/none.mp4"));
    auto brokenEvents = std::make_shared<ItemEvents>();
    broken->setDelegate(brokenEvents);
    auto brokenPlayer = AVPlayer::playerWithPlayerItem(broken);
    // The missing file fails while the loop runs, without play() having been called.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(brokenEvents->events, std::vector<std::string>{"status 2"});
}

TEST_F(MediaViewTest, ABoundPlayerLoopsFromTheFirstFrameAndReportsEveryEnd) {
    auto item = AVPlayerItem::playerItemWithURL(url(movie("clip.mp4", 2.0)));
    auto player = AVPlayer::playerWithPlayerItem(item);
    auto layer = AVPlayerLayer::playerLayerWithPlayer(player);
    std::vector<long> statuses;
    // The numbers are AVPlayer's time control states: 0 paused, 1 waiting and 2 playing.
    registerStatusChangedCallback(player, [&](long s) { statuses.push_back(s); });
    EXPECT_FALSE(isPlaying(player));  // the status seen when observation began
    int finished = 0;
    registerPlayEndCallBack(player, [&] { ++finished; });
    setLoop(player, true);
    EXPECT_TRUE(isLoop(player));
    EXPECT_EQ(binder(player), binder(player));  // made once, kept by the player
    EXPECT_EQ(binder(player)->player(), player);

    player->play();
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(isPlaying(player));
    // The end comes at 2.0 and the clip starts over. The remaining 0.05 seconds lie within frame
    // 0, which lasts until 0.1.
    RunLoop::main().runFor(2.05);
    EXPECT_EQ(finished, 1);
    // Back at the very start, playing on: frame 0 is shown again.
    EXPECT_EQ(KVTestPatternFrameNumber(layer->kvShownImage()), 0);
    EXPECT_TRUE(isPlaying(player));
    // About 1.05 seconds into the second pass, which is frame 10. Another second then reaches the
    // second end.
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(KVTestPatternFrameNumber(layer->kvShownImage()), 10);
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(finished, 2);

    // Without looping the end stops the player; the callback still runs.
    setLoop(player, false);
    // Little of the third pass has been played, so 2.1 seconds reach its end once. With looping
    // off the player stays there.
    RunLoop::main().runFor(2.1);
    EXPECT_EQ(finished, 3);
    EXPECT_FALSE(isPlaying(player));
    // Waiting for the item, playing, then paused by the end; never the same twice in a row.
    EXPECT_EQ(statuses.front(), 1);
    EXPECT_EQ(statuses[1], 2);
    EXPECT_EQ(statuses.back(), 0);
    // adjacent_find returns the end of the list when no two neighbours are equal, so a status
    // reported twice in a row would fail here.
    EXPECT_EQ(std::adjacent_find(statuses.begin(), statuses.end()), statuses.end());

    // A later item is not watched: its end reaches no callback.
    auto next = AVPlayerItem::playerItemWithURL(url(movie("next.mp4", 1.0)));
    // The count stays at 3 after this item has played through, because the end callback is tied to
    // the item that was current when it was registered.
    player->replaceCurrentItemWithPlayerItem(next);
    player->play();
    RunLoop::main().runFor(1.1);
    EXPECT_EQ(finished, 3);

    cancelSafely(player);
    EXPECT_EQ(player->rate(), 0);
    EXPECT_FALSE(isPlaying(player));
}

TEST_F(MediaViewTest, FramesAndDefaultCaptureDevices) {
    auto asset = AVURLAsset::URLAssetWithURL(url(movie("clip.mp4", 3.0)));
    auto generator = jq_defaultAssetImageGeneratorWithAsset(asset);
    EXPECT_TRUE(generator->appliesPreferredTrackTransform());
    // 12/10 is 1.2 seconds, which falls on frame 12.
    auto image = jq_generateImageAtTime(generator, CMTimeMake(12, 10));
    ASSERT_TRUE(image);
    EXPECT_EQ(KVTestPatternFrameNumber(image->CGImage()), 12);
    // A file that cannot be read gives a null image, so callers have to check the result before
    // using it.
    EXPECT_FALSE(jq_generateImageAtTime(jq_defaultAssetImageGeneratorWithAsset(
                                            AVURLAsset::URLAssetWithURL(url("file:///nowhere.mp4"))),
                                        kCMTimeZero));

    // Guards the list and the queue name, which the handler writes on the generator's queue while
    // the main thread polls them.
    std::mutex mutex;
    std::vector<std::optional<int64_t>> frames;
    std::string queue;
    jq_generateCGImagesAsynchronouslyAtTime(generator, CMTimeMake(25, 10), [&](std::shared_ptr<UIImage> picture) {
        std::lock_guard lock(mutex);
        queue = dispatch_current_queue_label();
        // A failed picture would be stored as an empty entry. The wait would then end and the
        // comparison would fail, instead of the test hanging.
        frames.push_back(picture ? KVTestPatternFrameNumber(picture->CGImage()) : std::nullopt);
    });
    jq_generateCGImagesAsynchronouslyAtTime(generator, CMTimeMake(1, 1), nullptr);  // no handler: nothing to call
    // The condition takes the lock each time it is tested and releases it between tests, so the
    // handler can get in.
    ASSERT_TRUE(RunLoop::main().runUntil([&] {
        std::lock_guard lock(mutex);
        return !frames.empty();
    }, 30));
    // 25/10 is 2.5 seconds, hence frame 25. A single entry is expected, since the request without
    // a handler adds nothing.
    EXPECT_EQ(frames, std::vector<std::optional<int64_t>>{25});
    EXPECT_EQ(queue, dispatch_queue_get_label(generator->kvQueue()));

    AVCaptureDevice::kvReset();
    ASSERT_TRUE(jq_backCameraDevice());
    EXPECT_EQ(jq_backCameraDevice()->position(), AVCaptureDevicePosition::Back);
    EXPECT_TRUE(jq_frontCameraDevice()->hasMediaType(AVMediaTypeVideo));
    ASSERT_TRUE(jq_microphoneDevice());
    // A microphone faces neither way, so its position is unspecified and it has to be recognised
    // by its media type.
    EXPECT_EQ(jq_microphoneDevice()->position(), AVCaptureDevicePosition::Unspecified);
    EXPECT_TRUE(jq_microphoneDevice()->hasMediaType(AVMediaTypeAudio));
    // Taking away the front camera must turn its lookup into null without touching the back
    // camera. The reset below brings it back, as the device list is shared.
    AVCaptureDevice::kvSetDeviceAvailable(AVCaptureDeviceTypeBuiltInWideAngleCamera, AVCaptureDevicePosition::Front,
                                          false);
    EXPECT_FALSE(jq_frontCameraDevice());
    EXPECT_TRUE(jq_backCameraDevice());
    AVCaptureDevice::kvReset();
}

// Keeps one list per kind of event, because the tests look at rates, pauses or progress on their
// own. Of the three progress values just the first, the played fraction, is stored.
struct ViewEvents : JQBasePlayerViewDelegate {
    std::vector<float> rates;
    std::vector<bool> mutes;
    std::vector<long> statuses;
    std::vector<double> progress;
    std::vector<unsigned long> pauses;
    void playerViewPlayerRateChanged(JQBasePlayerView&, float rate) override { rates.push_back(rate); }
    void playerViewPlayerMuteStateChanged(JQBasePlayerView&, bool muted) override { mutes.push_back(muted); }
    void playerViewStatusChanged(JQBasePlayerView&, long status) override { statuses.push_back(status); }
    void playerViewPlayProgressChanged(JQBasePlayerView&, double p, double, double) override { progress.push_back(p); }
    void playerViewPausedForReason(JQBasePlayerView&, unsigned long reason) override { pauses.push_back(reason); }
};

class BasePlayerViewTest : public MediaViewTest {
protected:
    void SetUp() override {
        // The base goes first, so the manual clock and a fresh audio session are in place before
        // the view is made.
        MediaViewTest::SetUp();
        view_ = JQBasePlayerView::create(CGRectMake(0, 0, 200, 120));
        // The view has no player yet, so the rate reported when one is made reaches these lists.
        view_->setDelegate(events_);
    }
    std::shared_ptr<JQBasePlayerView> view_;
    std::shared_ptr<ViewEvents> events_ = std::make_shared<ViewEvents>();
};

TEST_F(BasePlayerViewTest, PlaysAURLOnceAndResumesTheSameStringWithoutANewItem) {
    EXPECT_FALSE(view_->player());
    EXPECT_TRUE(view_->playerLayer()->isHidden());  // nothing to show yet
    // An empty string is ignored: no player is made for it.
    view_->playVideoWithUrlString("");
    EXPECT_FALSE(view_->player());

    const std::string first = movie("a.mp4", 3.0);
    // Frame number 99 does not occur in a clip of 3.0 seconds, whose frames end at 29, so the
    // placeholder cannot be mistaken for the video.
    view_->setPlaceHolderImage(UIImage::imageWithCGImage(KVTestPatternFrame({}, 99)));
    EXPECT_FALSE(view_->placeHolderImageView()->isHidden());
    view_->playVideoWithUrlString(first);
    auto item = view_->playerItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(events_->rates.front(), 0);  // the starting rate, when the player was made
    // Readiness arrives through the run loop. Once status 1 has been reported, the placeholder
    // gives way to the video layer.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(events_->statuses, std::vector<long>{1});
    EXPECT_TRUE(view_->placeHolderImageView()->isHidden());
    EXPECT_FALSE(view_->playerLayer()->isHidden());
    EXPECT_EQ(view_->rate(), 1);

    RunLoop::main().runFor(1.0);
    view_->pause();
    // Playback goes on from 1.0, so half a second later the position is 1.5. A new item would have
    // started from zero and shown 0.5.
    view_->playVideoWithUrlString(first);  // the same string: resume
    EXPECT_EQ(view_->playerItem(), item);
    RunLoop::main().runFor(0.5);
    EXPECT_NEAR(CMTimeGetSeconds(view_->currentTime()), 1.5, 1e-6);

    const auto player = view_->player();
    view_->playVideoWithUrlString(movie("b.mp4", 2.0));  // another: a new item from zero, same player
    EXPECT_NE(view_->playerItem(), item);
    EXPECT_EQ(view_->player(), player);
    RunLoop::main().runUntilIdle();
    EXPECT_NEAR(CMTimeGetSeconds(view_->currentTime()), 0, 1e-6);
    EXPECT_EQ(KVTestPatternFrameNumber(view_->playerLayer()->kvShownImage()), 0);
}

TEST_F(BasePlayerViewTest, ReportsProgressAtTheIntervalAndPausesByReason) {
    // A sixtieth of a second is too short and is raised to a thirtieth. CMTimeCompare looks at the
    // time itself, so the timescale used to store it does not matter.
    view_->setObserverInterval(CMTimeMake(1, 60));
    EXPECT_EQ(CMTimeCompare(view_->observerInterval(), CMTimeMake(1, 30)), 0);
    view_->setObserverInterval(CMTimeMake(1, 2));
    view_->playVideoWithUrlString(movie("clip.mp4", 2.0));
    RunLoop::main().runUntilIdle();
    // Drops reports from the start of playback, so that the ones counted below come from the timed
    // run alone.
    events_->progress.clear();
    // With an interval of half a second the reports fall at 0.5 and 1.0, which makes two. The last
    // one is 1.0 of 2.0 seconds, a fraction of 0.5.
    RunLoop::main().runFor(1.01);
    ASSERT_EQ(events_->progress.size(), 2u);
    EXPECT_NEAR(events_->progress.back(), 0.5, 1e-6);

    auto center = NSNotificationCenter::defaultCenter();
    center->postNotificationName(UIApplicationWillResignActiveNotification);  // playing: paused, reason 1
    EXPECT_EQ(events_->pauses, std::vector<unsigned long>{1});
    EXPECT_EQ(view_->rate(), 0);
    center->postNotificationName(UIApplicationWillResignActiveNotification);  // paused already: nothing
    EXPECT_EQ(events_->pauses, std::vector<unsigned long>{1});

    view_->resume();
    UserInfo info;
    // The sender chooses the reason: the value stored under "reason" reaches the delegate
    // unchanged.
    info["reason"] = 7L;
    center->postNotificationName(JQBasePlayerViewToPauseNotification, nullptr, info);
    EXPECT_EQ(events_->pauses, (std::vector<unsigned long>{1, 7}));

    // The end: reason 2, and the view leaves the pause to the delegate.
    view_->resume();
    // Playback resumes at about 1.0, so 1.1 seconds are enough to pass the end at 2.0.
    RunLoop::main().runFor(1.1);
    EXPECT_EQ(events_->pauses, (std::vector<unsigned long>{1, 7, 2}));
    // At the end a plain resume has nothing left to play. Starting over goes back to frame 0 and
    // sets the rate to 1 again.
    view_->playFromBeginning();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(view_->rate(), 1);
    EXPECT_EQ(KVTestPatternFrameNumber(view_->playerLayer()->kvShownImage()), 0);
}

TEST_F(BasePlayerViewTest, MuteSwitchesTheAudioCategoryAndGravityThePlaceholderMode) {
    auto session = AVAudioSession::sharedInstance();
    // No URL has been given yet, so the mute call itself has to create the player that carries the
    // setting.
    view_->setMuted(true);  // makes the player
    ASSERT_TRUE(view_->player());
    EXPECT_EQ(events_->mutes, std::vector<bool>{true});
    // Muted playback uses the ambient category, which mixes with other apps' sound. With sound on,
    // the playback category takes over.
    EXPECT_EQ(session->category(), AVAudioSessionCategoryAmbient);
    view_->setMuted(false);
    EXPECT_EQ(session->category(), AVAudioSessionCategoryPlayback);
    view_->setMuted(true);
    const std::string clip = movie("clip.mp4", 2.0);
    view_->playVideoWithUrlString(clip);
    session->setCategory(AVAudioSessionCategoryPlayback);  // someone else changed it
    view_->playVideoWithUrlString(clip);                    // the same URL applies the stored one again
    EXPECT_EQ(session->category(), AVAudioSessionCategoryAmbient);

    // The placeholder has to scale the way the video does, or the picture would jump when the
    // first frame replaces it.
    view_->setVideoGravity(AVLayerVideoGravityResizeAspectFill);
    EXPECT_EQ(view_->placeHolderImageView()->contentMode(), UIViewContentMode::ScaleAspectFill);
    view_->setVideoGravity(AVLayerVideoGravityResizeAspect);
    EXPECT_EQ(view_->placeHolderImageView()->contentMode(), UIViewContentMode::ScaleAspectFit);
}

TEST_F(BasePlayerViewTest, FreezesTheCurrentFrameForATenthOfASecond) {
    // Without an item the result is null and not an empty picture.
    EXPECT_FALSE(view_->generateCurrentFrameImage());  // no item, no frame
    view_->playVideoWithUrlString(movie("clip.mp4", 3.0));
    RunLoop::main().runUntilIdle();
    // Playback was started by the idle run above, so 1.3 seconds later the position is on frame
    // 13.
    RunLoop::main().runFor(1.3);
    view_->pause();
    // The view listens for this notification, takes the current frame and lays it over the video
    // in an image view of its own.
    NSNotificationCenter::defaultCenter()->postNotificationName(JQBasePlayerViewMakeScreenshotNotification);
    ASSERT_FALSE(view_->currentFrameImageView()->isHidden());
    ASSERT_TRUE(view_->currentFrameImageView()->image());
    EXPECT_EQ(KVTestPatternFrameNumber(view_->currentFrameImageView()->image()->CGImage()), 13);
    // Rendered while the frozen frame is still shown, since it hides itself after a tenth of a
    // second on the run loop.
    KVRenderViewToPNG(view_, (kvtest::pictureDir("JQUIMedia") / "base-player-view.png").string(), 2);
    RunLoop::main().runFor(0.1);
    EXPECT_TRUE(view_->currentFrameImageView()->isHidden());

    // Forgets the item and the URL but keeps the player, which is left without a current item.
    view_->reset();
    EXPECT_FALSE(view_->playerItem());
    EXPECT_TRUE(view_->currentVideoUrl().empty());
    EXPECT_FALSE(view_->player()->currentItem());
}

}  // namespace
