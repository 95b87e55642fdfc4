/*
 * Drives the photo screen as a user would, from the shutter through thumbnails and delete badges
 * to saving in the photo library. The fixture opens the screen with a photo limit, and its helpers
 * tap a control and then drain the main loop, so a test sees the finished result of each tap.
 * Photos are told apart by the camera frame number drawn in their pixels, which shows which one
 * was kept, deleted or previewed. Temporary files, the library's permission and a recording
 * delegate show what happens to the photos on disk.
 */
#include <gtest/gtest.h>

#include "Foundation/NSFileManager.h"
#include "JQUI/Capture/JQPhotoCaptureView.h"
#include "Media/KVCameraFrames.h"
#include "Media/KVPhotoLibrary.h"
#include "Media/PHPhotoLibrary.h"
#include "UIKit/KVDeviceProfile.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "CaptureSupport.h"

namespace {

// Records what the screen reports. Each finished save adds one entry to saved, so its size tells
// how often the delegate was called and an empty list means no save got through.
struct PhotoResults : JQPhotoCaptureViewDelegate {
    std::vector<PHFetchResultPtr<PHAsset>> saved;
    int closes = 0;
    void photoCaptureViewDidFinishCaptureWithImages(JQPhotoCaptureView&, const PHFetchResultPtr<PHAsset>& assets) override {
        saved.push_back(assets);
    }
    void mediaCaptureViewCloseBtnDidTapped(JQMediaCaptureView&, const std::shared_ptr<UIButton>&) override { ++closes; }
};

// The picture name an image view or button shows ("camera_take_photo_ic").
std::string pictureName(const std::shared_ptr<UIImage>& image) {
    if (!image) return "";
    std::string name = std::filesystem::path(image->path()).stem().string();
    return name.substr(0, name.find('@'));
}

// A test calls open() first, since the other helpers use view_ without checking it.
class PhotoCaptureViewTest : public kvtest::CaptureTest {
protected:
    // The base comes first because it sets up the container and the clock. Library access is
    // granted after the library's reset, so saving is allowed unless a test changes it.
    void SetUp() override {
        kvtest::CaptureTest::SetUp();
        PHPhotoLibrary::kvReset();
        std::filesystem::create_directories(KVPhotoLibrary::libraryPath());
        PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Authorized);
        window_ = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        window_->makeKeyAndVisible();
    }
    // Undoes SetUp in reverse: the screen and window are let go while the library and container
    // still exist, and the base restores the shared state last.
    void TearDown() override {
        view_.reset();
        window_->setHidden(true);
        window_.reset();
        PHPhotoLibrary::kvReset();
        kvtest::CaptureTest::TearDown();
    }
    // The limit is the highest number of photos the screen will take. The fixture itself holds
    // results_, so the delegate stays alive as long as the screen needs it.
    void open(unsigned long limit) {
        view_ = JQPhotoCaptureView::initWithFrame(window_->bounds(), limit);
        view_->setDelegate(results_);
        window_->addSubview(view_);
        view_->layoutIfNeeded();
        RunLoop::main().runUntilIdle();
    }
    // A person's tap on the shutter, then the photo is taken and stored.
    void shoot() {
        // A failed ASSERT in a helper leaves only the helper, so the calling test runs on.
        // Draining the loop stores the photo but does not wait out the shutter's 0.3 s pressed
        // look, so tests let time pass themselves between shots.
        ASSERT_TRUE(driver_.tap(view_->captureIconView()));
        RunLoop::main().runUntilIdle();
    }
    void tapThumbnail(long index) {
        auto cell = view_->capturedPhotosView()->collectionView()->cellForItemAtIndexPath(
            NSIndexPath::indexPathForItem(index, 0));
        // A collection view returns no cell for an index that does not exist or is not on screen,
        // so the cell is checked before it is tapped.
        ASSERT_TRUE(cell) << index;
        ASSERT_TRUE(driver_.tap(std::static_pointer_cast<UIView>(cell)));
        RunLoop::main().runUntilIdle();
    }
    void tapBadge(long index) {
        // The delete badge belongs to the concrete cell type, hence the checked cast. A missing
        // cell and a cell of another type both end in the same failure below.
        auto cell = std::dynamic_pointer_cast<JQPhotoCapturedCell>(
            view_->capturedPhotosView()->collectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(index, 0)));
        ASSERT_TRUE(cell) << index;
        ASSERT_TRUE(driver_.tap(cell->deleteBtn()));
        RunLoop::main().runUntilIdle();
    }
    std::string shutter() const { return pictureName(view_->captureIconView()->image()); }
    // Which camera frame the previewed photo shows.
    std::optional<int64_t> previewedFrame() const {
        auto image = view_->previewPhotoView()->image();
        return image ? KVTestPatternFrameNumber(image->CGImage()) : std::nullopt;
    }
    // Indexes follow the order of shooting and shift down after a deletion. A frame number needed
    // later has to be read before anything is deleted, and at() throws for an index past the end.
    std::optional<int64_t> frameOf(size_t index) const {
        return KVTestPatternFrameNumber(view_->capturedPhotos().at(index)->CGImage());
    }

    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<JQPhotoCaptureView> view_;
    // Made together with the fixture, so every test starts with an empty record.
    std::shared_ptr<PhotoResults> results_ = std::make_shared<PhotoResults>();
    KVTestDriver driver_;
};

