// The camera on which the user takes several photos in a row, up to a limit:
// a strip of thumbnails over the preview's lower edge, a tap on a thumbnail
// enlarges it (preview mode; a tap on the shutter returns), thumbnails and
// the big delete button remove photos, confirm saves them all to the photo
// library and hands the created assets to the delegate. Each photo is held
// twice while the view is open: as an image for the screen and as the
// camera's JPEG bytes in a temporary file ("tmp_image_<ms>.jpg"), which is
// what the library receives; the files go once they are saved or deleted.
//
// Mended here: the shutter's pressed look gives way to the look of its
// present state (at the limit the disabled picture stays); a limit of zero
// starts with the shutter off; and a photo file name already taken moves on
// to the next free millisecond, so a quick second photo never overwrites the
// first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "JQUI/Capture/JQMediaCaptureView.h"
#include "JQUI/Capture/JQPhotoCapturedCollectionView.h"
#include "Media/PHAsset.h"
#include "Media/PHFetchResult.h"
#include "UIKit/UITapGestureRecognizer.h"

class JQPhotoCaptureView;

class JQPhotoCaptureViewDelegate : public JQMediaCaptureViewDelegate {
public:
    virtual void photoCaptureViewDidFinishCaptureWithImages(JQPhotoCaptureView& view,
                                                            const PHFetchResultPtr<PHAsset>& assets) {}
};

class JQPhotoCaptureView : public JQMediaCaptureView, public JQPhotoCapturedCollectionViewDelegate {
    OBJC_CLASS(JQPhotoCaptureView, JQMediaCaptureView)
public:
    // initWithFrame:maxCaptureCount:
    static std::shared_ptr<JQPhotoCaptureView> initWithFrame(CGRect frame, unsigned long maxCaptureCount) {
        return create<JQPhotoCaptureView>(frame, maxCaptureCount);
    }
    JQPhotoCaptureView(CGRect frame, unsigned long maxCaptureCount);
    ~JQPhotoCaptureView() override;

    std::shared_ptr<JQPhotoCaptureViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JQPhotoCaptureViewDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<JQPhotoCapturedCollectionView>& capturedPhotosView() const { return capturedPhotosView_; }
    const std::shared_ptr<UIImageView>& previewPhotoView() const { return previewPhotoView_; }
    const std::shared_ptr<UITapGestureRecognizer>& captureTapGesture() const { return captureTapGesture_; }
    const std::vector<std::shared_ptr<UIImage>>& capturedPhotos() const { return capturedPhotos_; }
    const std::vector<std::string>& capturedPhotoPaths() const { return capturedPhotoPaths_; }
    unsigned long maxCaptureCount() const { return maxCaptureCount_; }
    bool isCapturing() const { return isCapturing_; }
    bool isPreviewMode() const { return !previewPhotoView_->isHidden(); }

    std::shared_ptr<JQMediaCaptureConfiguration> defaultCaptureConfiguration() override;
    void loadSubViews() override;
    void layoutSubviews() override;
    void confirmRecordBtnTapped(const id& sender) override;
    void deleteRecordBtnTapped(const id& sender) override;
    void closeBtnTapped(const id& sender) override;
    void flashSwitchBtnTapped(const id& sender) override;

    void tapGestureRecognized();
    void deleteCapturedPhotoAtIndex(long index);

    long numberOfPhotosInPhotoCapturedCollectionView(JQPhotoCapturedCollectionView& view) override;
    std::shared_ptr<UIImage> photoCapturedCollectionViewPhotoPreviewAtIndex(JQPhotoCapturedCollectionView& view,
                                                                           long index) override;
    void photoCapturedCollectionViewWillDeletePhotoAtIndex(JQPhotoCapturedCollectionView& view, long index) override;
    void photoCapturedCollectionViewPhotoSelectedAtIndex(JQPhotoCapturedCollectionView& view, long index) override;

protected:
    void setUp() override;

private:
    void newPhotoCaptured(const std::shared_ptr<UIImage>& image, const NSData& data);
    void saveImageToFile(const NSData& data, long index, std::function<void(const std::string& path)> completion);
    std::string constructImageFilePath() const;
    void deleteImageFile(const std::string& path);
    void cleanTempImageFiles();
    void saveImagesToPhotoLibrary();
    void syncUI();
    void updateHintText();
    void enterPreviewMode();
    void exitPreviewMode();
    void setCaptureEnabled(bool enabled);
    void showPhotoInPreview(long index);

    std::shared_ptr<JQPhotoCapturedCollectionView> capturedPhotosView_;
    std::shared_ptr<UIImageView> previewPhotoView_;
    std::shared_ptr<UITapGestureRecognizer> captureTapGesture_;
    std::vector<std::shared_ptr<UIImage>> capturedPhotos_;
    std::vector<std::string> capturedPhotoPaths_;
    unsigned long maxCaptureCount_;
    bool isCapturing_ = false;
    dispatch_queue_t photoQueue_;
    std::weak_ptr<JQPhotoCaptureViewDelegate> delegate_;
    NSObject::ObservationToken flashObservation_ = 0;
};
