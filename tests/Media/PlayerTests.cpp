/*
 * Checks movie probing, playback, frame grabbing and export against generated test-pattern movies
 * whose pictures carry their own frame number. Bytes are made in memory, sometimes patched to be
 * wrong, written to a temporary folder and loaded through a file URL. Playback runs on a manual
 * clock moved by the main run loop, so at 10 frames a second an elapsed time maps to an exact
 * frame number. The fixture keeps the item, the layer and the counts of end and failure
 * notifications, and the export tests build on the same fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSNotificationCenter.h"
#include "Media/AVFoundation.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIView.h"
#include "support/MovieHeaderPatch.h"
#include "support/TestSupport.h"

namespace {

// Offset of the first `type` box's type field in a movie's bytes.
size_t boxType(const std::vector<uint8_t>& bytes, const char* type) {
    // The search compares exactly four bytes, so the type must have four characters and its
    // terminating zero is left out. A type that is not there gives npos, which a caller has to
    // rule out before using it as an index.
    auto it = std::search(bytes.begin(), bytes.end(), type, type + 4);
    return it == bytes.end() ? std::string::npos : static_cast<size_t>(it - bytes.begin());
}

// The test-pattern movie (10 frames a second) with its header changed.
std::vector<uint8_t> movieWithVideoSize(double seconds, uint16_t width, uint16_t height) {
    auto bytes = KVMovieFileData(seconds);
    // The sample entry inside "stsd" (the brands in "ftyp" name "avc1" too).
    const size_t stsd = boxType(bytes, "stsd");
    // Starts at "stsd" and not at the front, because the same four letters among the brands would
    // match first and the patch would land in the wrong box.
    const auto find = [&](std::string_view type) {
        return std::search(bytes.begin() + static_cast<std::ptrdiff_t>(stsd), bytes.end(), type.begin(), type.end());
    };
    // The sample entry is named after the codec the movie was written with, so both names are
    // tried.
    auto entry = find("avc1");
    if (entry == bytes.end()) entry = find("mp4v");
    const size_t at = static_cast<size_t>(entry - bytes.begin());
    // Visual sample entry: 6 reserved, 2 index, 16 pre-defined, then the size.
    const size_t size = at + 4 + 24;
    // Numbers in a movie file are stored high byte first: a width of 7680 is 0x1E00 and becomes
    // the bytes 1E 00. Only the claimed size changes; the coded frames stay 192 by 108.
    bytes[size] = width >> 8, bytes[size + 1] = width & 0xff;
    bytes[size + 2] = height >> 8, bytes[size + 3] = height & 0xff;
    return bytes;
}

// Overwrites the handler type in place with another of the same length, so no box size or offset
// in the file has to be corrected. The track keeps its data but no longer counts as video.
std::vector<uint8_t> movieWithSoundOnly(double seconds) {
    auto bytes = KVMovieFileData(seconds);
    const size_t at = boxType(bytes, "vide");  // the handler type of the only track
    std::memcpy(&bytes[at], "soun", 4);
    return bytes;
}

// Holds what the tests look at after the run loop has moved on: the loaded item, its layer and how
// many end and failure notifications came. The tests run on the main loop with a manual clock, so
// waiting 30 seconds of playback does not mean 30 real seconds.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().adoptCurrentThreadAsMain();
        KVClock::useManualClock(1700000000.0);
        auto center = NSNotificationCenter::defaultCenter();
        // No sender is given, so the notification counts for whichever item posts it. A test that
        // loads several movies in turn adds them up in the same counters.
        tokens_.push_back(center->addObserverForName(AVPlayerItemDidPlayToEndTimeNotification, nullptr, nullptr,
                                                     [this](const NSNotification&) { ++ends_; }));
        tokens_.push_back(center->addObserverForName(AVPlayerItemFailedToPlayToEndTimeNotification, nullptr, nullptr,
                                                     [this](const NSNotification&) { ++failures_; }));
    }
    void TearDown() override {
        // The observer blocks capture the fixture, so they are removed before it goes away, and
        // before the loop is drained, so that work still queued can't count any more. The real
        // clock comes back last, because it is shared with other tests.
        for (auto& t : tokens_) NSNotificationCenter::defaultCenter()->removeObserver(t);
        RunLoop::main().runUntilIdle();
        KVClock::useRealClock();
    }
    // Writes the bytes under the given name in the temporary folder and returns the file's URL.
    // Using a name twice in one test means the same path.
    std::shared_ptr<NSURL> movie(const std::string& name, const std::vector<uint8_t>& bytes) {
        const auto path = dir_.path() / name;
        kvtest::writeFile(path, bytes);
        return NSURL::fileURLWithPath(path.string());
    }
    // Making a movie is the costly part, so its bytes are kept by length and only the file is
    // written again. The map is a member, so it lasts for one test.
    std::shared_ptr<NSURL> clip(const std::string& name, double seconds) {
        if (!clips_.count(seconds)) clips_[seconds] = KVMovieFileData(seconds);
        return movie(name, clips_[seconds]);
    }
    // A player of the movie with a layer, loaded.
    std::shared_ptr<AVPlayer> load(const std::shared_ptr<NSURL>& url) {
        // The item and the layer stay in the fixture while the player belongs to the caller. A
        // second load replaces both, so item_ and layer_ refer to the movie loaded last. Draining
        // the loop lets loading finish, so the status is already ReadyToPlay or Failed on return.
        item_ = AVPlayerItem::playerItemWithURL(url);
        auto player = AVPlayer::playerWithPlayerItem(item_);
        layer_ = AVPlayerLayer::playerLayerWithPlayer(player);
        layer_->setFrame(CGRectMake(0, 0, 192, 108));
        RunLoop::main().runUntilIdle();
        return player;
    }
    // Reads the number back from the picture the layer shows, so it checks decoding and display
    // and not just the player's time. An empty result equals no number, so a comparison fails
    // cleanly; a test that dereferences it has to check it first.
    std::optional<int64_t> shownFrame() const { return KVTestPatternFrameNumber(layer_->kvShownImage()); }

    kvtest::TempDir dir_{"kv-media"};
    std::map<double, std::vector<uint8_t>> clips_;
    std::vector<id> tokens_;
    std::shared_ptr<AVPlayerItem> item_;
    std::shared_ptr<AVPlayerLayer> layer_;
    int ends_ = 0;
    int failures_ = 0;
};

TEST_F(PlayerTest, ProbeReadsTheHeaderAndRefusesWhatIsNoPlayableVideo) {
    const auto good = KVMovieFileData(3.0);
    std::string reason;
    auto info = KVProbeMediaData(good.data(), good.size(), &reason);
    ASSERT_TRUE(info) << reason;
    EXPECT_NEAR(info->duration, 3.0, 0.05);
    ASSERT_TRUE(info->videoTrack());
    EXPECT_EQ(info->videoTrack()->width, 192);
    EXPECT_EQ(info->videoTrack()->height, 108);
    // The movie is made at 10 frames a second, which the other tests rely on when they turn
    // seconds into frame numbers.
    EXPECT_NEAR(info->videoTrack()->frameRate, 10, 0.01);

    // Each case pairs broken bytes with a part of the expected reason. The 200 bytes of the cut
    // header still open but yield no track, so their reason differs from that of plain text. The
    // 4000 by 4000 movie has both sides below 4096 and is still refused, so the limit covers the
    // number of pixels as well as the sides.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"empty", {}, "cannot open"},
        {"text", {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'}, "cannot open"},
        {"header cut off", std::vector<uint8_t>(good.begin(), good.begin() + 200), "no video track"},
        {"sound only", movieWithSoundOnly(1.0), "no video track"},
        {"8K", movieWithVideoSize(1.0, 7680, 4320), "over the 4096 px limit"},
        {"too many pixels", movieWithVideoSize(1.0, 4000, 4000), "over the 4096 px limit"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that a reason left from the one before can't satisfy the
        // search below.
        reason.clear();
        EXPECT_FALSE(KVProbeMediaData(c.bytes.data(), c.bytes.size(), &reason)) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    }
}

// The duration is the header's, as long as the sample tables could hold it:
// one far beyond them is refused, so nothing is sized by the claim.
TEST_F(PlayerTest, ProbeBoundsTheDurationByWhatTheTracksHold) {
    const auto clip = KVMovieFileData(8.0);  // 80 frames
    // The header's duration is its number divided by its timescale: 4000 at 1000 is 4 s, and
    // 1002240000 at 1000 is 1002240 s or 11.6 days. Going by the label, the bound is twice the 8 s
    // of frames plus a minute, 16 + 60 = 76 s, so 20 s passes and 77 s is just over. A timescale
    // of 0 gives no duration at all and is refused with the same words.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        double duration;  // 0: refused
    } cases[] = {
        {"as made", clip, 8},
        {"the header claims less", kvtest::withMovieDuration(clip, 1000, 4000), 4},
        {"the header claims 20 s, within twice the frames and a minute", kvtest::withMovieDuration(clip, 1000, 20000),
         20},
        {"the header claims 77 s", kvtest::withMovieDuration(clip, 1000, 77000), 0},
        {"the header claims 136 years", kvtest::withMovieDuration(clip, 1, 0xFFFFFFFFu), 0},
        {"the header claims 11.6 days", kvtest::withMovieDuration(clip, 1000, 1002240000u), 0},
        {"no timescale in the movie or track headers", kvtest::withTimescales(clip, 0), 0},
        {"no timescale in the movie header", kvtest::withMovieDuration(clip, 0, 8000), 0},
    };
    for (const auto& c : cases) {
        std::string reason;
        const auto info = KVProbeMediaData(c.bytes.data(), c.bytes.size(), &reason);
        if (c.duration == 0) {
            EXPECT_FALSE(info) << c.name;
            EXPECT_NE(reason.find("the header claims"), std::string::npos) << c.name << ": " << reason;
            continue;
        }
        ASSERT_TRUE(info) << c.name << ": " << reason;
        EXPECT_NEAR(info->duration, c.duration, 0.05) << c.name;
        ASSERT_TRUE(info->videoTrack()) << c.name;
        // The frame count comes from the track and stays at 80 whatever length the header claims.
        EXPECT_EQ(info->videoTrack()->frameCount, 80) << c.name;
    }
}

TEST_F(PlayerTest, AssetDescribesItsTracks) {
    auto asset = AVURLAsset::URLAssetWithURL(clip("clip.mp4", 2.0));
    EXPECT_NEAR(CMTimeGetSeconds(asset->duration()), 2.0, 0.05);
    auto video = asset->tracksWithMediaType(AVMediaTypeVideo);
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0]->naturalSize(), CGSizeMake(192, 108));
    EXPECT_EQ(video[0]->preferredTransform(), CGAffineTransformIdentity);
    EXPECT_TRUE(asset->tracksWithMediaType(AVMediaTypeAudio).empty());
    EXPECT_TRUE(asset->isPlayable());

    // The scheme is the point here: this is no file URL, and loading the duration has to return
    // false and fill in the error instead of giving a zero duration.
    auto web = AVURLAsset::URLAssetWithURL(NSURL::URLWithString("ftp://127.0.0.1/clip.mp4"));
    NSErrorPtr error;
    EXPECT_FALSE(web->loadDuration(&error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, AVErrorContentIsUnavailable);
}

TEST_F(PlayerTest, PlaysDecodedFramesOnTheClockAndPausingHoldsThem) {
    auto player = load(clip("clip.mp4", 4.0));
    std::vector<AVPlayerItemStatus> statuses{item_->status()};
    EXPECT_EQ(item_->status(), AVPlayerItemStatus::ReadyToPlay);
    EXPECT_NEAR(CMTimeGetSeconds(item_->duration()), 4.0, 0.05);
    EXPECT_EQ(item_->presentationSize(), CGSizeMake(192, 108));
    // Ready but not playing: the first frame is up.
    EXPECT_TRUE(layer_->isReadyForDisplay());
    EXPECT_EQ(shownFrame(), 0);

    player->play();
    EXPECT_EQ(player->timeControlStatus(), AVPlayerTimeControlStatus::Playing);
    // 1.5 s at 10 frames a second is frame 15. The 30 s after the pause are far longer than the
    // movie, so a timeline that kept running would have reached the end.
    RunLoop::main().runFor(1.5);
    EXPECT_EQ(shownFrame(), 15);
    player->pause();
    EXPECT_NEAR(CMTimeGetSeconds(player->currentTime()), 1.5, 1e-6);
    RunLoop::main().runFor(30);
    EXPECT_EQ(shownFrame(), 15);
    EXPECT_EQ(ends_, 0);

    player->play();
    // Goes on from 1.5 s, not from the 31.5 s that have passed: 1.5 + 1.0 = 2.5 s is frame 25.
    // Another 1.4 s makes 3.9, just short of the end, and 0.2 more makes 4.1, past it.
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(shownFrame(), 25);
    RunLoop::main().runFor(1.4);
    EXPECT_EQ(ends_, 0);
    RunLoop::main().runFor(0.2);
    EXPECT_EQ(ends_, 1);
    EXPECT_EQ(player->rate(), 0);
    EXPECT_EQ(shownFrame(), 39);  // the last frame stays
    EXPECT_NEAR(CMTimeGetSeconds(item_->currentTime()), 4.0, 0.05);
    // The decoder kept a few frames ahead, never the whole movie.
    EXPECT_LE(item_->kvDecodedFrames(), 40u + 6u);
}

TEST_F(PlayerTest, PicturesKeptWhilePlaybackGoesOnKeepTheirOwnFrames) {
    // Pictures hand their pixel buffers back for later frames once let go;
    // one still held must never be written over.
    auto player = load(clip("clip.mp4", 4.0));
    player->play();
    std::vector<std::pair<int64_t, CGImageRef>> kept;
    // The steps end at 0.3, 0.6 and so on to 1.8 s, which are frames 3 to 18. Six pictures are
    // held at once while playback needs buffers for new frames.
    for (int i = 0; i < 6; ++i) {
        RunLoop::main().runFor(0.3);
        ASSERT_TRUE(shownFrame());
        kept.emplace_back(*shownFrame(), layer_->kvShownImage());
    }
    // Playback reaches 3.8 s, still inside the movie. More than 30 frames decoded means many came
    // after the kept pictures, so a buffer reused too early would show up as a wrong number below.
    RunLoop::main().runFor(2.0);
    EXPECT_GT(item_->kvDecodedFrames(), 30u);
    for (const auto& [number, picture] : kept) EXPECT_EQ(KVTestPatternFrameNumber(picture), number);
    EXPECT_EQ(kept.front().first, 3);
    EXPECT_EQ(kept.back().first, 18);
}

TEST_F(PlayerTest, ExactSeeksLandOnTheFrameAndCompleteOnce) {
    auto player = load(clip("clip.mp4", 5.0));
    std::vector<bool> results;
    // 2350/1000 is 2.35 s, inside frame 23, which lasts from 2.3 to 2.4 s. With both tolerances at
    // zero the player may not settle for a nearby frame that is easier to reach.
    player->seekToTimeToleranceBeforeToleranceAfter(CMTimeMake(2350, 1000), kCMTimeZero, kCMTimeZero,
                                                    [&](bool finished) { results.push_back(finished); });
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(shownFrame(), 23);

    // A second seek overtakes the first: the first completes unfinished.
    player->seekToTime(CMTimeMake(4, 1), [&](bool finished) { results.push_back(finished); });
    // Issued before the loop runs again, so the seek to 4 s is still pending. Its handler gets
    // false and comes first, then the seek to 0.1 s gets true and shows frame 1.
    player->seekToTime(CMTimeMake(1, 10), [&](bool finished) { results.push_back(finished); });
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(results, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(shownFrame(), 1);

    // Playing from a seek goes on from there; seeking back while playing too.
    player->play();
    // 0.1 s from the seek plus 1.0 s played is 1.1 s, frame 11. The seek back to 0 leaves the
    // player running, so half a second later it is at frame 5.
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(shownFrame(), 11);
    player->seekToTime(CMTimeMake(0, 1));
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(shownFrame(), 5);
    EXPECT_EQ(ends_, 0);

    // An invalid time is refused, not taken as zero.
    player->seekToTime(kCMTimeInvalid, [&](bool finished) { results.push_back(finished); });
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(results.back(), false);
}

TEST_F(PlayerTest, PeriodicObserversTickWhilePlayingAndWhenTimeJumps) {
    auto player = load(clip("clip.mp4", 5.0));
    std::vector<double> times;
    // An interval of 1/5 s gives calls at 0, 0.2, 0.4, 0.6, 0.8 and 1.0, six in all. The loop runs
    // 1.01 s so that the call at 1.0 doesn't hang on rounding at the very edge.
    auto token = player->addPeriodicTimeObserverForInterval(CMTimeMake(1, 5), [&](CMTime t) {
        times.push_back(CMTimeGetSeconds(t));
    });
    player->play();  // playback starts: one call at 0
    RunLoop::main().runFor(1.01);
    ASSERT_EQ(times.size(), 6u);
    EXPECT_NEAR(times.back(), 1.0, 1e-6);
    player->pause();  // at 1.01  // and one when it stops
    RunLoop::main().runFor(2.0);
    EXPECT_EQ(times.size(), 7u);
    player->seekToTime(CMTimeMake(3, 1));  // and one when the time jumps
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(times.size(), 8u);
    EXPECT_NEAR(times.back(), 3.0, 1e-6);
    // Playing again would bring a call for the start and more on the interval, so a count that
    // stays at 8 shows the token took the observer out.
    player->removeTimeObserver(token);
    player->play();
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(times.size(), 8u);
}

TEST_F(PlayerTest, BadMoviesFailWithAReasonAndNeverPlay) {
    const auto good = KVMovieFileData(4.0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"missing", {}, "cannot open"},
        {"empty", {}, "cannot open"},
        {"sound only", movieWithSoundOnly(1.0), "no video track"},
        {"8K", movieWithVideoSize(1.0, 7680, 4320), "over the 4096 px limit"},
    };
    for (const auto& c : cases) {
        // The missing case is the only one that writes no file. It has the same empty bytes as the
        // empty case, and both end in the same reason.
        auto url = std::string(c.name) == "missing" ? NSURL::fileURLWithPath((dir_.path() / "none.mp4").string())
                                                    : movie(std::string(c.name) + ".mp4", c.bytes);
        auto player = load(url);
        // The item has already failed by now, as load drains the loop. Playing it must neither
        // revive it nor post an end notification in the 10 s that follow.
        player->play();
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(item_->status(), AVPlayerItemStatus::Failed) << c.name;
        ASSERT_TRUE(item_->error()) << c.name;
        EXPECT_EQ(item_->error()->domain, AVFoundationErrorDomain);
        EXPECT_NE(item_->error()->localizedDescription().find(c.reason), std::string::npos)
            << c.name << ": " << item_->error()->localizedDescription();
        EXPECT_FALSE(layer_->isReadyForDisplay()) << c.name;
        RunLoop::main().runFor(10);
        EXPECT_EQ(ends_, 0) << c.name;
    }
}

TEST_F(PlayerTest, AMovieCutShortFailsWhereItsFramesStop) {
    auto bytes = KVMovieFileData(4.0);
    bytes.resize(bytes.size() / 2);  // the index is at the front: the header still reads
    auto player = load(movie("cut.mp4", bytes));
    ASSERT_EQ(item_->status(), AVPlayerItemStatus::ReadyToPlay);
    std::vector<AVPlayerItemStatus> statuses;
    // Added after the item became ready, so the list holds only later changes: a single Failed is
    // expected, with no second report. The cast throws if the new value is of another type.
    item_->addObserverForKeyPath("status", [&](NSObject&, const objc::KeyValueChange& change) {
        statuses.push_back(std::any_cast<AVPlayerItemStatus>(change.newValue));
    });
    player->play();
    // 4.5 s is longer than the 4 s the header promises, so an end posted by the clock alone,
    // without frames to show, would be counted here.
    RunLoop::main().runFor(4.5);
    EXPECT_EQ(statuses, std::vector<AVPlayerItemStatus>{AVPlayerItemStatus::Failed});
    EXPECT_EQ(failures_, 1);
    EXPECT_EQ(ends_, 0);
    // The player still wants to play but has nothing to show, so it is left waiting and not
    // Playing.
    EXPECT_EQ(player->timeControlStatus(), AVPlayerTimeControlStatus::WaitingToPlayAtSpecifiedRate);
    // Damaged data or frames that stop early, whichever the decoder meets first.
    const std::string why = item_->error()->localizedDescription();
    EXPECT_TRUE(why.find("cut short") != std::string::npos || why.find("damaged") != std::string::npos) << why;
}

TEST_F(PlayerTest, DamagedFrameDataEndsOrFailsButNeverHangs) {
    auto bytes = KVMovieFileData(3.0);
    const size_t mdat = boxType(bytes, "mdat");
    ASSERT_NE(mdat, std::string::npos);
    // Scribble over the middle of the frames' data.
    const size_t from = mdat + (bytes.size() - mdat) / 3;
    for (size_t i = from; i < from + 1500 && i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37);
    auto player = load(movie("damaged.mp4", bytes));
    ASSERT_EQ(item_->status(), AVPlayerItemStatus::ReadyToPlay);
    player->play();
    // One second more than the movie's 3 s. Exactly one notification has to come: none would mean
    // a hang, two would mean an end and a failure for the same run.
    RunLoop::main().runFor(4);
    // Either the decoder copes and the movie ends, or it reports the damage.
    EXPECT_EQ(ends_ + failures_, 1);
    if (failures_) EXPECT_FALSE(item_->error()->localizedDescription().empty());
}

TEST_F(PlayerTest, AVariableFrameRateShowsEachFrameForItsOwnTime) {
    // The frame number is the index in this list, and a frame is shown until the next one starts.
    // Frame 3 starts at 0.4 and lasts to 1.0, so a seek to 0.5 and one to 0.99 both show it; the
    // last frame lasts to the end at 2.0.
    const std::vector<double> starts = {0, 0.1, 0.35, 0.4, 1.0, 1.7};
    const auto path = dir_.path() / "vfr.mp4";
    std::string reason;
    ASSERT_TRUE(KVWriteTestPatternMovieAtTimes(path.string(), {2.0, 192, 108, 100}, starts, &reason)) << reason;
    auto player = load(NSURL::fileURLWithPath(path.string()));
    ASSERT_EQ(item_->status(), AVPlayerItemStatus::ReadyToPlay);
    EXPECT_NEAR(CMTimeGetSeconds(item_->duration()), 2.0, 0.02);
    struct Case {
        double at;
        int64_t frame;
    } cases[] = {{0.05, 0}, {0.2, 1}, {0.37, 2}, {0.5, 3}, {0.99, 3}, {1.2, 4}, {1.8, 5}, {0.0, 0}};
    for (const auto& c : cases) {
        // At a timescale of 600 the times in the table are whole numbers, for example 0.37 s is
        // 222, so rounding can't push a seek over a frame's edge. The last case goes back to 0,
        // which is where the playing below starts.
        player->seekToTimeToleranceBeforeToleranceAfter(CMTimeMakeWithSeconds(c.at, 600), kCMTimeZero, kCMTimeZero);
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(shownFrame(), c.frame) << "seek to " << c.at;
    }
    // Played, the frames come at their own times.
    player->play();
    // The last tick before 0.38 s is the eleventh, at 0.367 s, when frame 2 is due; frame 3 isn't
    // due until 0.4. Then 1.08 s falls in frame 4, and 2.08 s is past the end.
    RunLoop::main().runFor(0.38);  // the picture changes on the player's ticks, 30 a second
    EXPECT_EQ(shownFrame(), 2);
    RunLoop::main().runFor(0.7);
    EXPECT_EQ(shownFrame(), 4);
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(ends_, 1);
}

TEST_F(PlayerTest, ReleasingThePlayerStopsItsTimeline) {
    auto url = clip("clip.mp4", 1.0);
    {
        auto player = load(url);
        player->play();
        RunLoop::main().runFor(0.3);
    }
    // The layer was made with the player, so it is let go as well; the fixture still holds the
    // item. The clip had 0.7 s left, so 5 s would be ample for an end notification if the timeline
    // were still running.
    layer_.reset();
    RunLoop::main().runFor(5);
    EXPECT_EQ(ends_, 0);
}

TEST_F(PlayerTest, TheLayerShowsTheFrameByItsGravityWhenRendered) {
    auto player = load(clip("clip.mp4", 2.0));
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 120, 200));
    view->setBackgroundColor(UIColor::blackColor());
    layer_->setFrame(view->bounds());
    view->layer()->addSublayer(layer_);
    player->seekToTime(CMTimeMake(7, 10));
    RunLoop::main().runUntilIdle();

    // Fit: the 16:9 picture spans the width, centred, with bars above and below.
    layer_->setVideoGravity(AVLayerVideoGravityResizeAspect);
    // 120 points of width at 192:108 give a height of 120 * 108 / 192 = 67.5, and the rest is
    // split into two bars of 66.25.
    EXPECT_EQ(layer_->videoRect(), CGRectMake(0, (200 - 67.5) / 2, 120, 67.5));
    auto picture = KVRenderView(view, 1);
    EXPECT_EQ(picture->pixelAt(60, 10), (KVRGBA{0, 0, 0, 255}));
    // The picture lies between 66.25 and 133.75, so the crop from 67 to 133 takes whole rows of it
    // and no bar. Frame 7 is the seek to 0.7 s.
    EXPECT_EQ(KVTestPatternFrameNumber(CGImageCreateWithImageInRect(picture, CGRectMake(0, 67, 120, 66))), 7);
    // Writes the view at twice the size as a file to look at; no expectation depends on it.
    KVRenderViewToPNG(view, (kvtest::pictureDir("media") / "player-layer-fit.png").string(), 2);

    // Fill: the picture covers the layer, cut at its sides.
    layer_->setVideoGravity(AVLayerVideoGravityResizeAspectFill);
    // Filling 200 points of height makes the picture about 356 wide, so it overlaps the 120 of the
    // layer on both sides. The point that was in the upper bar now shows the picture.
    EXPECT_EQ(layer_->videoRect().size.height, 200);
    EXPECT_NE(KVRenderView(view, 1)->pixelAt(60, 10), (KVRGBA{0, 0, 0, 255}));
}

TEST_F(PlayerTest, ImageGeneratorCopiesTheFrameAtATime) {
    auto asset = AVURLAsset::URLAssetWithURL(clip("clip.mp4", 3.0));
    auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(asset);
    generator->setAppliesPreferredTrackTransform(true);
    CMTime actual;
    NSErrorPtr error;
    // 1.55 s lies inside frame 15, and the actual time reported is that frame's start, 1.5 s, not
    // the time asked for.
    auto image = generator->copyCGImageAtTime(CMTimeMake(1550, 1000), &actual, &error);
    ASSERT_TRUE(image) << (error ? error->localizedDescription() : "");
    EXPECT_EQ(KVTestPatternFrameNumber(image), 15);
    EXPECT_NEAR(CMTimeGetSeconds(actual), 1.5, 0.002);

    // The limit is a box to fit into, not a size to stretch to: 192 by 108 is halved to 96 by 54
    // and keeps its shape.
    generator->setMaximumSize(CGSizeMake(96, 96));
    image = generator->copyCGImageAtTime(kCMTimeZero, nullptr, nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 96u);
    EXPECT_EQ(image->height(), 54u);

    // Asynchronous: in order, on the generator's queue.
    std::mutex mutex;
    std::vector<std::pair<std::optional<int64_t>, AVAssetImageGeneratorResult>> answers;
    // A zero size lifts the limit again, so the pictures below come at full size.
    generator->setMaximumSize(CGSizeZero);
    generator->generateCGImagesAsynchronouslyForTimes(
        {CMTimeMake(2, 1), CMTimeMake(1, 10), CMTimeMake(60, 1)},
        [&](CMTime, CGImageRef picture, CMTime, AVAssetImageGeneratorResult result, NSErrorPtr) {
            EXPECT_EQ(dispatch_current_queue_label(), "com.kv.media.imagegenerator");
            // The handler runs on the generator's queue while the main thread polls the list, so
            // both sides take the lock. The lock in the polling block lasts only for one look, so
            // the handler can get in between.
            std::lock_guard lock(mutex);
            answers.emplace_back(KVTestPatternFrameNumber(picture), result);
        });
    ASSERT_TRUE(RunLoop::main().runUntil([&] {
        std::lock_guard lock(mutex);
        return answers.size() == 3;
    }, 30));
    // The answers follow the order of the request, not of time: 2.0 s is frame 20, then 0.1 s is
    // frame 1. A 3 s movie has frames 0 to 29, so the request at 60 s gets 29 and still counts as
    // succeeded.
    EXPECT_EQ(answers[0], std::make_pair(std::optional<int64_t>(20), AVAssetImageGeneratorResult::Succeeded));
    EXPECT_EQ(answers[1], std::make_pair(std::optional<int64_t>(1), AVAssetImageGeneratorResult::Succeeded));
    // Past the end: the last frame, as the platform answers.
    EXPECT_EQ(answers[2], std::make_pair(std::optional<int64_t>(29), AVAssetImageGeneratorResult::Succeeded));
}

class ExportTest : public PlayerTest {
protected:
    // Exports and waits for the completion (called on a global queue).
    void exportAndWait(const std::shared_ptr<AVAssetExportSession>& session) {
        // Atomic because the completion sets it from another thread, and captured by reference, so
        // the wait keeps it alive until then. A failed assertion here leaves only this helper, so
        // the tests check the session's status themselves.
        std::atomic<bool> done{false};
        session->exportAsynchronouslyWithCompletionHandler([&] { done = true; });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 60));
    }
    // Only names a path in the temporary folder and creates no file, since an export to an
    // existing file fails.
    std::shared_ptr<NSURL> output(const std::string& name) {
        return NSURL::fileURLWithPath((dir_.path() / name).string());
    }
};

TEST_F(ExportTest, ACutWritesTheRangeAsANewMovie) {
    auto asset = AVURLAsset::URLAssetWithURL(clip("clip.mp4", 5.0));
    auto session = AVAssetExportSession::exportSessionWithAsset(asset, AVAssetExportPresetHighestQuality);
    session->setOutputURL(output("cut.mp4"));
    session->setOutputFileType(AVFileTypeMPEG4);
    // The range is a start and a length, so this is 1.0 to 3.0 s of the source, frames 10 to 29.
    // The new movie counts from zero: its time 0 shows frame 10, and its time 1.9 shows frame 29.
    session->setTimeRange(CMTimeRangeMake(CMTimeMake(1, 1), CMTimeMake(2, 1)));
    exportAndWait(session);
    ASSERT_EQ(session->status(), AVAssetExportSessionStatus::Completed)
        << (session->error() ? session->error()->localizedDescription() : "");
    std::string reason;
    auto info = KVProbeMedia((dir_.path() / "cut.mp4").string(), &reason);
    ASSERT_TRUE(info) << reason;
    // The tolerance is a little over one frame of 0.1 s, as the written length may differ by a
    // frame.
    EXPECT_NEAR(info->duration, 2.0, 0.11);
    EXPECT_EQ(info->videoTrack()->width, 192);
    auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(AVURLAsset::URLAssetWithURL(output("cut.mp4")));
    EXPECT_EQ(KVTestPatternFrameNumber(generator->copyCGImageAtTime(kCMTimeZero, nullptr, nullptr)), 10);
    EXPECT_EQ(KVTestPatternFrameNumber(generator->copyCGImageAtTime(CMTimeMake(19, 10), nullptr, nullptr)), 29);
    // Compares the whole set of permission bits, so the file must be readable and writable by its
    // owner and closed to group and others.
    EXPECT_EQ(std::filesystem::status(dir_.path() / "cut.mp4").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(ExportTest, ACompositionOfTwoClipsWritesOneMovieOfBoth) {
    auto first = AVURLAsset::URLAssetWithURL(clip("a.mp4", 2.0));
    auto second = AVURLAsset::URLAssetWithURL(clip("b.mp4", 3.0));
    auto composition = AVMutableComposition::composition();
    NSErrorPtr error;
    ASSERT_TRUE(composition->insertTimeRangeOfAssetAtTime(CMTimeRangeMake(kCMTimeZero, first->duration()), first,
                                                          kCMTimeZero, &error));
    // Inserted at the composition's current duration, which is 2 s after the first clip, so the
    // second clip follows without a gap.
    ASSERT_TRUE(composition->insertTimeRangeOfAssetAtTime(CMTimeRangeMake(kCMTimeZero, second->duration()), second,
                                                          composition->duration(), &error));
    // 9 s is more than the 3 s the second clip has. The insert must be refused as a whole, and the
    // total below stays at 2 + 3 = 5 s.
    EXPECT_FALSE(composition->insertTimeRangeOfAssetAtTime(CMTimeRangeMake(kCMTimeZero, CMTimeMake(9, 1)), second,
                                                           kCMTimeZero, &error));
    EXPECT_NEAR(CMTimeGetSeconds(composition->duration()), 5.0, 0.01);

    auto session = AVAssetExportSession::exportSessionWithAsset(composition, AVAssetExportPreset640x480);
    session->setOutputURL(output("merged.mp4"));
    exportAndWait(session);
    ASSERT_EQ(session->status(), AVAssetExportSessionStatus::Completed)
        << (session->error() ? session->error()->localizedDescription() : "");
    auto info = KVProbeMedia((dir_.path() / "merged.mp4").string());
    ASSERT_TRUE(info);
    EXPECT_NEAR(info->duration, 5.0, 0.11);
    auto generator =
        AVAssetImageGenerator::assetImageGeneratorWithAsset(AVURLAsset::URLAssetWithURL(output("merged.mp4")));
    // Frame 19 of the first clip, then frame 0 of the second.
    EXPECT_EQ(KVTestPatternFrameNumber(generator->copyCGImageAtTime(CMTimeMake(19, 10), nullptr, nullptr)), 19);
    // 2.0 s is the seam and already belongs to the second clip, whose numbers start over. 4.5 s is
    // 2.5 s into that clip, so frame 25.
    EXPECT_EQ(KVTestPatternFrameNumber(generator->copyCGImageAtTime(CMTimeMake(20, 10), nullptr, nullptr)), 0);
    EXPECT_EQ(KVTestPatternFrameNumber(generator->copyCGImageAtTime(CMTimeMake(45, 10), nullptr, nullptr)), 25);
}

TEST_F(ExportTest, AnExistingOutputOrAnUnreadableSourceFailsAndLeavesFilesAlone) {
    auto asset = AVURLAsset::URLAssetWithURL(clip("clip.mp4", 1.0));
    // The content is something an export would not write, so reading it back shows that the old
    // file was neither replaced nor emptied.
    kvtest::writeFile(dir_.path() / "taken.mp4", std::string("older"));
    auto session = AVAssetExportSession::exportSessionWithAsset(asset, AVAssetExportPresetHighestQuality);
    session->setOutputURL(output("taken.mp4"));
    exportAndWait(session);
    EXPECT_EQ(session->status(), AVAssetExportSessionStatus::Failed);
    ASSERT_TRUE(session->error());
    EXPECT_EQ(session->error()->code, AVErrorFileAlreadyExists);
    EXPECT_EQ(kvtest::readFile(dir_.path() / "taken.mp4"), "older");

    // Two bytes of text can't be read as a movie. The export has to fail without leaving an empty
    // or partial file at the output path.
    auto broken = AVURLAsset::URLAssetWithURL(movie("text.mp4", std::vector<uint8_t>{'n', 'o'}));
    session = AVAssetExportSession::exportSessionWithAsset(broken, AVAssetExportPresetHighestQuality);
    session->setOutputURL(output("out.mp4"));
    exportAndWait(session);
    EXPECT_EQ(session->status(), AVAssetExportSessionStatus::Failed);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "out.mp4"));

    session = AVAssetExportSession::exportSessionWithAsset(asset, AVAssetExportPresetHighestQuality);
    session->setOutputURL(output("cancelled.mp4"));
    // Cancelled before it is started: the later start must still call its completion, or the wait
    // would time out, and must end as Cancelled without writing a file.
    session->cancelExport();
    exportAndWait(session);
    EXPECT_EQ(session->status(), AVAssetExportSessionStatus::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "cancelled.mp4"));
}

}  // namespace
