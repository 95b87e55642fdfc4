/*
 * Cuts a time range out of a generated movie, saves it as a new asset in the photo library and
 * checks what the completion handler is given. The tests go through cut(), which starts the export
 * and pumps the run loop until the handler has answered. Where an asset comes back, read() opens
 * it again and turns its pictures into frame numbers, so the content can be compared with the
 * source range. The exports share one output path in the temporary directory, so whether a file is
 * still there afterwards is part of the behaviour under test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "Foundation/NSPathUtilities.h"
#include "JQUI/Media/AVAssetExportSession+JQExport.h"
#include "JQUI/Media/AVAssetImageGenerator+JQFrames.h"
#include "Media/AVError.h"
#include "Media/AVURLAsset.h"
#include "Media/KVMovieFile.h"
#include "Media/PHPhotoLibrary.h"
#include "UIKit/KVTestDriver.h"
#include "support/PhotoLibrarySupport.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

class VideoExportTest : public ::testing::Test {
protected:
    // The container root is set before NSTemporaryDirectory() is read, so the directory created is
    // the one this test's exports write to.
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        KVAppContainer::setRoot(container_.path().string());
        fs::create_directories(NSTemporaryDirectory());
        kvtest::fillPhotoLibrary();
        movie_ = container_.path() / "clip.mp4";
        kvtest::writeFile(movie_, KVMovieFileData(5.0));  // 10 frames a second
    }
    void TearDown() override {
        // The status is static state of the library class, so a test that denied access must not
        // leave it denied for the next one.
        PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Authorized);
        KVTestDriver::resetUIState();
    }

    struct Answer {
        bool done = false;
        bool onMain = false;
        std::shared_ptr<PHAsset> asset;
        NSErrorPtr error;
    };
    // Exports seconds [from, from + length) of `path` and waits for the answer.
    Answer cut(const fs::path& path, double from, double length) {
        auto session = AVAssetExportSession::exportSessionWithAsset(
            AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(path.string())), AVAssetExportPresetPassthrough);
        session->setOutputFileType(AVFileTypeMPEG4);
        // At 600 units a second one frame of the 10-a-second movie is 60 units, so the times used
        // here, such as 2.5 s = 1500 units, are exact.
        session->setTimeRange(CMTimeRangeMake(CMTimeMakeWithSeconds(from, 600), CMTimeMakeWithSeconds(length, 600)));
        Answer answer;
        const auto main = std::this_thread::get_id();
        // The handler fills locals of this call by reference and sets `done` last, so the other
        // fields are complete when the wait below ends.
        exportVideoWithCompletionHandler(session, [&](const std::shared_ptr<PHAsset>& asset, const NSErrorPtr& error) {
            answer.onMain = std::this_thread::get_id() == main;
            answer.asset = asset;
            answer.error = error;
            answer.done = true;
        });
        // Checked before the wait, so the output path has to be set by the time the export call
        // returns.
        EXPECT_EQ(session->outputURL()->path(), NSTemporaryDirectory() + "video_cut.mp4");
        EXPECT_TRUE(KVTestDriver::runUntil([&] { return answer.done; }, 60));
        return answer;
    }
    // The frame numbers at the start and near the end of a saved movie, and its length.
    struct Saved {
        // Stays empty when no picture could be made, and an empty optional equals no expected
        // number.
        std::optional<int64_t> first, last;
        double seconds = 0;
    };
    static Saved read(const std::shared_ptr<PHAsset>& asset) {
        auto movie = AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(asset->kvFilePath()));
        auto generator = jq_defaultAssetImageGeneratorWithAsset(movie);
        Saved saved;
        saved.seconds = CMTimeGetSeconds(movie->duration());
        if (auto first = jq_generateImageAtTime(generator, kCMTimeZero))
            saved.first = KVTestPatternFrameNumber(first->CGImage());
        // Half a frame before the end falls inside the last frame: for 2 s cut from second 1 that
        // is 1.95 s, source frame 29.
        if (auto last = jq_generateImageAtTime(generator, CMTimeMakeWithSeconds(saved.seconds - 0.05, 600)))
            saved.last = KVTestPatternFrameNumber(last->CGImage());
        return saved;
    }

    kvtest::TempDir container_{"kv-video-export"};
    fs::path movie_;
};

TEST_F(VideoExportTest, TheCutPartIsSavedAsANewVideoAndTheFileRemoved) {
    struct Case {
        const char* record;
        double from, length;
        // Numbers of the source movie: from * 10 and (from + length) * 10 - 1, so 2.5 s plus 1.5 s
        // gives 25 and 39.
        int64_t firstFrame, lastFrame;
    } cases[] = {
        {"from 1 s to 3 s", 1.0, 2.0, 10, 29},
        {"again, once the first file is gone", 2.5, 1.5, 25, 39},
    };
    for (const auto& c : cases) {
        const Answer answer = cut(movie_, c.from, c.length);
        EXPECT_TRUE(answer.onMain) << c.record;
        EXPECT_FALSE(answer.error) << c.record << ": " << (answer.error ? answer.error->localizedDescription() : "");
        ASSERT_TRUE(answer.asset) << c.record;
        EXPECT_EQ(answer.asset->mediaType(), PHAssetMediaType::Video) << c.record;
        const Saved saved = read(answer.asset);
        EXPECT_EQ(saved.first, c.firstFrame) << c.record;
        EXPECT_EQ(saved.last, c.lastFrame) << c.record;
        // The tolerance is just over one frame of 0.1 s.
        EXPECT_NEAR(saved.seconds, c.length, 0.11) << c.record;
        // The removal may come after the answer, so it is waited for; the next case exports to the
        // same path.
        EXPECT_TRUE(KVTestDriver::runUntil([] { return !fs::exists(jq_videoCutOutputPath()); })) << c.record;
    }
}

TEST_F(VideoExportTest, ARefusedSaveReportsTheLibrarysErrorAndDoesNotBlockTheNextExport) {
    PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Denied);
    const Answer refused = cut(movie_, 0.5, 1.0);
    EXPECT_TRUE(refused.onMain);
    EXPECT_FALSE(refused.asset);
    ASSERT_TRUE(refused.error);
    EXPECT_NE(refused.error->domain, AVFoundationErrorDomain) << "the photo library's error, not the export's";
    EXPECT_TRUE(fs::exists(jq_videoCutOutputPath())) << "the exported file stays after a failed save";

    // The file left behind is replaced, not a reason to fail.
    PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Authorized);
    const Answer saved = cut(movie_, 3.0, 1.0);
    EXPECT_FALSE(saved.error) << (saved.error ? saved.error->localizedDescription() : "");
    ASSERT_TRUE(saved.asset);
    // The file left by the refused save began at frame 5, so 30 proves that the second range was
    // exported.
    EXPECT_EQ(read(saved.asset).first, 30);
}

TEST_F(VideoExportTest, AnExportThatFailsReportsItsError) {
    struct Case {
        const char* record;
        fs::path source;
    } cases[] = {
        {"no such file", container_.path() / "missing.mp4"},
        {"not a movie", container_.path() / "notes.mp4"},
    };
    // The name ends in .mp4 like a real movie, so that the content is what makes this export fail.
    kvtest::writeFile(container_.path() / "notes.mp4", std::string("plain words, no movie"));
    for (const auto& c : cases) {
        const Answer answer = cut(c.source, 0, 1);
        EXPECT_TRUE(answer.onMain) << c.record;
        EXPECT_FALSE(answer.asset) << c.record;
        ASSERT_TRUE(answer.error) << c.record << ": a failure is never reported as neither asset nor error";
        EXPECT_EQ(answer.error->domain, AVFoundationErrorDomain) << c.record;
        EXPECT_FALSE(fs::exists(jq_videoCutOutputPath())) << c.record;
    }
    EXPECT_EQ(PHAsset::fetchAssetsWithOptions(nullptr)->count(), 0u) << "nothing was saved";
}

}  // namespace