TEST_F(PhotoCaptureViewTest, TheLimitCountsDownAndPreviewModeLetsTheUserLookAtAPhoto) {
    open(3);
    EXPECT_EQ(view_->hintLabel()->text(), "最多拍3张");
    EXPECT_TRUE(view_->capturedPhotosView()->isHidden());
    EXPECT_EQ(shutter(), "camera_take_photo_ic");

    // Two taps before the photo is stored take one photo; the shutter looks
    // pressed for 0.3 s.
    view_->tapGestureRecognized();
    EXPECT_EQ(shutter(), "camera_take_photo_pressed_ic");
    EXPECT_TRUE(view_->isCapturing());
    // Called directly while isCapturing() is still true, because the loop has not run since the
    // first tap. This second call must be ignored, which leaves one photo below.
    view_->tapGestureRecognized();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(view_->capturedPhotos().size(), 1u);
    RunLoop::main().runFor(0.3);
    EXPECT_EQ(shutter(), "camera_take_photo_ic");
    EXPECT_EQ(view_->hintLabel()->text(), "还可拍2张");
    EXPECT_FALSE(view_->capturedPhotosView()->isHidden());
    EXPECT_FALSE(view_->confirmRecordBtn()->isHidden());
    EXPECT_FALSE(view_->deleteRecordBtn()->isHidden());
    ASSERT_EQ(view_->capturedPhotoPaths().size(), 1u);
    // rfind with position 0 matches only at the start of the name. The same prefix is what
    // temporaryFiles() looks for, so the file counts below depend on it.
    EXPECT_EQ(std::filesystem::path(view_->capturedPhotoPaths()[0]).filename().string().rfind("tmp_image_", 0), 0u);

    // Photos follow each other within one millisecond: each keeps its file.
    shoot();
    RunLoop::main().runFor(0.5);
    shoot();
    EXPECT_EQ(view_->hintLabel()->text(), "");
    ASSERT_EQ(temporaryFiles("tmp_image_").size(), 3u);
    // At the limit the shutter stays disabled, also after its pressed look.
    RunLoop::main().runFor(0.3);
    EXPECT_EQ(shutter(), "camera_take_photo_disable_ic");
    EXPECT_FALSE(view_->captureIconView()->isUserInteractionEnabled());
    // Passes when the tap is not delivered, and also when it is delivered but starts no capture.
    // Either way the photo count has to stay at 3.
    EXPECT_FALSE(driver_.tap(view_->captureIconView()) && view_->isCapturing());
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(view_->capturedPhotos().size(), 3u);

    // Each photo is the camera's frame of its moment.
    EXPECT_LT(*frameOf(0), *frameOf(1));
    EXPECT_LT(*frameOf(1), *frameOf(2));

    // A thumbnail opens preview mode, even at the limit; a shutter tap only
    // returns to capture mode.
    tapThumbnail(1);
    EXPECT_TRUE(view_->isPreviewMode());
    EXPECT_EQ(previewedFrame(), frameOf(1));
    EXPECT_EQ(view_->capturedPhotosView()->currentSelectedIndex(), 1);
    EXPECT_EQ(view_->hintLabel()->text(), "点击继续拍照");
    // Preview mode gives the shutter its normal picture although 3 of 3 photos are taken, because
    // a tap now means going back. It must also accept touches again, or the tap below would fail.
    EXPECT_EQ(shutter(), "camera_take_photo_ic");
    driver_.renderScreenToPNG((kvtest::pictureDir("JQUICapture") / "photo-capture-preview.png").string());
    ASSERT_TRUE(driver_.tap(view_->captureIconView()));
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(view_->isPreviewMode());
    // An index of -1 means that no thumbnail is selected.
    EXPECT_EQ(view_->capturedPhotosView()->currentSelectedIndex(), -1);
    EXPECT_EQ(view_->capturedPhotos().size(), 3u) << "no photo taken";
    // Back in capture mode the limit applies again, so the disabled picture returns.
    EXPECT_EQ(shutter(), "camera_take_photo_disable_ic");
    driver_.renderScreenToPNG((kvtest::pictureDir("JQUICapture") / "photo-capture-full.png").string());
}

