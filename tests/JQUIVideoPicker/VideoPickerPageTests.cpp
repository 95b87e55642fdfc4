// The video picker page as a person uses it: the library's videos in the
// grid with their lengths, videos outside the route's limits dimmed and
// explained by a toast, a usable video cut in the cut view, a new one
// recorded with the capture screen, and the video handed to the route's
// delegate before the page leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSURL.h"
#include "JQUI/Capture/JQImagePicking.h"
#include "JQUI/Capture/JQVideoAssetsPickerCell.h"
#include "JQUI/Capture/JQVideoAssetsPickerController.h"
#include "JQUI/Capture/PHAsset+JQFileSize.h"
#include "JQUIRecord/RecordSupport.h"
#include "LWRouter/UIViewController+LWControllerTree.h"
#include "Media/KVMediaProbe.h"
#include "Media/KVMovieFile.h"
#include "Media/PHAsset.h"
#include "UIKit/KVViewRenderer.h"
#include "support/MovieHeaderPatch.h"
#include "support/PeakMemory.h"

namespace {

namespace fs = std::filesystem;

// Counts deliveries and cancels apart, so that a test can show that one came without the other. It
// is an NSObject because the route parameters carry the delegate as one.
struct Answers : NSObject, JQVideoAssetsPickerDelegate {
    std::vector<LWAssetPtr> videos;
    int cancels = 0;
    void videoAssetsPickerDidFinishCaptureWithVideoAsset(JQVideoAssetsPickerController&, const LWAssetPtr& asset) override {
        videos.push_back(asset);
    }
    void didCancelPicker() override { ++cancels; }
};

// A delegate that takes no video: only the picker's cancel.
struct PlainAnswers : NSObject, JQImagePicking {
    int cancels = 0;
    void didCancelPicker() override { ++cancels; }
};

// Checks the two rule functions on their own, without a page or a library. The limits are
// inclusive, so a value exactly at one passes, and the text cuts fractions off instead of
// rounding: 65.9 s reads 01:05.
TEST(VideoTileRules, LengthTextAndTheLimitAVideoBreaks) {
    struct Case {
        const char* record;
        double duration;
        // In bytes. -1 stands for a size that could not be found out and breaks no limit.
        long fileSize;
        // Shortest seconds, longest seconds, largest bytes. A byte limit of 0 means none, and
        // 20971520 is 20 * 1048576, which the message gives as 20 M.
        JQVideoAssetLimits limits;
        const char* text;
        const char* reason;  // nullptr: usable
    } cases[] = {
        {"usable, default limits", 6, 1000, {3, 30, 0}, "00:06", nullptr},
        {"too short", 2.5, 1000, {3, 30, 0}, "00:02", "视频长度不得少于3秒"},
        {"exactly the minimum", 3, 1000, {3, 30, 0}, "00:03", nullptr},
        {"too long", 31, 1000, {3, 30, 0}, "00:31", "视频长度不得多于30秒"},
        {"exactly the maximum", 30, 1000, {3, 30, 0}, "00:30", nullptr},
        {"too long, limit in minutes", 130, 1000, {3, 120, 0}, "02:10", "视频长度不得多于2分钟"},
        {"65.9 s reads whole seconds", 65.9, 1000, {3, 120, 0}, "01:05", nullptr},
        {"over an hour", 3725, 1000, {3, 7200, 0}, "01:02:05", nullptr},
        {"too large", 6, 25 * 1048576L, {3, 30, 20971520}, "00:06", "视频大小不得大于 20 M"},
        {"exactly the size limit", 6, 20971520, {3, 30, 20971520}, "00:06", nullptr},
        {"no size limit", 6, 25 * 1048576L, {3, 30, 0}, "00:06", nullptr},
        {"unknown size passes", 6, -1, {3, 30, 20971520}, "00:06", nullptr},
        {"length is judged before size", 2, 25 * 1048576L, {3, 30, 20971520}, "00:02", "视频长度不得少于3秒"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JQVideoDurationText(c.duration), c.text) << c.record;
        const auto reason = JQVideoUnusableReason(c.duration, c.fileSize, c.limits);
        if (c.reason) {
            EXPECT_EQ(reason.value_or("(usable)"), c.reason) << c.record;
        } else {
            EXPECT_FALSE(reason) << c.record << ": " << reason.value_or("");
        }
    }
}

class VideoPickerPageTest : public kvtest::RecordTest {
protected:
    void SetUp() override {
        kvtest::RecordTest::SetUp();
        // The profile is chosen before the screen's bounds are read for the window's frame below.
        KVDeviceProfile::setCurrent("iPhoneX");
        openRoutedWindow({"videopicker"});
        window->setFrame(UIScreen::mainScreen()->bounds());
        window->layoutIfNeeded();
    }
    void TearDown() override {
        page_.reset();
        // Queued work runs while the environment still exists; the base class takes it down
        // afterwards.
        RunLoop::main().runUntilIdle();
        kvtest::RecordTest::TearDown();
    }
    // A test-pattern movie (10 frames a second, frames numbered from 0) in
    // the camera roll, dated so that later ones come later in the grid.
    PHAssetPtr video(const std::string& name, double seconds) {
        // The library folder and file name together form the asset's local identifier, "100KVPIC/"
        // + name, which is how the new file is found again below.
        const fs::path album = fs::path(KVPhotoLibrary::libraryPath()) / "100KVPIC";
        fs::create_directories(album);
        kvtest::writeFile(album / name, KVMovieFileData(seconds));
        // Files written within the same moment would be hard to order by date. The growing counter
        // puts each one a further second ahead, whatever the resolution of the file times.
        fs::last_write_time(album / name, fs::file_time_type::clock::now() + std::chrono::seconds(++dated_));
        // Announced after the date has been set, so that the library does not take in the file
        // with its first date.
        PHPhotoLibrary::sharedPhotoLibrary()->kvLibraryDidChange();
        auto found = PHAsset::fetchAssetsWithLocalIdentifiers({"100KVPIC/" + name}, nullptr);
        // nullptr if the library did not pick the file up; callers assert on that before using the
        // asset.
        return found && found->count() ? found->firstObject() : nullptr;
    }
    void open(JQImagePickingRouteParams params) {
        // The page is opened by its route, as the app would do it, so the limits and the delegate
        // pass through the parameter handling too.
        JQImagePickingPushURL(kJQVideoPickerURL, std::move(params));
        KVTestDriver::runUntil([&] {
            // page_ is set as a side effect of the wait, which goes on until the page is on top
            // and has built its grid.
            page_ = topScreen<JQVideoAssetsPickerController>();
            return page_ && page_->assetsPicker();
        });
        driver_.settle(1);
        ASSERT_TRUE(page_ && page_->assetsPicker());
        page_->assetsPicker()->layoutIfNeeded();
    }
    // Call after lw_back(). The fixture's own reference is dropped first, so that it is not what
    // keeps the page alive; page_ stays null until the next open().
    bool pageGone() {
        page_.reset();
        return KVTestDriver::runUntil([&] {
            driver_.settle(0.5);
            return !topScreen<JQVideoAssetsPickerController>();
        });
    }
    std::shared_ptr<JQVideoAssetsPickerCell> tile(long item) {
        auto grid = page_->assetsPicker();
        // A collection view hands out cells for visible items only, so the item is scrolled into
        // view without animation and laid out before its cell is asked for. The result is nullptr
        // if the cell is of another class.
        grid->scrollToItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0),
                                      UICollectionViewScrollPositionCenteredVertically, false);
        grid->layoutIfNeeded();
        return std::dynamic_pointer_cast<JQVideoAssetsPickerCell>(
            grid->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0)));
    }
    // The tile showing the asset, or nullptr.
    std::shared_ptr<JQVideoAssetsPickerCell> tileOf(const PHAssetPtr& asset) {
        // Walks the grid from the first item, scrolling as it goes, and leaves the tile it found
        // on screen, ready for a tap. Cells held from earlier calls may have been scrolled away by
        // then.
        const long count = page_->assetsPicker()->numberOfItemsInSection(0);
        for (long i = 0; i < count; ++i) {
            auto cell = tile(i);
            // Compared by identifier, since the grid's asset need not be the same object as the
            // test's. Items without a library asset are passed over.
            if (cell && cell->assetItem() && cell->assetItem()->asset &&
                cell->assetItem()->asset->localIdentifier() == asset->localIdentifier())
                return cell;
        }
        return nullptr;
    }
    bool hasCameraTile() {
        // The camera entry, when shown, is the first item and is told apart by the type of its
        // item.
        auto first = tile(0);
        return first && std::dynamic_pointer_cast<LWCameraAssetItem>(first->assetItem());
    }
    // The permission alert, closed as the member would.
    void dismissAlert() {
        driver_.runUntilIdle();
        // Does nothing further if no button with this text is on screen, so the callers' checks,
        // not this helper, have to prove the refusal.
        if (driver_.findByText("关闭")) driver_.tapText("关闭");
        driver_.settle(0.5);
    }
    void picture(const std::string& name) {
        // Saves the window for looking at; nothing is compared with it.
        EXPECT_TRUE(KVRenderViewToPNG(window, (kvtest::pictureDir("JQUIVideoPicker") / (name + ".png")).string()));
    }

    std::shared_ptr<JQVideoAssetsPickerController> page_;
    // One object for all the pages a test opens, so its counts add up from page to page.
    std::shared_ptr<Answers> answers_ = std::make_shared<Answers>();
    int dated_ = 0;
    KVTestDriver driver_;
};

