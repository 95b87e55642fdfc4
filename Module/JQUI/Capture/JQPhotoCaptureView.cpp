/*
 * Runs a shutter that takes one photo at a time and keeps the results in two parallel lists,
 * images and file paths, where one index means the same photo. A tap goes to the agent, its result
 * returns to the main queue, the bytes are written on photoQueue_, and only then do both lists
 * grow, again on the main queue. The lists and the interface are thus changed in one place, while
 * file work stays off it. Preview mode has no flag of its own: it is on whenever previewPhotoView_
 * is visible, so showing or hiding that view changes what a shutter tap does.
 */
#include "JQUI/Capture/JQPhotoCaptureView.h"

#include <algorithm>
#include <fstream>

#include "Dispatch/KVClock.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSString.h"
#include "JQLog/JQLog.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQUI/Capture/JQCaptureSupport.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQUI/Media/PHPhotoLibrary+JQSave.h"

// No selectors are listed, since the base registers the tap handlers overridden here.
OBJC_REGISTER(JQPhotoCaptureView);


JQPhotoCaptureView::JQPhotoCaptureView(CGRect frame, unsigned long maxCaptureCount)
    : JQMediaCaptureView(frame), maxCaptureCount_(maxCaptureCount) {}

JQPhotoCaptureView::~JQPhotoCaptureView() {
    // A token of 0 means no observer was added, and the agent is absent if setUp never ran.
    if (flashObservation_ && mediaCaptureAgent()) mediaCaptureAgent()->removeObserver(flashObservation_);
    JQLogInfo("Media capture: %s:%s: dealloced.", className().c_str(), "dealloc");
}

std::shared_ptr<JQMediaCaptureConfiguration> JQPhotoCaptureView::defaultCaptureConfiguration() {
    return JQMediaCaptureConfiguration::defaultPhotoConfiguration();
}

void JQPhotoCaptureView::setUp() {
    // The base call comes first: through the virtual loadSubViews it creates the icon, the label
    // and previewPhotoView_, which the lines below read.
    JQMediaCaptureView::setUp();
    // A limit of zero (nothing left to take) starts with the shutter off.
    setCaptureEnabled(capturedPhotos_.size() < maxCaptureCount_);
    updateHintText();
    photoQueue_ = dispatch_queue_create("com.tarvelle.brisval.photocapture");
}

void JQPhotoCaptureView::loadSubViews() {
    JQMediaCaptureView::loadSubViews();
    auto self = self_as<JQPhotoCaptureView>();
    // The view owns the gesture and the strip, so blocks stored in them hold it weakly; a strong
    // capture would form a cycle and the view would never be destroyed.
    std::weak_ptr<JQPhotoCaptureView> weakSelf = self;

    previewPhotoView_ = std::make_shared<UIImageView>();
    previewPhotoView_->setHidden(true);
    previewPhotoView_->setContentMode(UIViewContentMode::ScaleAspectFit);
    addSubview(previewPhotoView_);

    capturedPhotosView_ = JQPhotoCapturedCollectionView::create();
    capturedPhotosView_->setHidden(true);
    capturedPhotosView_->setDelegate(self);
    addSubview(capturedPhotosView_);

    captureTapGesture_ = std::make_shared<UITapGestureRecognizer>();
    captureTapGesture_->addActionBlock([weakSelf](UIGestureRecognizer&) {
        if (auto view = weakSelf.lock()) view->tapGestureRecognized();
    });
    captureIconView()->addGestureRecognizer(captureTapGesture_);
    // Looks like a no-op but brings the new gesture and the picture in line with the icon's
    // present touch state.
    setCaptureEnabled(captureIconView()->isUserInteractionEnabled());

    // Switches to the main queue before touching the button, so it may be called from whichever
    // queue reports the change.
    auto showFlash = [weakSelf](long mode) {
        dispatch_async(dispatch_get_main_queue(), [weakSelf, mode] {
            auto view = weakSelf.lock();
            if (!view) return;
            view->optionsView()->flashSwitchBtn()->setImage(
                JQCaptureImage(mode == 1 ? "common_flashlamp_ic" : "common_noflashlamp_ic"), UIControlStateNormal);
        });
    };
    flashObservation_ = mediaCaptureAgent()->addObserverForKeyPath(
        "currentFlashMode", [showFlash](NSObject&, const objc::KeyValueChange& change) {
            if (auto* mode = std::any_cast<long>(&change.newValue)) showFlash(*mode);
        });
    // The observer handles changes, so the mode already in force is shown once by hand.
    showFlash(mediaCaptureAgent()->currentFlashMode());
}