// The selection keeps its index when a later photo can move into it, and otherwise steps back by
// one. With photos 0, 1 and 2, deleting 1 shows the old 2 at index 1, and deleting that one shows
// photo 0.
TEST_F(PhotoCaptureViewTest, DeletingThePreviewedPhotoShowsItsNeighbour) {
    open(5);
    for (int i = 0; i < 3; ++i) {
        shoot();
        // Half a second is about 7 camera frames at 15 a second, so the three photos get different
        // frame numbers.
        RunLoop::main().runFor(0.5);
    }
    // Read now, because the deletions below change which photo an index stands for.
    const auto first = frameOf(0), second = frameOf(1), third = frameOf(2);

    tapThumbnail(1);
    tapBadge(1);
    ASSERT_EQ(view_->capturedPhotos().size(), 2u);
    EXPECT_EQ(previewedFrame(), third) << "the next photo";
    EXPECT_EQ(view_->capturedPhotosView()->currentSelectedIndex(), 1);

    tapBadge(1);  // the previewed last photo: the one before shows
    EXPECT_EQ(previewedFrame(), first);
    EXPECT_EQ(view_->capturedPhotosView()->currentSelectedIndex(), 0);
    EXPECT_EQ(view_->hintLabel()->text(), "点击继续拍照");

    tapBadge(0);  // the only photo: preview mode, strip and buttons go
    EXPECT_TRUE(view_->capturedPhotos().empty());
    EXPECT_FALSE(view_->isPreviewMode());
    EXPECT_TRUE(view_->capturedPhotosView()->isHidden());
    EXPECT_TRUE(view_->confirmRecordBtn()->isHidden() && view_->deleteRecordBtn()->isHidden());
    EXPECT_EQ(view_->capturedPhotosView()->currentSelectedIndex(), -1);
    // With nothing left the hint names the full limit of 5 again, not a remaining count.
    EXPECT_EQ(view_->hintLabel()->text(), "最多拍5张");
    // Deleting a photo also removes its temporary file, so none is left behind after the last one.
    EXPECT_TRUE(temporaryFiles("tmp_image_").empty());
    (void)second;

    // The big delete button takes the newest photo, even while an older one
    // is previewed.
    shoot();
    RunLoop::main().runFor(0.5);
    shoot();
    // Kept to prove which of the two photos survives, since the count alone would be the same
    // either way.
    const auto older = frameOf(0);
    tapThumbnail(0);
    ASSERT_TRUE(driver_.tap(view_->deleteRecordBtn()));
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(view_->capturedPhotos().size(), 1u);
    EXPECT_EQ(frameOf(0), older);
    // Removing the newest photo does not touch the previewed one at index 0, so preview mode and
    // the selection stay as they were.
    EXPECT_TRUE(view_->isPreviewMode());
    EXPECT_EQ(view_->capturedPhotosView()->currentSelectedIndex(), 0);
    EXPECT_EQ(temporaryFiles("tmp_image_").size(), 1u);
}