TEST_F(VideoPickerPageTest, TilesShowLengthsAndDimVideosOutsideTheLimitsWithAToastOnTap) {
    struct Case {
        const char* record;
        JQImagePickingRouteParams limits;
        // With no limits in the route the page applies its defaults of 3 to 30 s, which is why 2.5
        // and 31 are refused and 20 is not.
        double seconds;
        bool dimmed;
        const char* toast;  // nullptr: the cut view opens
    } cases[] = {
        {"no limits: 2.5 s is too short", {}, 2.5, true, "视频长度不得少于3秒"},
        {"no limits: 31 s is too long", {}, 31, true, "视频长度不得多于30秒"},
        {"no limits: 20 s is usable", {}, 20, false, nullptr},
        {"120 s limit: 130 s is too long", {{"maxVideoDuration", 120L}}, 130, true, "视频长度不得多于2分钟"},
        {"120 s limit as a URL's text: 65.9 s is usable", {{"maxVideoDuration", std::string("120")}}, 65.9, false, nullptr},
    };
    int n = 0;
    // Not const, because the delegate is added to the case's own parameters before they are used.
    for (auto& c : cases) {
        auto asset = video("clip" + std::to_string(++n) + ".mp4", c.seconds);
        ASSERT_TRUE(asset) << c.record;
        c.limits["delegate"] = std::static_pointer_cast<NSObject>(answers_);
        open(c.limits);
        EXPECT_TRUE(hasCameraTile()) << c.record;
        auto cell = tileOf(asset);
        ASSERT_TRUE(cell) << c.record;
        // The expected text comes from the rule function, whose output VideoTileRules checks
        // against fixed strings.
        EXPECT_EQ(cell->videoDurationLabel()->text(), JQVideoDurationText(c.seconds)) << c.record;
        EXPECT_FALSE(cell->videoIconView()->isHidden()) << c.record;
        EXPECT_EQ(cell->unavailableMaskView()->isHidden(), !c.dimmed) << c.record;
        // Checked in the last case only, whose video is usable, after extra time for the
        // thumbnails to load.
        if (n == 5) {
            driver_.settle(1);  // the thumbnails
            // The tile shows the video's first frame.
            auto thumbnail = cell->contentImageView()->image();
            ASSERT_TRUE(thumbnail) << c.record;
            // The frames are numbered from 0, so 0 means the picture was taken from the very
            // beginning.
            EXPECT_EQ(KVTestPatternFrameNumber(thumbnail->CGImage()), 0) << c.record;
        }
        ASSERT_TRUE(driver_.tap(cell)) << c.record;
        driver_.runUntilIdle();
        if (c.toast) {
            EXPECT_TRUE(driver_.findByText(c.toast)) << c.record;
            EXPECT_FALSE(page_->videoCutView()) << c.record;
            if (n == 1) picture("video-picker-toast");
        } else {
            ASSERT_TRUE(page_->videoCutView()) << c.record;
            EXPECT_EQ(page_->videoCutView()->superview(), page_->navigationController()->view()) << c.record;
            EXPECT_EQ(page_->videoCutView()->asset()->localIdentifier(), asset->localIdentifier()) << c.record;
            // The cut view hangs in the navigation controller's view, not in the page, so it is
            // taken away by hand before the page is left.
            page_->videoCutView()->removeFromSuperview();
        }
        lw_back(page_);
        ASSERT_TRUE(pageGone()) << c.record;
        // An old toast still on screen could be found by the next case's text search.
        driver_.advance(5);  // the toast goes
        driver_.runUntilIdle();
        // With the file gone and the library told, the next case's grid starts without this video.
        fs::remove(asset->kvFilePath());
        PHPhotoLibrary::sharedPhotoLibrary()->kvLibraryDidChange();
    }
    EXPECT_TRUE(answers_->videos.empty());
    EXPECT_EQ(answers_->cancels, n) << "each page left without a video reports a cancel";
}

