/*
 * Tests the video player view by itself in a bare window, with its local caching proxy and the
 * manager that starts it. A test usually calls show, which builds a player and waits until its
 * item has loaded or failed, then moves the clock and touches the screen through the driver. What
 * was played is read from the picture itself, as the clip's test pattern carries its frame number,
 * and messages are read from a recording logger. Proxy and server are shared between tests, so
 * tests that depend on an empty cache clear it themselves.
 */
#include <functional>

#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSPathUtilities.h"
#include "Logging/Logging.h"
#include "QVVideoPlayer/QVVideoPlayer.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIWindow.h"
#include "VideoTestSupport.h"
#include "support/RecordingLogger.h"

namespace {

using videotest::env;

class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        env().server().reset();
        KVBrandVideos::install(env().server());  // the build's 8 s clip at 25 frames a second
        logger_ = std::make_shared<kvtest::RecordingLogger>();
        KVLog::add(logger_);
        window_ = std::make_shared<UIWindow>();
        window_->makeKeyAndVisible();
    }
    void TearDown() override {
        // Player and window go before the loop runs, so work still queued finds them released. The
        // logger stays attached until that work is done, and the real clock comes back last.
        player_.reset();
        window_.reset();
        RunLoop::main().runUntilIdle();
        KVLog::remove(logger_);
        KVTestDriver::resetUIState();
        KVClock::useRealClock();
    }
    // A player of the named video on the screen, loaded.
    void show(const std::string& name) {
        // An empty name is passed on as an empty address and not as a server address without a
        // file, so the player has nothing to ask for.
        player_ = QVVideoPlayer::initWithFrameURLString(window_->bounds(),
                                                        name.empty() ? "" : KVBrandVideos::url(env().server(), name));
        window_->addSubview(player_);
        // Failed ends the wait too, so callers check the status themselves. The 0.2 s that follow
        // count as played time: after a further second the clip stands at 1.2 s.
        kvtest::awaitAnswer([&] { return player_->playerItem()->status() != AVPlayerItemStatus::Unknown; });
        driver_.settle(0.2);
    }
    // The number is read from the picture on the layer, not worked out from the player's time, so
    // it shows whether the right frame was really drawn.
    std::optional<int64_t> frame() const { return KVTestPatternFrameNumber(player_->playerLayer()->kvShownImage()); }
    std::string timeText() const {
        auto text = player_->playTimeLabel()->attributedText();
        return text ? text->string() : player_->playTimeLabel()->text();
    }
    // The log is flushed first so that messages still queued are found. Part of a message is
    // enough, and the search covers what was recorded since SetUp.
    bool logged(const std::string& text) {
        KVLog::flushAll();
        for (const auto& r : logger_->records())
            if (r.message.find(text) != std::string::npos) return true;
        return false;
    }

    std::shared_ptr<kvtest::RecordingLogger> logger_;
    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<QVVideoPlayer> player_;
    KVTestDriver driver_;
};

TEST_F(VideoPlayerTest, ElapsedAndTotalTimesCountMinutesPastAnHour) {
    // Minutes are not carried into hours: 75 * 60 + 3 is 4503 seconds and reads 75:03.
    struct Case {
        unsigned long seconds;
        const char* text;
    } cases[] = {{0, "00:00"}, {59, "00:59"}, {60, "01:00"}, {75 * 60 + 3, "75:03"}, {100 * 60, "100:00"}};
    for (const auto& c : cases) EXPECT_EQ(QVVideoPlayer::toHHMMSS(c.seconds), c.text) << c.seconds;
}