TEST_F(PhotoCaptureViewTest, ConfirmSavesTheCamerasFilesToTheLibraryAndRemovesThem) {
    open(2);
    shoot();
    RunLoop::main().runFor(0.5);
    shoot();
    // The bytes are read before confirming, because a successful save removes the temporary files
    // they come from.
    std::vector<NSData> written;
    for (const auto& path : view_->capturedPhotoPaths())
        written.push_back(*NSFileManager::defaultManager()->contentsAtPath(path));

    ASSERT_TRUE(driver_.tap(view_->confirmRecordBtn()));
    RunLoop::main().runUntilIdle();
    // One tap on confirm gives one delegate call that carries both photos, not one call for each
    // photo.
    ASSERT_EQ(results_->saved.size(), 1u);
    ASSERT_TRUE(results_->saved[0]);
    ASSERT_EQ(results_->saved[0]->count(), 2u);
    EXPECT_TRUE(temporaryFiles("tmp_image_").empty());
    // The library holds the camera's own bytes, in the order of the photos.
    for (size_t i = 0; i < 2; ++i) {
        // Photo i must be asset i, so a save that mixed up the order would fail the byte
        // comparison below.
        auto asset = results_->saved[0]->objectAtIndex(i);
        ASSERT_TRUE(asset);
        auto stored = NSFileManager::defaultManager()->contentsAtPath(asset->kvFilePath());
        ASSERT_TRUE(stored) << i;
        EXPECT_EQ(*stored, written[i]) << i;
    }

    // Close and flash go where they belong.
    ASSERT_TRUE(driver_.tap(view_->optionsView()->closeBtn()));
    EXPECT_EQ(results_->closes, 1);
    ASSERT_TRUE(driver_.tap(view_->optionsView()->flashSwitchBtn()));
    RunLoop::main().runUntilIdle();
    // The first tap moves the agent's flash mode to 1 and changes the button's picture. The second
    // tap below brings the no-flash picture back, so the mode and the icon have to change
    // together.
    EXPECT_EQ(view_->mediaCaptureAgent()->currentFlashMode(), 1);
    EXPECT_EQ(pictureName(view_->optionsView()->flashSwitchBtn()->imageForState(UIControlStateNormal)),
              "common_flashlamp_ic");
    ASSERT_TRUE(driver_.tap(view_->optionsView()->flashSwitchBtn()));
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(pictureName(view_->optionsView()->flashSwitchBtn()->imageForState(UIControlStateNormal)),
              "common_noflashlamp_ic");
}

// Access is withdrawn only after the photo is taken, so just the save fails. The delegate hears
// nothing, and the photo and its temporary file both stay.
TEST_F(PhotoCaptureViewTest, AFailedLibrarySaveKeepsThePhotosForAnotherTry) {
    open(2);
    shoot();
    PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Denied);
    ASSERT_TRUE(driver_.tap(view_->confirmRecordBtn()));
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(results_->saved.empty());
    EXPECT_EQ(view_->capturedPhotos().size(), 1u);
    EXPECT_EQ(temporaryFiles("tmp_image_").size(), 1u);

    // The same screen confirms again once access is back, without a new shot. The result holds
    // exactly one asset, so the denied attempt added nothing to it.
    PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Authorized);
    ASSERT_TRUE(driver_.tap(view_->confirmRecordBtn()));
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(results_->saved.size(), 1u);
    EXPECT_EQ(results_->saved[0]->count(), 1u);
}

}  // namespace