// A movie whose header claims far more than its frames hold is no usable
// video, also on a route that allows long ones: its tile says so with the
// grid's length message and the cut view never opens.
TEST_F(VideoPickerPageTest, AMovieClaimingMoreThanItHoldsIsRefused) {
    // Holds 8 s of real frames, a length the default limits would accept, so a refusal comes from
    // the changed header.
    const std::vector<uint8_t> clip = KVMovieFileData(8);
    struct Case {
        const char* record;
        std::vector<uint8_t> bytes;
        // Set above what the header claims, for instance 2e6 s against 1002240000 / 1000 = 1002240
        // s, so the route's upper limit cannot be what refuses the video.
        double routeLongest;
    } cases[] = {
        {"136 years", kvtest::withMovieDuration(clip, 1, 0xFFFFFFFFu), 1e12},
        {"11.6 days", kvtest::withMovieDuration(clip, 1000, 1002240000u), 2e6},
        {"timescale 0 (8,000 s read as seconds)", kvtest::withTimescales(clip, 0), 1e5},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "claim" + std::to_string(++n) + ".mp4";
        const fs::path album = fs::path(KVPhotoLibrary::libraryPath()) / "100KVPIC";
        fs::create_directories(album);
        // Written here and not by video(), which generates a movie of its own with a truthful
        // header.
        kvtest::writeFile(album / name, c.bytes);
        PHPhotoLibrary::sharedPhotoLibrary()->kvLibraryDidChange();
        auto found = PHAsset::fetchAssetsWithLocalIdentifiers({"100KVPIC/" + name}, nullptr);
        ASSERT_TRUE(found && found->count()) << c.record;
        const auto asset = found->firstObject();
        // Started just before the page opens, so the peak covers reading the header, building the
        // grid and the tap.
        kvtest::PeakMemory peak;
        open({{"maxVideoDuration", c.routeLongest}, {"delegate", std::static_pointer_cast<NSObject>(answers_)}});
        auto cell = tileOf(asset);
        ASSERT_TRUE(cell) << c.record;
        // The claimed length counts as zero, which then falls below the 3 s minimum. That is why
        // the toast is the one for videos that are too short.
        EXPECT_EQ(cell->videoDurationLabel()->text(), "00:00") << c.record;
        EXPECT_FALSE(cell->unavailableMaskView()->isHidden()) << c.record;
        ASSERT_TRUE(driver_.tap(cell)) << c.record;
        driver_.runUntilIdle();
        EXPECT_TRUE(driver_.findByText("视频长度不得少于3秒")) << c.record;
        EXPECT_FALSE(page_->videoCutView()) << c.record;
        // 96u << 20 is 96 MiB in bytes. A buffer sized after the claimed length, not after the
        // frames present, would go far beyond that.
        EXPECT_LT(peak.aboveStart(), 96u << 20) << c.record;
        // Kept in the test report under a name for each case, in whole MiB.
        RecordProperty("peakMiB" + std::to_string(n), static_cast<int>(peak.aboveStart() >> 20));
        lw_back(page_);
        ASSERT_TRUE(pageGone()) << c.record;
        driver_.advance(5);
        driver_.runUntilIdle();
        fs::remove(album / name);
        PHPhotoLibrary::sharedPhotoLibrary()->kvLibraryDidChange();
    }
}