TEST_F(VideoPlayerTest, PlaysThroughTheProxyByItselfAndATapTogglesIt) {
    show("clip.mp4");
    // Played through the local proxy, which started once.
    ASSERT_TRUE(player_->URL());
    // The player was given the origin's address but plays from the proxy's. The port settles it,
    // since the loopback host alone could be another local server.
    EXPECT_EQ(player_->URL()->host(), "127.0.0.1");
    EXPECT_EQ(player_->URL()->port(), QVVideoCacheProxy::shared().port());
    EXPECT_TRUE(QVVideoCacheManager::sharedInstance()->haveStarted());
    EXPECT_EQ(player_->playerItem()->status(), AVPlayerItemStatus::ReadyToPlay);
    EXPECT_TRUE(player_->isPlaying());
    EXPECT_EQ(player_->playButton()->alpha(), 0);
    EXPECT_TRUE(logged("视频准备播放"));
    EXPECT_TRUE(player_->isAudioInterruptedBySession());

    driver_.advance(1.0);
    // The 1.2 s played are cut to whole seconds in the text, while the slider keeps the fraction:
    // 1.2 / 8 is 0.15.
    EXPECT_EQ(timeText(), "00:01 / 00:08");
    EXPECT_NEAR(player_->slider()->value(), 1.2 / 8, 0.03);
    const auto shown = frame();
    ASSERT_TRUE(shown);
    EXPECT_NEAR(static_cast<double>(*shown), 30, 1);  // 1.2 s at 25 frames a second
    EXPECT_TRUE(KVRenderViewToPNG(window_, (kvtest::pictureDir("QVVideoPlayer") / "player-playing.png").string(), 1));

    driver_.tap(player_);  // pause
    driver_.settle(0.2);
    EXPECT_FALSE(player_->isPlaying());
    EXPECT_EQ(player_->playButton()->alpha(), 1);
    // Taken after the pause has settled, so the time must be exactly the same two seconds later.
    const auto at = CMTimeGetSeconds(player_->avPlayer()->currentTime());
    driver_.advance(2.0);
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(player_->avPlayer()->currentTime()), at);
    driver_.tap(player_);  // and on
    driver_.advance(1.0);
    EXPECT_TRUE(player_->isPlaying());
    EXPECT_GT(CMTimeGetSeconds(player_->avPlayer()->currentTime()), at + 0.9);

    // The end: back at the first frame, paused, the indicator shown.
    driver_.advance(8.0);
    EXPECT_FALSE(player_->isPlaying());
    EXPECT_EQ(player_->playButton()->alpha(), 1);
    EXPECT_EQ(frame(), 0);
    EXPECT_TRUE(logged("视频播放完毕"));
}

