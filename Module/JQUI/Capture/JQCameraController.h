// The routed camera page "zuderezado://qvcamera": a black full-screen page
// without navigation bar showing the multi-photo capture view. It asks for
// the camera first (refused: the page leaves); the photos taken are saved to
// the photo library by the view and handed, wrapped as LWAsset and after the
// assets the caller had chosen before, to the route's JQImagePicking
// delegate; a page that goes away without a result tells the delegate
// didCancelPicker when it is released.
//
// Route parameters (a JQImagePickingRouteParams, or the JSON object of a
// plain route): "maxCount" the number of images wanted in all, "delegate"
// (also taken from the route's own delegate), "selectedAssets". Photos that
// may still be taken = maxCount minus the assets already chosen, at least 0:
// a missing "maxCount", or fewer than the chosen ones, allows none (the
// shutter stays disabled) rather than wrapping around to a huge count.
#pragma once

#include <memory>
#include <vector>

#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Capture/JQImagePicking.h"
#include "JQUI/Capture/JQPhotoCaptureView.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"

inline constexpr const char* kJQCameraURL = "zuderezado://qvcamera";

class JQCameraController : public JQBaseController, public LWRouteTargetProtocol, public JQPhotoCaptureViewDelegate {
    OBJC_CLASS(JQCameraController, JQBaseController)
public:
    ~JQCameraController() override;
    static std::string urlPath() { return kJQCameraURL; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;

    void viewDidLoad() override;

    unsigned long maxSelectedCount() const { return maxSelectedCount_; }
    const std::vector<std::shared_ptr<LWAsset>>& hiddenAssets() const { return hiddenAssets_; }
    std::shared_ptr<JQImagePicking> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JQImagePicking>& delegate) { delegate_ = delegate; }
    bool isBackDueCapture() const { return isBackDueCapture_; }
    const std::shared_ptr<JQPhotoCaptureView>& kvCaptureView() const { return captureView_; }

    // Delivers a result: the chosen assets first, then `assets`; then leaves.
    void didSelectImages(const std::vector<std::shared_ptr<LWAsset>>& assets);

    void mediaCaptureViewCloseBtnDidTapped(JQMediaCaptureView& view, const std::shared_ptr<UIButton>& button) override;
    void photoCaptureViewDidFinishCaptureWithImages(JQPhotoCaptureView& view,
                                                    const PHFetchResultPtr<PHAsset>& assets) override;

private:
    void setupNavigationItems();
    unsigned long maxSelectedCount_ = 0;
    std::vector<std::shared_ptr<LWAsset>> hiddenAssets_;
    std::weak_ptr<JQImagePicking> delegate_;
    bool isBackDueCapture_ = false;
    std::shared_ptr<JQPhotoCaptureView> captureView_;
};