TEST_F(VideoPickerPageTest, TheSizeLimitDimsOnlyLargerFiles) {
    // 4 s and 12 s both lie within the default length limits, so the file size alone can dim one
    // of the two.
    auto small = video("small.mp4", 4);
    auto large = video("large.mp4", 12);
    ASSERT_TRUE(small && large);
    const long smallSize = static_cast<long>(fs::file_size(small->kvFilePath()));
    const long largeSize = static_cast<long>(fs::file_size(large->kvFilePath()));
    // The cases mean something only if the sizes really differ, so this is checked before they are
    // used as limits.
    ASSERT_LT(smallSize, largeSize);
    // Two full rows beside the camera tile: usable videos and ones outside
    // the length limits.
    for (const auto& [name, seconds] : std::vector<std::pair<std::string, double>>{
             {"short.mp4", 2}, {"six.mp4", 6}, {"long.mp4", 45}, {"eight.mp4", 8}, {"ten.mp4", 10}})
        ASSERT_TRUE(video(name, seconds)) << name;
    EXPECT_EQ(PHAsset_fileSize(small), smallSize);
    // No asset gives the same -1 as an unknown size.
    EXPECT_EQ(PHAsset_fileSize(nullptr), -1);

    struct Case {
        const char* record;
        JQImagePickingRouteParams limits;
        bool largeDimmed;
    } cases[] = {
        {"limit at the small file's size", {{"maxVideoFileSize", smallSize}}, true},
        {"limit as a URL's text", {{"maxVideoFileSize", std::to_string(smallSize)}}, true},
        {"limit at the large file's size", {{"maxVideoFileSize", largeSize}}, false},
        {"a zero limit is none", {{"maxVideoFileSize", 0L}}, false},
        {"no limit", {}, false},
    };
    for (auto& c : cases) {
        open(c.limits);
        // The large tile is looked up last, so the grid is left scrolled to the tile that is
        // tapped further down.
        auto smallTile = tileOf(small), largeTile = tileOf(large);
        ASSERT_TRUE(smallTile && largeTile) << c.record;
        EXPECT_TRUE(smallTile->unavailableMaskView()->isHidden()) << c.record;
        EXPECT_EQ(largeTile->unavailableMaskView()->isHidden(), !c.largeDimmed) << c.record;
        // The comparison of addresses works because the loop takes the cases by reference; it
        // picks out the last one.
        if (&c == &cases[4]) {  // no limit: only the too short and too long dimmed
            driver_.settle(1);  // the thumbnails
            picture("video-picker-grid");
        }
        ASSERT_TRUE(driver_.tap(largeTile)) << c.record;
        driver_.runUntilIdle();
        EXPECT_EQ(bool(page_->videoCutView()), !c.largeDimmed) << c.record;
        // The usable cases opened the cut view over the navigation controller's view; it must be
        // gone before the page is left.
        if (page_->videoCutView()) page_->videoCutView()->removeFromSuperview();
        lw_back(page_);
        ASSERT_TRUE(pageGone()) << c.record;
        driver_.advance(5);
        driver_.runUntilIdle();
    }
}

