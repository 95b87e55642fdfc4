#include <gtest/gtest.h>

#include "Media/AVFoundation.h"
#include "Dispatch/Dispatch.h"
#include "Foundation/NSNotificationCenter.h"
#include "support/TestSupport.h"

namespace {

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().adoptCurrentThreadAsMain();
        KVClock::useManualClock(1700000000.0);
        token_ = NSNotificationCenter::defaultCenter()->addObserverForName(
            AVPlayerItemDidPlayToEndTimeNotification, nullptr, nullptr, [this](const NSNotification&) { ++ends_; });
    }
    void TearDown() override {
        NSNotificationCenter::defaultCenter()->removeObserver(token_);
        RunLoop::main().runUntilIdle();
        KVClock::useRealClock();
    }
    std::shared_ptr<NSURL> movie(const std::string& name, const std::vector<uint8_t>& bytes) {
        const auto path = dir_.path() / name;
        kvtest::writeFile(path, bytes);
        return NSURL::fileURLWithPath(path.string());
    }

    kvtest::TempDir dir_{"kv-media"};
    id token_;
    int ends_ = 0;
};

TEST(MovieHeader, DurationComesFromTheMovieHeaderOfEitherVersion) {
    EXPECT_DOUBLE_EQ(*KVMovieDurationOfData(KVMovieFileData(5.0)), 5.0);
    EXPECT_DOUBLE_EQ(*KVMovieDurationOfData(KVMovieFileData(0.25)), 0.25);

    // A version-1 header (64-bit times) after an unrelated box.
    std::vector<uint8_t> v1 = {0, 0, 0, 8, 'f', 'r', 'e', 'e'};
    std::vector<uint8_t> mvhd = {0, 0, 0, 8 + 32, 'm', 'v', 'h', 'd', 1, 0, 0, 0};
    mvhd.insert(mvhd.end(), 16, 0);                  // creation and modification times
    for (uint8_t b : {0, 0, 0x03, 0xE8}) mvhd.push_back(b);  // timescale 1000
    for (uint8_t b : {0, 0, 0, 0, 0, 0, 0x1B, 0x58}) mvhd.push_back(b);  // 7000
    std::vector<uint8_t> moov = {0, 0, 0, static_cast<uint8_t>(8 + mvhd.size()), 'm', 'o', 'o', 'v'};
    moov.insert(moov.end(), mvhd.begin(), mvhd.end());
    v1.insert(v1.end(), moov.begin(), moov.end());
    EXPECT_DOUBLE_EQ(*KVMovieDurationOfData(v1), 7.0);

    // Not movies: text, a truncated box, a zero timescale.
    EXPECT_FALSE(KVMovieDurationOfData({'h', 'e', 'l', 'l', 'o'}));
    auto truncated = KVMovieFileData(5.0);
    truncated.resize(40);
    EXPECT_FALSE(KVMovieDurationOfData(truncated));
    auto zeroScale = KVMovieFileData(5.0);
    std::fill(zeroScale.begin() + 48, zeroScale.begin() + 52, 0);  // mvhd timescale
    EXPECT_FALSE(KVMovieDurationOfData(zeroScale));
}

TEST_F(PlayerTest, PlaysToTheEndOnTheClockAndPausingHoldsThePosition) {
    auto item = AVPlayerItem::playerItemWithURL(movie("clip.mp4", KVMovieFileData(4.0)));
    std::vector<AVPlayerItemStatus> statuses;
    item->addObserverForKeyPath("status", [&](NSObject&, const objc::KeyValueChange& change) {
        statuses.push_back(std::any_cast<AVPlayerItemStatus>(change.newValue));
    });
    auto player = AVPlayer::playerWithPlayerItem(item);
    player->play();  // before the item is ready: starts once it is
    EXPECT_EQ(item->status(), AVPlayerItemStatus::Unknown);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(statuses, std::vector<AVPlayerItemStatus>{AVPlayerItemStatus::ReadyToPlay});
    EXPECT_DOUBLE_EQ(item->duration(), 4.0);
    EXPECT_EQ(player->timeControlStatus(), AVPlayerTimeControlStatus::Playing);

    RunLoop::main().runFor(1.5);
    player->pause();
    EXPECT_DOUBLE_EQ(item->currentTime(), 1.5);
    RunLoop::main().runFor(30);
    EXPECT_EQ(ends_, 0);
    player->play();
    RunLoop::main().runFor(2.4);
    EXPECT_EQ(ends_, 0);
    RunLoop::main().runFor(0.2);
    EXPECT_EQ(ends_, 1);
    EXPECT_EQ(player->rate(), 0);
    EXPECT_DOUBLE_EQ(item->currentTime(), 4.0);
}

TEST_F(PlayerTest, MissingOrUnreadableFilesFail) {
    for (auto url : {NSURL::fileURLWithPath((dir_.path() / "none.mp4").string()),
                     movie("text.mp4", std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'})}) {
        auto item = AVPlayerItem::playerItemWithURL(url);
        auto player = AVPlayer::playerWithPlayerItem(item);
        player->play();
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(item->status(), AVPlayerItemStatus::Failed) << url->path();
        ASSERT_TRUE(item->error());
        EXPECT_EQ(item->error()->domain, AVFoundationErrorDomain);
        RunLoop::main().runFor(60);
        EXPECT_EQ(ends_, 0);
    }
}

TEST_F(PlayerTest, ReleasingThePlayerStopsItsTimeline) {
    auto item = AVPlayerItem::playerItemWithURL(movie("clip.mp4", KVMovieFileData(1.0)));
    {
        auto player = AVPlayer::playerWithPlayerItem(item);
        player->play();
        RunLoop::main().runUntilIdle();
    }
    RunLoop::main().runFor(5);
    EXPECT_EQ(ends_, 0);
}

}  // namespace