void JQPhotoCaptureView::layoutSubviews() {
    JQMediaCaptureView::layoutSubviews();
    const CGRect preview = previewView()->frame();
    const CGFloat layerHeight = bounds().size.width / 3 * 4;
    if (layerHeight < preview.size.height)
        previewPhotoView_->setFrame(
            CGRectMake(0, CGRectGetMaxY(preview) - layerHeight, bounds().size.width, layerHeight));
    else
        previewPhotoView_->setFrame(preview);
    // The strip is 64 high and ends exactly at the preview's lower edge, covering its last 64
    // points.
    capturedPhotosView_->setFrame(CGRectMake(0, CGRectGetMaxY(preview) - 64, bounds().size.width, 64));
}

// The shutter takes touches, and shows it, exactly when `enabled`.
void JQPhotoCaptureView::setCaptureEnabled(bool enabled) {
    captureIconView()->setUserInteractionEnabled(enabled);
    captureIconView()->setImage(JQCaptureImage(enabled ? "camera_take_photo_ic" : "camera_take_photo_disable_ic"));
    if (captureTapGesture_) captureTapGesture_->setEnabled(enabled);
}

// The order of the tests matters. Preview mode wins over the counts, and the full case comes
// before the empty one, so a limit of 0 gives no text instead of an offer of 0 photos. With a
// limit of 9, no photos shows 9 and four photos show 5 left.
void JQPhotoCaptureView::updateHintText() {
    const size_t count = capturedPhotos_.size();
    if (isPreviewMode()) hintLabel()->setText("点击继续拍照");
    else if (count == maxCaptureCount_) hintLabel()->setText("");
    else if (count == 0) hintLabel()->setText(NSStringFormat("最多拍%ld张", static_cast<long>(maxCaptureCount_)));
    else if (count < maxCaptureCount_)
        hintLabel()->setText(NSStringFormat("还可拍%ld张", static_cast<long>(maxCaptureCount_ - count)));
}

void JQPhotoCaptureView::tapGestureRecognized() {
    // In preview mode the tap only returns to the camera; no photo is taken.
    if (isPreviewMode()) {
        capturedPhotosView_->setCurrentSelectedIndex(-1);
        exitPreviewMode();
        return;
    }
    // Stays set until the photo is in both lists or the capture has failed, so taps in between are
    // dropped and the count cannot pass the limit through overlapping captures.
    if (isCapturing_) return;
    captureIconView()->setImage(JQCaptureImage("camera_take_photo_pressed_ic"));
    std::weak_ptr<JQPhotoCaptureView> weakSelf = self_as<JQPhotoCaptureView>();
    // 300 * NSEC_PER_SEC / 1000 is 0.3 s in nanoseconds. The picture is chosen when the block
    // runs, because the shutter may have been disabled meanwhile.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 300 * NSEC_PER_SEC / 1000), dispatch_get_main_queue(), [weakSelf] {
        if (auto view = weakSelf.lock())
            view->captureIconView()->setImage(JQCaptureImage(view->captureIconView()->isUserInteractionEnabled()
                                                              ? "camera_take_photo_ic"
                                                              : "camera_take_photo_disable_ic"));
    });
    isCapturing_ = true;
    mediaCaptureAgent()->capturePhotoWithCompletionHandler(
        [weakSelf](const std::shared_ptr<UIImage>& image, const std::optional<NSData>& jpeg, const NSErrorPtr& error) {
            dispatch_async(dispatch_get_main_queue(), [weakSelf, image, jpeg, error] {
                auto view = weakSelf.lock();
                if (!view) return;
                // Image and JPEG bytes are both required; if either is missing nothing is stored
                // and the shutter is released for another try.
                if (error || !image || !jpeg) {
                    JQLogError("Media capture: %s:%s: Error occurred when taking photo, error is: %s",
                               view->className().c_str(), "tapGestureRecognized:",
                               JQCaptureErrorDescription(error).c_str());
                    view->isCapturing_ = false;
                    return;
                }
                view->newPhotoCaptured(image, *jpeg);
            });
        });
}

void JQPhotoCaptureView::newPhotoCaptured(const std::shared_ptr<UIImage>& image, const NSData& data) {
    std::weak_ptr<JQPhotoCaptureView> weakSelf = self_as<JQPhotoCaptureView>();
    saveImageToFile(data, static_cast<long>(capturedPhotos_.size()), [weakSelf, image](const std::string& path) {
        dispatch_async(dispatch_get_main_queue(), [weakSelf, image, path] {
            auto view = weakSelf.lock();
            if (!view) return;
            // Both lists grow in the same main-queue block, which keeps their indexes matched. The
            // strip reloads after that, as it reads its count and images from here.
            view->capturedPhotos_.push_back(image);
            view->capturedPhotoPaths_.push_back(path);
            view->capturedPhotosView_->reloadData();
            view->syncUI();
            view->isCapturing_ = false;
        });
    });
}