TEST_F(VideoPickerPageTest, AVideoCutFromTheGridComesBackAndThePageLeavesWithoutACancel) {
    // Twice the cut view's 10 s, so the delivered video cannot pass for the source by its length.
    auto asset = video("long.mp4", 20);
    ASSERT_TRUE(asset);
    open({{"delegate", std::static_pointer_cast<NSObject>(answers_)}});
    auto cell = tileOf(asset);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(driver_.tap(cell));
    auto cut = page_->videoCutView();
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->allowedMaxVideoClipDuration(), 10) << "no cut limit in the route: the cut view's 10 s";
    EXPECT_EQ(cut->frame(), page_->navigationController()->view()->bounds());
    // Confirming is not possible at once; the button becomes enabled a while after the cut view
    // has opened.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return cut->optionsView()->confirmBtn()->isEnabled(); }));
    driver_.advance(1);
    picture("video-picker-cut");

    ASSERT_TRUE(driver_.tap(cut->optionsView()->confirmBtn()));
    // The export writes a real file, so up to 60 s are allowed before the test gives up.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return !answers_->videos.empty(); }, 60));
    driver_.runUntilIdle();
    ASSERT_EQ(answers_->videos.size(), 1u);
    auto delivered = answers_->videos[0]->phasset();
    ASSERT_TRUE(delivered);
    EXPECT_NE(delivered->localIdentifier(), asset->localIdentifier()) << "a cut is a new video of the library";
    auto info = KVProbeMedia(delivered->kvFilePath());
    ASSERT_TRUE(info);
    // The tolerance is one and a half frames at 10 a second.
    EXPECT_NEAR(info->duration, 10, 0.15);
    // The source's first ten seconds: frames 0 to 99 at 10 a second.
    const auto first = frameNumberAt(NSURL::fileURLWithPath(delivered->kvFilePath()), 0.05);
    const auto late = frameNumberAt(NSURL::fileURLWithPath(delivered->kvFilePath()), 9.5);
    ASSERT_TRUE(first && late);
    EXPECT_EQ(*first, 0);
    // 9.5 s into the cut is source frame 95, as the cut starts at the source's beginning. One
    // frame either way is accepted.
    EXPECT_NEAR(static_cast<double>(*late), 95, 1);

    EXPECT_FALSE(cut->superview()) << "the cut view goes with the page";
    // The test's own references to the cut view and the tile go first, so that they do not keep
    // views of the page alive while it is waited out.
    cut.reset();
    cell.reset();
    ASSERT_TRUE(pageGone());
    EXPECT_EQ(answers_->cancels, 0) << "no cancel after a delivered video";
}

