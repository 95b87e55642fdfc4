/*
 * Shows the session's camera by polling: setSession starts a repeating timer, and each tick calls
 * kvRefresh, which draws a small picture when the frame number has changed and hands it to the
 * inner player layer.
 */
#include "Media/AVCaptureVideoPreviewLayer.h"

#include <algorithm>

#include "Media/KVCameraFrames.h"

OBJC_REGISTER(AVCaptureVideoPreviewLayer);

namespace {
// The preview is drawn small and scaled by the layer: it is only looked at.
constexpr CGFloat kPreviewWidth = 240;
}  // namespace

std::shared_ptr<AVCaptureVideoPreviewLayer> AVCaptureVideoPreviewLayer::layerWithSession(
    const std::shared_ptr<AVCaptureSession>& session) {
    auto layer = std::make_shared<AVCaptureVideoPreviewLayer>();
    layer->setSession(session);
    return layer;
}

AVCaptureVideoPreviewLayer::AVCaptureVideoPreviewLayer() : display_(std::make_shared<AVPlayerLayer>()) {
    setMasksToBounds(true);
}

AVCaptureVideoPreviewLayer::~AVCaptureVideoPreviewLayer() {
    if (timer_) timer_->invalidate();
}

void AVCaptureVideoPreviewLayer::setSession(std::shared_ptr<AVCaptureSession> session) {
    // Setting the same session again keeps the running timer and the shown picture.
    if (session == session_) return;
    if (!display_->superlayer()) addSublayer(display_);  // not in the constructor: the layer is not shared yet
    session_ = std::move(session);
    shown_ = nullptr;
    shownIndex_ = -1;
    display_->kvShowFrame(nullptr, CGSizeZero);
    if (timer_) timer_->invalidate();
    timer_.reset();
    if (!session_) return;
    // The timer's block holds the layer weakly, so the timer doesn't keep it alive; a tick that
    // finds it gone stops the timer.
    std::weak_ptr<AVCaptureVideoPreviewLayer> weakSelf =
        std::static_pointer_cast<AVCaptureVideoPreviewLayer>(shared_from_this());
    timer_ = NSTimer::scheduledTimerWithTimeInterval(1.0 / KVCameraFramesPerSecond, true,
                                                     [weakSelf](const std::shared_ptr<NSTimer>& timer) {
        if (auto layer = weakSelf.lock()) layer->kvRefresh();
        else timer->invalidate();
    });
}

void AVCaptureVideoPreviewLayer::kvRefresh() {
    if (!session_) return;
    const int64_t index = session_->kvCurrentFrameIndex();
    auto camera = session_->kvCamera();
    if (index < 0 || !camera) return;  // stopped: the last frame stays
    const int64_t number = KVCameraFrameNumber(camera->position(), index);
    const CGRect b = bounds();
    // Done before the unchanged-frame return, so a resized layer is laid out even while the
    // picture stays the same.
    if (!CGRectEqualToRect(display_->frame(), b)) {
        display_->setFrame(b);
        display_->layoutVideo();
    }
    if (number == shownIndex_ && shown_) return;
    const CGSize full = KVCameraFrameSize(session_->sessionPreset());
    // Keeps the preset's proportions: a full size of 1280 by 720 gives 240 by 135. The full size
    // goes along to the player layer below.
    shown_ = session_->kvCurrentFrame(CGSizeMake(kPreviewWidth, kPreviewWidth * full.height / full.width));
    shownIndex_ = number;
    display_->kvShowFrame(shown_, full);
}