std::string JQPhotoCaptureView::constructImageFilePath() const {
    auto millis = static_cast<long>(KVClock::wallNow() * 1000);
    auto fileManager = NSFileManager::defaultManager();
    std::string path;
    // Counts upwards until a name is free: if 1000 and 1001 exist, 1002 is used. Runs on the
    // serial photoQueue_ right before the write, so two photos cannot pick the same name.
    do {
        path = NSTemporaryDirectory() + NSStringFormat("tmp_image_%ld.jpg", millis++);
    } while (fileManager->fileExistsAtPath(path));
    return path;
}

void JQPhotoCaptureView::saveImageToFile(const NSData& data, long, std::function<void(const std::string&)> completion) {
    auto self = self_as<JQPhotoCaptureView>();
    // Holds the view strongly because the block calls back into it for the path, so a photo
    // already taken is still written if the owner lets go.
    dispatch_async(photoQueue_, [self, data, completion = std::move(completion)] {
        const std::string path = self->constructImageFilePath();
        // Written atomically; whether it worked is not looked at: the path is
        // kept and handed to the library save with the others.
        NSFileManager::defaultManager()->createFileAtPath(path, data);
        if (completion) completion(path);
    });
}

// Brings buttons, strip, shutter and hint in line with the number of photos; call it after each
// change to the lists. Deleting one photo at the limit turns the shutter on again.
void JQPhotoCaptureView::syncUI() {
    const size_t count = capturedPhotos_.size();
    if (count > 0) {
        showConfirmAndDeleteBtn();
    } else {
        exitPreviewMode();
        hideConfirmAndDeleteBtn();
    }
    capturedPhotosView_->setHidden(count == 0);
    setCaptureEnabled(count < maxCaptureCount_);
    updateHintText();
}

void JQPhotoCaptureView::enterPreviewMode() {
    previewPhotoView_->setHidden(false);
    // Enabled even at the limit, because a tap on the shutter is the way out of preview mode.
    setCaptureEnabled(true);
    updateHintText();
}

void JQPhotoCaptureView::exitPreviewMode() {
    // Hidden first, since updateHintText asks isPreviewMode, which reads this view. The limit then
    // decides about the shutter again.
    previewPhotoView_->setHidden(true);
    setCaptureEnabled(capturedPhotos_.size() < maxCaptureCount_);
    updateHintText();
}

// Does no range check; callers pass an index that is valid in the list as it stands.
void JQPhotoCaptureView::showPhotoInPreview(long index) { previewPhotoView_->setImage(capturedPhotos_[index]); }

void JQPhotoCaptureView::photoCapturedCollectionViewPhotoSelectedAtIndex(JQPhotoCapturedCollectionView&, long index) {
    if (index < 0 || static_cast<size_t>(index) >= capturedPhotos_.size()) return;
    showPhotoInPreview(index);
    capturedPhotosView_->setCurrentSelectedIndex(index);
    enterPreviewMode();
}

// Removes the photo from both lists and its file from disk. An index out of range removes nothing
// and only refreshes the interface.
void JQPhotoCaptureView::deleteCapturedPhotoAtIndex(long index) {
    const long count = static_cast<long>(capturedPhotos_.size());
    if (index >= 0 && index < count) {
        // If the photo on screen is the one going, a neighbour replaces it before the erase, using
        // the old indexes. With A, B, C, deleting B shows C and deleting C shows B; deleting the
        // only photo ends preview mode.
        if (isPreviewMode() && previewPhotoView_->image() == capturedPhotos_[index]) {
            if (index != count - 1) showPhotoInPreview(index + 1);
            else if (index == 0) previewPhotoView_->setHidden(true);
            else showPhotoInPreview(index - 1);
        }
        capturedPhotos_.erase(capturedPhotos_.begin() + index);
        deleteImageFile(capturedPhotoPaths_[index]);
        capturedPhotoPaths_.erase(capturedPhotoPaths_.begin() + index);
        long selected = -1;
        if (isPreviewMode()) {
            // Looks the shown image up again by pointer, as the erase may have shifted it: with C
            // on screen, deleting A moves the selection from 2 to 1. Outside preview mode it stays
            // -1, meaning none.
            auto it = std::find(capturedPhotos_.begin(), capturedPhotos_.end(), previewPhotoView_->image());
            if (it != capturedPhotos_.end()) selected = it - capturedPhotos_.begin();
        }
        capturedPhotosView_->setCurrentSelectedIndex(selected);
    }
    syncUI();
}