TEST_F(VideoPickerPageTest, AVideoRecordedWithTheCameraTileComesBack) {
    ASSERT_TRUE(video("before.mp4", 4));
    // The limit of 5 s is longer than the 3 s recorded below, so letting go of the shutter ends
    // the recording and not the limit.
    open({{"delegate", std::static_pointer_cast<NSObject>(answers_)}, {"maxVideoClipedDuration", 5L}});
    ASSERT_TRUE(hasCameraTile());
    ASSERT_TRUE(driver_.tap(tile(0)));
    driver_.runUntilIdle();
    auto capture = page_->videoCaptureView();
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->superview(), page_->navigationController()->view());
    capture->layoutIfNeeded();
    driver_.advance(0.5);
    picture("video-picker-capture");

    // Hold the shutter for 3 s (the press begins after 0.2 s), confirm,
    // confirm the preview.
    const CGRect b = capture->captureIconView()->bounds();
    // The driver wants window coordinates; converting to a null view gives those.
    driver_.touchDown(capture->captureIconView()->convertPointToView(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), nullptr));
    // 0.2 s until the press counts plus 3 s of recording, which is the 3.0 s expected of the
    // delivered file.
    driver_.advance(3.2);
    driver_.touchUp();
    driver_.runUntilIdle();
    ASSERT_TRUE(driver_.tap(capture->confirmRecordBtn()));
    driver_.runUntilIdle();
    auto preview = capture->preview();
    ASSERT_TRUE(preview);
    ASSERT_TRUE(driver_.tap(preview->confirmBtn()));
    // The recording has to be saved to the library before it can be delivered, hence the wait.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return !answers_->videos.empty(); }, 60));
    driver_.runUntilIdle();
    ASSERT_EQ(answers_->videos.size(), 1u);
    auto delivered = answers_->videos[0]->phasset();
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->mediaType(), PHAssetMediaType::Video);
    auto info = KVProbeMedia(delivered->kvFilePath());
    ASSERT_TRUE(info);
    EXPECT_NEAR(info->duration, 3.0, 0.15);
    const auto early = frameNumberAt(NSURL::fileURLWithPath(delivered->kvFilePath()), 0.1);
    ASSERT_TRUE(early);
    EXPECT_LT(*early, 2048) << "the back camera's frames";
    EXPECT_FALSE(capture->superview());
    // As with the cut view, references held by the test are dropped before waiting for the page to
    // go.
    capture.reset();
    preview.reset();
    ASSERT_TRUE(pageGone());
    EXPECT_EQ(answers_->cancels, 0);
}

