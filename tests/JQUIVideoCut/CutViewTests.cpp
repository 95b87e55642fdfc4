/*
 * Checks the view that cuts a library video down to a chosen part: its limits, thumbnail strip,
 * handles, looped playback and export. Each test writes a movie or picture into a photo library
 * inside a temporary container, fetches it back as an asset and gives it to the view, whose result
 * arrives through the delegate. On the 375 point window the strip's row begins at x = 24 and its
 * visible part is 327 points wide, and the tests turn seconds into finger positions from these
 * numbers. The movies are numbered at 10 frames a second, so a frame number is a time in tenths of
 * a second.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Foundation/NSPathUtilities.h"
#include "Graphics/ImageIO.h"
#include "JQUI/Capture/JQVideoCutView.h"
#include "JQUI/Media/AVAssetImageGenerator+JQFrames.h"
#include "Media/KVMovieFile.h"
#include "Media/KVPhotoLibrary.h"
#include "Media/PHPhotoLibrary.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/MovieHeaderPatch.h"
#include "support/PhotoLibrarySupport.h"
#include "support/PeakMemory.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Keeps each asset handed over, so a test can tell one answer from two.
struct CutResults : JQVideoCutViewDelegate {
    std::vector<std::shared_ptr<PHAsset>> assets;
    void videoCutViewDidFinishClipWithVideoAsset(JQVideoCutView&, const std::shared_ptr<PHAsset>& asset) override {
        assets.push_back(asset);
    }
};

class CutViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        if (const char* bundle = std::getenv("KV_TEST_BUNDLE")) NSBundle::setMainBundlePath(bundle);
        // The temporary directory and the photo library lie inside this container, so the root is
        // set before either is used.
        KVAppContainer::setRoot(container_.path().string());
        fs::create_directories(NSTemporaryDirectory());
        kvtest::fillPhotoLibrary();
        window_ = std::make_shared<UIWindow>();
        window_->makeKeyAndVisible();
    }
    void TearDown() override {
        // The view leaves the window and is released before the UI state is reset; the window goes
        // last, once remaining work has settled.
        if (view_) view_->removeFromSuperview();
        view_.reset();
        KVTestDriver::resetUIState();
        driver_.settle();
        window_.reset();
    }
    // A test-pattern movie (10 frames a second, 192 x 108) in the library.
    std::shared_ptr<PHAsset> video(const std::string& name, double seconds) {
        return videoFile(name, KVMovieFileData(seconds));
    }
    std::shared_ptr<PHAsset> videoFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path album = fs::path(KVPhotoLibrary::libraryPath()) / "视频";
        fs::create_directories(album);
        kvtest::writeFile(album / name, bytes);
        // The file was written behind the library's back; it has to be told before a fetch can
        // find the new asset.
        PHPhotoLibrary::sharedPhotoLibrary()->kvLibraryDidChange();
        auto found = PHAsset::fetchAssetsWithLocalIdentifiers({"视频/" + name}, nullptr);
        // Null when the library did not take the file in, which is why the callers assert the
        // result.
        return found && found->count() ? found->firstObject() : nullptr;
    }
    // The view over the whole window, loaded and ready to play.
    void open(const JQVideoCutViewConfig& config) {
        view_ = JQVideoCutView::create(window_->bounds(), config);
        view_->setDelegate(results_);
        window_->addSubview(view_);
        // Loading has two stages: the player view appears first, and the confirm button is enabled
        // later, when the video can be used. Playback and export tests need both.
        ASSERT_TRUE(KVTestDriver::runUntil([&] { return view_->playerView() != nullptr; }));
        driver_.runUntilIdle();
        ASSERT_TRUE(KVTestDriver::runUntil([&] { return view_->optionsView()->confirmBtn()->isEnabled(); }));
    }
    // The y lies 24 points below the strip's top edge; the view fills the window, so x is a window
    // coordinate as well.
    CGPoint onStrip(CGFloat x) const {
        const CGRect strip = view_->minimapView()->frame();
        return CGPointMake(x, strip.origin.y + 24);
    }
    std::optional<int64_t> shownFrame() const {
        return KVTestPatternFrameNumber(view_->playerView()->playerLayer()->kvShownImage());
    }

    kvtest::TempDir container_{"kv-video-cut"};
    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<JQVideoCutView> view_;
    std::shared_ptr<CutResults> results_ = std::make_shared<CutResults>();
    KVTestDriver driver_;
};

TEST_F(CutViewTest, LimitsAndTheStripFollowTheVideosLength) {
    struct Case {
        const char* record;
        // Left empty, the limits come out as 10 s and 3 s, as the first two cases expect.
        std::optional<double> max, min;
        double seconds;
        double expectedMax, expectedMin;
        long cells;
        // The visible 327 points stand for the longest selection. A video shorter than that fills
        // them exactly; 30 s against 10 s needs three times as much, 981.
        CGFloat rowWidth;
        const char* label;
    } cases[] = {
        {"no limits given, a 6 s video", {}, {}, 6, 10, 3, 4, 327, "最多支持10s, 已选时长6s"},
        {"a 30 s video shows its first 10 s", {}, {}, 30, 10, 3, 11, 981, "最多支持10s, 已选时长10s"},
        {"limits of 15 s and 2 s", 15.0, 2.0, 12, 15, 2, 4, 327, "最多支持15s, 已选时长12s"},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto asset = video("clip" + std::to_string(++n) + ".mp4", c.seconds);
        ASSERT_TRUE(asset) << c.record;
        open({c.max, c.min, asset});
        EXPECT_EQ(view_->allowedMaxVideoClipDuration(), c.expectedMax) << c.record;
        EXPECT_EQ(view_->allowedMinVideoClipDuration(), c.expectedMin) << c.record;
        EXPECT_EQ(view_->minimapViewCellCount(), c.cells) << c.record;
        EXPECT_NEAR(view_->minimapView()->collectionView()->contentSize().width, c.rowWidth, 1e-6) << c.record;
        EXPECT_EQ(view_->selectedTimeRangeLabel()->text(), c.label) << c.record;
        EXPECT_DOUBLE_EQ(view_->minimapView()->normalizedStartPosition(), 0) << c.record;
        view_->removeFromSuperview();
    }
}

// Movies whose headers claim far more than they hold: the strip is sized by
// what the file holds, never by the claim, and opening the view costs little.
TEST_F(CutViewTest, AHeaderThatClaimsYearsSizesNothingByTheClaim) {
    const std::vector<uint8_t> clip = KVMovieFileData(8);  // 80 frames
    struct Case {
        const char* record;
        std::vector<uint8_t> bytes;
        std::optional<double> longest;  // the route's longest selection
        long maxCells;                  // refused movies: at most the strip's own width of thumbnails
    } cases[] = {
        {"136 years in the movie header", kvtest::withMovieDuration(clip, 1, 0xFFFFFFFFu), {}, 4},
        {"11.6 days, long selections allowed", kvtest::withMovieDuration(clip, 1000, 1002240000u), 3600.0, 4},
        // The sample table itself says the 80 frames last 72 s each (96 min).
        {"frames of 72 s each", kvtest::withMovieDuration(kvtest::withSampleLengths(clip, 1, 72), 1, 5760), {}, 80},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto asset = videoFile("claim" + std::to_string(++n) + ".mp4", c.bytes);
        ASSERT_TRUE(asset) << c.record;
        // Started before the view is built, so that loading the movie and sizing the strip both
        // count.
        kvtest::PeakMemory peak;
        // open() is not used here, because it waits for a player and an enabled confirm button,
        // and a refused movie may give neither.
        view_ = JQVideoCutView::create(window_->bounds(), {c.longest, {}, asset});
        window_->addSubview(view_);
        driver_.settle(2);
        window_->layoutIfNeeded();
        // At 327 points for 10 s, a claim of 5760 s would make a row of 188352 points and
        // thousands of thumbnails. The limit of 80 for that movie is its number of frames.
        EXPECT_LE(view_->minimapViewCellCount(), c.maxCells) << c.record;
        EXPECT_LE(view_->minimapView()->collectionView()->numberOfItemsInSection(0), c.maxCells) << c.record;
        // Sized again once the movie is read: the strip reports the size it lays out.
        const auto layout = std::dynamic_pointer_cast<UICollectionViewFlowLayout>(
            view_->minimapView()->collectionView()->collectionViewLayout());
        ASSERT_TRUE(layout) << c.record;
        EXPECT_EQ(view_->minimapView()->minimapCellSize(), layout->itemSize()) << c.record;
        // 96 MiB.
        EXPECT_LT(peak.aboveStart(), 96u << 20) << c.record;
        RecordProperty("peakMiB" + std::to_string(n), static_cast<int>(peak.aboveStart() >> 20));
        view_->removeFromSuperview();
        // Released and settled before the next case, so that its memory is not part of the next
        // starting value.
        view_.reset();
        driver_.settle();
    }
}

TEST_F(CutViewTest, TheWholeVideoComesBackUncutAndAPartIsExportedOnce) {
    auto asset = video("whole.mp4", 6);
    open({{}, {}, asset});
    ASSERT_TRUE(driver_.tap(view_->optionsView()->confirmBtn()));
    driver_.runUntilIdle();
    ASSERT_EQ(results_->assets.size(), 1u);
    // Compares the pointers: the very asset that went in has to come back.
    EXPECT_EQ(results_->assets[0], asset) << "the selection is the whole video: no export";

    // The end handle pulled in to 4.5 s (the row is 327 points for 6 s).
    results_->assets.clear();
    // 24 + 327 x 0.75 = 269.25. The selection's edge lands 4 points further in than the finger, so
    // the finger stops at 273.25, having started at the row's right end, 24 + 327 = 351.
    const CGFloat end = 24 + 327 * 4.5 / 6;
    driver_.pan(onStrip(351), onStrip(end + 4));
    EXPECT_NEAR(view_->minimapView()->normalizedEndPosition(), 4.5 / 6, 1e-9);
    // The label drops the fraction: 4.5 s reads as 4s, and 3.5 s below as 3s.
    EXPECT_EQ(view_->selectedTimeRangeLabel()->text(), "最多支持10s, 已选时长4s");
    // The start handle moved to 1 s.
    const CGFloat start = 24 + 327 * 1.0 / 6;
    // The same 4 points, mirrored: the edge lands at 24 + 54.5 = 78.5 with the finger at 74.5.
    driver_.pan(onStrip(24), onStrip(start - 4));
    EXPECT_NEAR(view_->minimapView()->normalizedStartPosition(), 1.0 / 6, 1e-9);
    EXPECT_EQ(view_->selectedTimeRangeLabel()->text(), "最多支持10s, 已选时长3s");

    // Two quick confirms: the second comes while the first export runs.
    view_->confirmBtnTapped();
    EXPECT_TRUE(view_->isExporting());
    view_->confirmBtnTapped();
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return !results_->assets.empty(); }, 60));
    // The wait above ends at the first asset; this gives a second one the chance to arrive before
    // they are counted.
    driver_.runUntilIdle();
    ASSERT_EQ(results_->assets.size(), 1u) << "one export, one answer";
    auto cut = results_->assets[0];
    ASSERT_TRUE(cut);
    EXPECT_NE(cut, asset);
    EXPECT_FALSE(view_->isExporting());
    auto movie = AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(cut->kvFilePath()));
    // 4.5 - 1 = 3.5 s, give or take about one frame of 0.1 s.
    EXPECT_NEAR(CMTimeGetSeconds(movie->duration()), 3.5, 0.11);
    auto first = jq_generateImageAtTime(jq_defaultAssetImageGeneratorWithAsset(movie), kCMTimeZero);
    ASSERT_TRUE(first);
    EXPECT_EQ(KVTestPatternFrameNumber(first->CGImage()), 10) << "the cut starts at 1 s";
    ASSERT_TRUE(driver_.renderToPNG((kvtest::pictureDir("JQUIVideoCut") / "cut-view.png").string()));
}

TEST_F(CutViewTest, TheSelectionPlaysInALoop) {
    auto asset = video("loop.mp4", 6);
    open({{}, {}, asset});
    // Selection 1 s to 4.5 s (the shortest allowed is 3 s).
    driver_.pan(onStrip(351), onStrip(24 + 327 * 4.5 / 6 + 4));
    driver_.pan(onStrip(24), onStrip(24 + 327 * 1.0 / 6 - 4));
    driver_.runUntilIdle();
    EXPECT_EQ(shownFrame(), 10) << "playback moved to the selection's start";
    driver_.advance(1.0);
    EXPECT_EQ(shownFrame(), 20);
    // 1.0 + 2.55 = 3.55 s of playing, just past the 3.5 s selection; the idle run then completes
    // the jump back to 1 s, frame 10.
    driver_.advance(2.55);
    driver_.runUntilIdle();
    EXPECT_EQ(shownFrame(), 10) << "the end of the selection goes back to its start";
    EXPECT_NE(view_->playerView()->rate(), 0);
    driver_.advance(0.5);
    EXPECT_EQ(shownFrame(), 15);
    // A shorter pull is held at the shortest selection.
    driver_.pan(onStrip(24 + 327 * 1.0 / 6), onStrip(300));
    EXPECT_NEAR(view_->minimapView()->normalizedSeletedLength(), 3.0 / 6, 1e-9);
}

TEST_F(CutViewTest, APictureIsNotLoadedAndCloseRemovesTheView) {
    std::vector<uint8_t> rgba(64 * 48 * 4, 200);
    const auto jpeg = KVImageEncodeJPEG(*CGImage::createWithRGBA(64, 48, rgba.data(), 0, true), 0.9);
    ASSERT_TRUE(jpeg);
    const fs::path album = fs::path(KVPhotoLibrary::libraryPath()) / "相片";
    fs::create_directories(album);
    kvtest::writeFile(album / "IMG_0001.JPG", std::vector<uint8_t>(jpeg->begin(), jpeg->end()));
    PHPhotoLibrary::sharedPhotoLibrary()->kvLibraryDidChange();
    const auto found = PHAsset::fetchAssetsWithLocalIdentifiers({"相片/IMG_0001.JPG"}, nullptr);
    ASSERT_TRUE(found && found->count() == 1);
    const auto picture = found->firstObject();
    // Makes sure the library took the file as a picture; otherwise the checks below would prove
    // nothing about pictures.
    ASSERT_EQ(picture->mediaType(), PHAssetMediaType::Image);
    view_ = JQVideoCutView::create(window_->bounds(), {{}, {}, picture});
    window_->addSubview(view_);
    driver_.settle();
    EXPECT_FALSE(view_->playerView());
    EXPECT_FALSE(view_->optionsView()->confirmBtn()->isEnabled());
    // Without a video there is nothing to select, so the strip ignores touches as well.
    EXPECT_FALSE(view_->minimapView()->isUserInteractionEnabled());
    EXPECT_TRUE(UIApplication::isStatusBarHidden());
    ASSERT_TRUE(driver_.tap(view_->optionsView()->closeBtn()));
    EXPECT_FALSE(view_->superview());
    EXPECT_TRUE(view_->shouldCancelDownloadingFromiCloud());
    // Closing took the view off the window but the test still holds it; the status bar is expected
    // back once that last reference is dropped.
    view_.reset();
    EXPECT_FALSE(UIApplication::isStatusBarHidden());
}

}  // namespace
