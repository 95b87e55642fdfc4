// The routed video picker "zuderezado://videopicker": the picker page set to
// the videos of the photo library. Each tile shows the video's length and is
// dimmed when the video is outside the route's limits; a usable video opens
// the cut view over the whole page, the camera tile the hold-to-record
// capture screen. Either way one video of the library comes back, handed to
// the route's delegate wrapped as an LWAsset, and the page leaves.
//
// Route parameters, beside the picker's own: "delegate" (a
// JQVideoAssetsPickerDelegate), "hiddenCameraEntry" (no camera tile),
// "maxVideoDuration" (seconds, longest usable video, 30 when absent),
// "maxVideoClipedDuration" (seconds, longest cut, the cut view's 10 when
// absent), "maxVideoFileSize" (bytes, largest usable file; absent or below 1
// means no limit). Numbers may also come as numeric texts of a URL.
#pragma once

#include <memory>
#include <optional>

#include "JQUI/Capture/JQImageAssetsPickerController.h"
#include "JQUI/Capture/JQVideoCaptureView.h"
#include "JQUI/Capture/JQVideoCutView.h"

inline constexpr const char* kJQVideoPickerURL = "zuderezado://videopicker";

class JQVideoAssetsPickerController;

// The route's delegate. It is a JQImagePicking too, so a page left without
// a video tells it didCancelPicker.
class JQVideoAssetsPickerDelegate : public JQImagePicking {
public:
    virtual void videoAssetsPickerDidFinishCaptureWithVideoAsset(JQVideoAssetsPickerController& picker,
                                                                 const LWAssetPtr& asset) = 0;
};

class JQVideoAssetsPickerController : public JQImageAssetsPickerController,
                                      public JQVideoCaptureViewDelegate,
                                      public JQVideoCutViewDelegate {
    OBJC_CLASS(JQVideoAssetsPickerController, JQImageAssetsPickerController)
public:
    static std::string urlPath() { return kJQVideoPickerURL; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;

    long assetsType() const override { return 2; }
    objc::Class* assetCellClass() const override;
    // No page-view event is recorded for this page.
    void statisticsViewLaunch() {}

    bool hiddenCameraEntry() const { return hiddenCameraEntry_; }
    std::shared_ptr<JQVideoAssetsPickerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JQVideoAssetsPickerDelegate>& delegate) { delegate_ = delegate; }
    const std::optional<double>& maxVideoDuration() const { return maxVideoDuration_; }
    const std::optional<double>& maxVideoClipedDuration() const { return maxVideoClipedDuration_; }
    const std::optional<long>& maxVideoFileSize() const { return maxVideoFileSize_; }
    const std::shared_ptr<JQVideoCaptureView>& videoCaptureView() const { return videoCaptureView_; }
    const std::shared_ptr<JQVideoCutView>& videoCutView() const { return videoCutView_; }

    void assetsPickerAssetsPickerCellDidClickedPreview(JQAssetsPicker* picker, LWAssetsPickerCell* cell,
                                                       const LWAssetPtr& asset) override;
    void assetsPickerCameraClicked(LWAssetsPickerView* picker) override;
    void mediaCaptureViewCloseBtnDidTapped(JQMediaCaptureView& view, const std::shared_ptr<UIButton>& button) override;
    void videoCaptureViewDidFinishCaptureWithVideoAsset(JQVideoCaptureView& view,
                                                        const std::shared_ptr<PHAsset>& asset) override;
    void videoCutViewDidFinishClipWithVideoAsset(JQVideoCutView& view, const std::shared_ptr<PHAsset>& asset) override;
    // Hands the video to the delegate and leaves; without a delegate that
    // takes it, nothing happens and the open screen stays.
    void didFinishSelectVideoAsset(const std::shared_ptr<PHAsset>& asset);

protected:
    void loadSubviews() override;
    long cameraItemIndex() const override { return hiddenCameraEntry_ ? -1 : 0; }

private:
    void applyGridLimits();
    void removeOverlays();

    bool hiddenCameraEntry_ = false;
    std::weak_ptr<JQVideoAssetsPickerDelegate> delegate_;
    std::optional<double> maxVideoDuration_;
    std::optional<double> maxVideoClipedDuration_;
    std::optional<long> maxVideoFileSize_;
    std::shared_ptr<JQVideoCaptureView> videoCaptureView_;
    std::shared_ptr<JQVideoCutView> videoCutView_;
};