TEST_F(VideoPickerPageTest, RefusedPermissionsHiddenCameraAndADelegateThatTakesNoVideo) {
    auto asset = video("clip.mp4", 6);
    ASSERT_TRUE(asset);

    // A refused microphone: no capture screen; the grid stays.
    AVCaptureDevice::kvSetAuthorizationStatus(AVMediaTypeAudio, AVAuthorizationStatus::Denied);
    open({{"delegate", std::static_pointer_cast<NSObject>(answers_)}});
    ASSERT_TRUE(driver_.tap(tile(0)));
    driver_.runUntilIdle();
    EXPECT_FALSE(page_->videoCaptureView());
    // The refusal must not take the grid away with it: the member can still choose an existing
    // video.
    EXPECT_TRUE(page_->assetsPicker()->superview());
    dismissAlert();
    lw_back(page_);
    ASSERT_TRUE(pageGone());
    // Restored before the camera is refused, so that the next part tests that refusal alone.
    AVCaptureDevice::kvSetAuthorizationStatus(AVMediaTypeAudio, AVAuthorizationStatus::Authorized);

    // A refused camera: the same.
    AVCaptureDevice::kvSetAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::Denied);
    open({{"delegate", std::static_pointer_cast<NSObject>(answers_)}});
    ASSERT_TRUE(driver_.tap(tile(0)));
    driver_.runUntilIdle();
    EXPECT_FALSE(page_->videoCaptureView());
    dismissAlert();
    lw_back(page_);
    ASSERT_TRUE(pageGone());
    // One for each of the two pages left so far; a refused permission itself adds none.
    EXPECT_EQ(answers_->cancels, 2);

    // No camera tile, also when the library is asked for as the page opens.
    PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::NotDetermined);
    open({{"delegate", std::static_pointer_cast<NSObject>(answers_)}, {"hiddenCameraEntry", true}});
    // Shows that the route parameter reached the page, apart from its effect on the grid checked
    // next.
    EXPECT_TRUE(page_->hiddenCameraEntry());
    EXPECT_FALSE(hasCameraTile());
    // Just clip.mp4. With a camera tile there would be two items.
    EXPECT_EQ(page_->assetsPicker()->numberOfItemsInSection(0), 1);
    lw_back(page_);
    ASSERT_TRUE(pageGone());

    // A delegate that takes no video: the cut view's result is dropped and
    // the cut view stays over the page.
    auto plain = std::make_shared<PlainAnswers>();
    open({{"delegate", std::static_pointer_cast<NSObject>(plain)}});
    ASSERT_TRUE(driver_.tap(tileOf(asset)));
    auto cut = page_->videoCutView();
    ASSERT_TRUE(cut);
    // The finished callback is called directly with the source asset, so no export is needed to
    // see what the page does with a result.
    page_->videoCutViewDidFinishClipWithVideoAsset(*cut, asset);
    driver_.runUntilIdle();
    // Nobody took the video, so the page neither closes the cut view nor leaves.
    EXPECT_TRUE(cut->superview());
    EXPECT_TRUE(topScreen<JQVideoAssetsPickerController>());
    cut->removeFromSuperview();
    cut.reset();
    lw_back(page_);
    ASSERT_TRUE(pageGone());
    // Leaving by hand still reports a cancel, because that call is part of the interface this
    // delegate does implement.
    EXPECT_EQ(plain->cancels, 1);
    EXPECT_TRUE(answers_->videos.empty());
}

}  // namespace