TEST_F(VideoPlayerTest, InTheBackgroundItPausesAndBecomingActiveItPlays) {
    show("clip.mp4");
    auto center = NSNotificationCenter::defaultCenter();
    // Away for five seconds: nothing plays meanwhile.
    const auto away = [&] {
        center->postNotificationName(UIApplicationDidEnterBackgroundNotification);
        driver_.settle(0.2);
        EXPECT_FALSE(player_->isPlaying()) << "paused in the background";
        EXPECT_EQ(player_->avPlayer()->rate(), 0);
        const double at = CMTimeGetSeconds(player_->avPlayer()->currentTime());
        driver_.advance(5);
        EXPECT_DOUBLE_EQ(CMTimeGetSeconds(player_->avPlayer()->currentTime()), at);
        center->postNotificationName(UIApplicationDidBecomeActiveNotification);
        driver_.settle(0.2);
    };
    // The cases run one after another on the same player, and each leaves it playing. That is why
    // a single tap pauses it in the second case, and why 9 s are enough to pass the end of the 8 s
    // clip in the third.
    struct Case {
        const char* record;
        std::function<void()> before;
    } cases[] = {
        {"it was playing", [] {}},
        {"the member had paused it",
         [&] {
             driver_.tap(player_);
             driver_.settle(0.2);
         }},
        {"it had ended", [&] { driver_.advance(9); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        c.before();
        away();
        EXPECT_TRUE(player_->isPlaying());
        EXPECT_EQ(player_->playButton()->alpha(), 0);
        const double at = CMTimeGetSeconds(player_->avPlayer()->currentTime());
        driver_.advance(1);
        EXPECT_GT(CMTimeGetSeconds(player_->avPlayer()->currentTime()), at + 0.9) << "and it moves on";
    }

    // Active again without having been away (a system alert closed): it plays.
    driver_.tap(player_);
    driver_.settle(0.2);
    // Without a paused player here, the check after the notification would prove nothing.
    ASSERT_FALSE(player_->isPlaying());
    center->postNotificationName(UIApplicationDidBecomeActiveNotification);
    driver_.settle(0.2);
    EXPECT_TRUE(player_->isPlaying());

    // A video that failed has nothing to play: it keeps its paused state.
    player_->removeFromSuperview();
    show("missing.mp4");
    ASSERT_EQ(player_->playerItem()->status(), AVPlayerItemStatus::Failed);
    center->postNotificationName(UIApplicationDidBecomeActiveNotification);
    driver_.settle(0.2);
    EXPECT_FALSE(player_->isPlaying());
    EXPECT_EQ(player_->playButton()->alpha(), 1);
}

TEST_F(VideoPlayerTest, DraggingTheSliderFreezesTheClockTextAndSeeksOnRelease) {
    show("clip.mp4");
    driver_.advance(1.0);
    // Both rectangles are converted to window coordinates, in which the touches are given.
    const CGRect slider = player_->slider()->convertRectToView(player_->slider()->bounds(), window_.get());
    const CGRect thumb = player_->slider()->kvThumbView()->convertRectToView(player_->slider()->kvThumbView()->bounds(), window_.get());
    const CGFloat y = CGRectGetMidY(thumb);
    driver_.touchDown(CGPointMake(CGRectGetMidX(thumb), y));
    EXPECT_TRUE(player_->isDragging());
    // The thumb's centre need not lie exactly at the value's place on the track, so that offset is
    // added to the middle. With the track from 100, 200 wide, a value of 0.15 and the thumb at
    // 135, the offset is 5 and the target 205: the finger moves 70, which is 0.35 of the width.
    const CGFloat half = slider.origin.x + slider.size.width * 0.5 + (CGRectGetMidX(thumb) - slider.origin.x -
                                                                      slider.size.width * player_->slider()->value());
    driver_.touchMove(CGPointMake(half, y));
    const float value = player_->slider()->value();
    EXPECT_NEAR(value, 0.5, 0.05);
    const std::string following = timeText();
    // The seconds are cut, not rounded: a value of 0.52 is 4.16 s and reads 00:04.
    EXPECT_EQ(following, QVVideoPlayer::toHHMMSS(static_cast<unsigned long>(8 * value)) + " / 00:08");
    driver_.advance(1.0);  // playback goes on, the text and the slider stay with the finger
    EXPECT_EQ(timeText(), following);
    EXPECT_FLOAT_EQ(player_->slider()->value(), value);

    driver_.touchUp();
    // Lifting the finger starts the seek, and the drag counts as over once the seek is done.
    // Reading the time earlier could still give the old position.
    kvtest::awaitAnswer([&] { return !player_->isDragging(); });
    EXPECT_FALSE(player_->isDragging());
    EXPECT_NEAR(CMTimeGetSeconds(player_->avPlayer()->currentTime()), 8 * value, 0.01);
    EXPECT_NEAR(static_cast<double>(frame().value_or(-1)), 8 * value * 25, 1);
}

TEST_F(VideoPlayerTest, LettingGoOfTheSliderBeforeTheVideoIsReadySeeksNowhere) {
    // Built by hand, because show would wait for the video to load and this test needs the moment
    // before that.
    player_ = QVVideoPlayer::initWithFrameURLString(window_->bounds(), KVBrandVideos::url(env().server(), "clip.mp4"));
    window_->addSubview(player_);
    ASSERT_FALSE(CMTIME_IS_VALID(player_->duration()));
    player_->sliderSliderTouchDown();
    player_->slider()->setValue(0.75);
    player_->sliderValueChanged();
    player_->updateProgress();
    // With no valid duration there is no time to seek to, so no seek will end the drag later. If
    // the flag stayed set, the clock text and slider would remain frozen.
    EXPECT_FALSE(player_->isDragging());  // let go, nothing to wait for
    kvtest::awaitAnswer([&] { return player_->playerItem()->status() == AVPlayerItemStatus::ReadyToPlay; });
    driver_.settle(0.1);
    EXPECT_TRUE(player_->isPlaying());
    EXPECT_LT(CMTimeGetSeconds(player_->avPlayer()->currentTime()), 0.5);  // from the start, not from 6 s
}

TEST_F(VideoPlayerTest, AVideoThatFailsShowsThePausedStateAndLogsTheError) {
    struct Case {
        const char* name;
    } cases[] = {{"missing.mp4"}, {""}};
    for (const auto& c : cases) {
        show(c.name);
        EXPECT_EQ(player_->playerItem()->status(), AVPlayerItemStatus::Failed) << c.name;
        EXPECT_FALSE(player_->isPlaying()) << c.name;
        EXPECT_EQ(player_->playButton()->alpha(), 1) << c.name;
        EXPECT_TRUE(logged("视频播放错误")) << c.name;
        driver_.tap(player_);  // a tap tries, and stays safe
        driver_.advance(1);
        player_->removeFromSuperview();
    }

    // The connection drops mid-way: the video stops where its data ends.
    KVBrandVideos::setDropAfter(env().server(), "clip.mp4", 40000);
    // A complete copy kept from an earlier play would be served from the cache, and the drop would
    // never be met.
    QVVideoCacheProxy::shared().deleteAllCaches();
    show("clip.mp4");
    ASSERT_TRUE(player_->isPlaying());
    // The limit of 9 s is longer than the clip, so the failure has time to come wherever the data
    // ends.
    kvtest::runClockUntil([&] { return player_->playerItem()->status() == AVPlayerItemStatus::Failed; }, 9);
    EXPECT_EQ(player_->playerItem()->status(), AVPlayerItemStatus::Failed);
    driver_.settle(0.2);
    EXPECT_FALSE(player_->isPlaying());
    EXPECT_EQ(player_->playButton()->alpha(), 1);
}

// An origin answered the asked range with the video's length of other
// bytes (the file from 1000 bytes on): the proxy cannot tell, and keeps
// them as the whole video. The player cannot read that copy; it is then
// forgotten, and the next play fetches the video again.
TEST_F(VideoPlayerTest, ACachedCopyThePlayerCannotReadIsForgottenAndFetchedAgain) {
    auto& proxy = QVVideoCacheProxy::shared();
    proxy.deleteAllCaches();
    const std::string origin = KVBrandVideos::url(env().server(), "clip.mp4");
    KVBrandVideos::setLie(env().server(), "clip.mp4", {.shift = 1000});
    // Fetched through the proxy without a player, so the wrong bytes reach the cache before
    // anything tries to decode them.
    const auto shifted = videotest::get(proxy.proxyURL(NSURL::URLWithString(origin))->absoluteString());
    ASSERT_TRUE(shifted.complete);
    ASSERT_TRUE(proxy.isCached(origin)) << "the lie named the asked range and length";
    KVBrandVideos::setLie(env().server(), "clip.mp4", {.times = 0});  // honest from now on

    show("clip.mp4");  // from the cached copy
    EXPECT_EQ(player_->playerItem()->status(), AVPlayerItemStatus::Failed);
    EXPECT_FALSE(proxy.isCached(origin));
    player_->removeFromSuperview();

    // A higher count after the next play shows that the video came from the origin again and not
    // from the cache.
    const int asked = KVBrandVideos::requestCount(env().server(), "clip.mp4");
    show("clip.mp4");
    ASSERT_EQ(player_->playerItem()->status(), AVPlayerItemStatus::ReadyToPlay);
    EXPECT_GT(KVBrandVideos::requestCount(env().server(), "clip.mp4"), asked);
    driver_.advance(1.0);
    EXPECT_NEAR(static_cast<double>(frame().value_or(-1)), 30, 1);
    // The video is ready before its whole file has to be there, so the test waits for the copy to
    // be completed.
    kvtest::awaitAnswer([&] { return proxy.isCached(origin); });
    EXPECT_TRUE(proxy.isCached(origin)) << "the honest copy is kept";
    player_->removeFromSuperview();

    // The lie met by the player itself: it fails, and nothing of it stays.
    proxy.deleteAllCaches();
    KVBrandVideos::setLie(env().server(), "clip.mp4", {.shift = 1000});
    show("clip.mp4");
    EXPECT_EQ(player_->playerItem()->status(), AVPlayerItemStatus::Failed);
    player_->removeFromSuperview();
    KVBrandVideos::setLie(env().server(), "clip.mp4", {.times = 0});
    show("clip.mp4");
    EXPECT_EQ(player_->playerItem()->status(), AVPlayerItemStatus::ReadyToPlay);
}

TEST_F(VideoPlayerTest, TheProxyStartLogsItsOutcome) {
    namespace fs = std::filesystem;
    auto& proxy = QVVideoCacheProxy::shared();
    auto manager = QVVideoCacheManager::sharedInstance();
    const fs::path folder = env().proxyCache();
    // Counts messages that match in full, with their file name, tag and level, so a result of 1
    // also rules out a second record. The failure is logged at the info level like the success.
    const auto records = [&](const std::string& text) {
        KVLog::flushAll();
        int n = 0;
        for (const auto& r : logger_->records())
            if (r.message == text && r.fileName == "QVVideoCacheManager" && r.tag == "QVVideoPlayer" &&
                r.flag == KVLogFlagInfo)
                ++n;
        return n;
    };
    // A file where the cache folder should be: the proxy cannot start.
    proxy.stop();
    fs::remove_all(folder);
    kvtest::writeFile(folder, std::string("in the way"));
    // The manager starts the proxy once and remembers it, so that memory is cleared before startup
    // is tried again.
    manager->kvResetForTesting();
    manager->startupVideoCache();
    // Having started means that the start was tried, not that it worked: the proxy is not running
    // here.
    EXPECT_TRUE(manager->haveStarted());
    EXPECT_FALSE(proxy.isRunning());
    EXPECT_EQ(records("Proxy Start Failure, Error Domain=QVVideoCacheProxy Code=1 \"cannot make the cache folder\""),
              1);
    const auto direct = QVVideoCacheManager::proxyURLWithOriginalURL(NSURL::URLWithString("http://127.0.0.1:9/a.mp4"));
    EXPECT_EQ(direct->absoluteString(), "http://127.0.0.1:9/a.mp4") << "played directly, not tried again";
    EXPECT_FALSE(proxy.isRunning());

    // With the file gone the proxy can make its folder again. This also leaves the shared proxy
    // running for later tests.
    fs::remove(folder);
    manager->kvResetForTesting();
    manager->startupVideoCache();
    EXPECT_TRUE(proxy.isRunning());
    EXPECT_EQ(records("Proxy Start Success"), 1);
}

TEST_F(VideoPlayerTest, EachPlayerRemovesTheOldVideoFolderAndTheProxyStartsOnce) {
    const std::string old = QVVideoCacheManager::oldVideoDirectoryPath();
    // The inner folder makes the old one non-empty, so removing it has to work recursively.
    std::filesystem::create_directories(std::filesystem::path(old) / "inside");
    show("clip.mp4");
    EXPECT_FALSE(std::filesystem::exists(old));
    const int port = QVVideoCacheProxy::shared().port();
    // Made again to show that the second player clears it too. That player is never put in a
    // window: creating it is enough.
    std::filesystem::create_directories(old);
    auto second = QVVideoPlayer::initWithFrameURLString(CGRectMake(0, 0, 100, 100),
                                                        KVBrandVideos::url(env().server(), "clip.mp4"));
    EXPECT_FALSE(std::filesystem::exists(old));
    // An unchanged port shows that the second player used the running proxy.
    EXPECT_EQ(QVVideoCacheProxy::shared().port(), port);
    EXPECT_EQ(second->URL()->port(), port);
    EXPECT_EQ(QVVideoCacheProxy::shared().maxCacheLength(), kQVVideoCacheMaxLength);
}

}  // namespace