void JQPhotoCaptureView::deleteImageFile(const std::string& path) {
    if (path.empty()) return;
    // The block copies the path, so the caller may erase its list entry straight away. A file that
    // no longer exists is passed over without an error.
    dispatch_async(photoQueue_, [path] {
        auto fileManager = NSFileManager::defaultManager();
        if (!fileManager->fileExistsAtPath(path)) return;
        NSErrorPtr error;
        if (!fileManager->removeItemAtPath(path, &error))
            JQLogError("Media capture: Error occurred when remove file: %s, error is: %s", path.c_str(),
                       JQCaptureErrorDescription(error).c_str());
    });
}

void JQPhotoCaptureView::cleanTempImageFiles() {
    for (const auto& path : capturedPhotoPaths_) deleteImageFile(path);
}

long JQPhotoCaptureView::numberOfPhotosInPhotoCapturedCollectionView(JQPhotoCapturedCollectionView&) {
    return static_cast<long>(capturedPhotos_.size());
}

std::shared_ptr<UIImage> JQPhotoCaptureView::photoCapturedCollectionViewPhotoPreviewAtIndex(
    JQPhotoCapturedCollectionView&, long index) {
    // An index outside the list yields null instead of reading past the end.
    if (index < 0 || static_cast<size_t>(index) >= capturedPhotos_.size()) return nullptr;
    return capturedPhotos_[index];
}

void JQPhotoCaptureView::photoCapturedCollectionViewWillDeletePhotoAtIndex(JQPhotoCapturedCollectionView&, long index) {
    deleteCapturedPhotoAtIndex(index);
}

void JQPhotoCaptureView::deleteRecordBtnTapped(const id&) {
    // Takes the newest photo. With no photos the index is -1, which the callee ignores.
    deleteCapturedPhotoAtIndex(static_cast<long>(capturedPhotos_.size()) - 1);
    // This deletion did not start in the strip, so it has to be told to read the list again.
    capturedPhotosView_->reloadData();
}

void JQPhotoCaptureView::confirmRecordBtnTapped(const id&) {
    // Saves only when there is a path for each image; otherwise the tap is just logged.
    if (capturedPhotoPaths_.size() == capturedPhotos_.size()) {
        saveImagesToPhotoLibrary();
    } else {
        JQLogInfo("Media capture: %s:%s: Saving images...", className().c_str(), "confirmRecordBtnTapped:");
    }
}

void JQPhotoCaptureView::saveImagesToPhotoLibrary() {
    auto self = self_as<JQPhotoCaptureView>();
    jq_showLoading(self);
    std::weak_ptr<JQPhotoCaptureView> weakSelf = self;
    jq_saveImageFilesToPhotoLibrary(capturedPhotoPaths_, [weakSelf](const PHFetchResultPtr<PHAsset>& assets,
                                                                    const NSErrorPtr& error) {
        dispatch_async(dispatch_get_main_queue(), [weakSelf, assets, error] {
            auto view = weakSelf.lock();
            if (!view) return;
            // Hidden before the error check so that both outcomes remove the loading view.
            jq_hideLoading(view);
            if (error) {
                JQLogError("Media capture: %s:%s: Error occurred when saving photos to library, error is: %s",
                           view->className().c_str(), "saveImagesToPhotoLibrary",
                           JQCaptureErrorDescription(error).c_str());
                // The temporary files stay after a failure, so confirm can be tapped again with
                // the same paths.
                return;
            }
            if (auto d = view->delegate()) d->photoCaptureViewDidFinishCaptureWithImages(*view, assets);
            view->cleanTempImageFiles();
        });
    });
}

void JQPhotoCaptureView::closeBtnTapped(const id& sender) {
    // The sender is passed on as a button, or as null if it is some other kind of object.
    if (auto d = delegate())
        d->mediaCaptureViewCloseBtnDidTapped(*this, std::dynamic_pointer_cast<UIButton>(sender));
}

void JQPhotoCaptureView::flashSwitchBtnTapped(const id&) {
    // The button's picture is not touched here; the observer on currentFlashMode changes it once
    // the agent reports the new mode.
    if (mediaCaptureAgent()->currentFlashMode() == 1) mediaCaptureAgent()->disableFlash();
    else mediaCaptureAgent()->enableFlash();
}
