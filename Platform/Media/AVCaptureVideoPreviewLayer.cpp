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

AVCaptureVideoPreviewLayer::AVCaptureVideoPreviewLayer() : video_(std::make_shared<CALayer>()) {
    setMasksToBounds(true);
}

AVCaptureVideoPreviewLayer::~AVCaptureVideoPreviewLayer() {
    if (timer_) timer_->invalidate();
}

void AVCaptureVideoPreviewLayer::setSession(std::shared_ptr<AVCaptureSession> session) {
    if (session == session_) return;
    session_ = std::move(session);
    shown_ = nullptr;
    shownIndex_ = -1;
    video_->setContents(nullptr);
    video_->removeFromSuperlayer();
    if (timer_) timer_->invalidate();
    timer_.reset();
    if (!session_) return;
    std::weak_ptr<AVCaptureVideoPreviewLayer> weakSelf =
        std::static_pointer_cast<AVCaptureVideoPreviewLayer>(shared_from_this());
    timer_ = NSTimer::scheduledTimerWithTimeInterval(1.0 / KVCameraFramesPerSecond, true,
                                                     [weakSelf](const std::shared_ptr<NSTimer>& timer) {
        if (auto layer = weakSelf.lock()) layer->kvRefresh();
        else timer->invalidate();
    });
}

void AVCaptureVideoPreviewLayer::setVideoGravity(std::string gravity) {
    if (gravity == videoGravity_) return;
    const std::string old = videoGravity_;
    videoGravity_ = std::move(gravity);
    if (shown_) video_->setFrame(videoRect());
    didChangeValueForKey("videoGravity", old, videoGravity_);
}

CGRect AVCaptureVideoPreviewLayer::videoRect() const {
    const CGRect b = bounds();
    const CGSize s = session_ ? KVCameraFrameSize(session_->sessionPreset()) : CGSizeZero;
    if (s.width <= 0 || s.height <= 0 || videoGravity_ == AVLayerVideoGravityResize) return b;
    const CGFloat sx = b.size.width / s.width, sy = b.size.height / s.height;
    const CGFloat scale = videoGravity_ == AVLayerVideoGravityResizeAspectFill ? std::max(sx, sy) : std::min(sx, sy);
    const CGFloat w = s.width * scale, h = s.height * scale;
    return CGRectMake(b.origin.x + (b.size.width - w) / 2, b.origin.y + (b.size.height - h) / 2, w, h);
}

void AVCaptureVideoPreviewLayer::kvRefresh() {
    if (!session_) return;
    const int64_t index = session_->kvCurrentFrameIndex();
    auto camera = session_->kvCamera();
    if (index < 0 || !camera) return;  // stopped: the last frame stays
    const int64_t number = KVCameraFrameNumber(camera->position(), index);
    if (number != shownIndex_ || !shown_) {
        const CGSize full = KVCameraFrameSize(session_->sessionPreset());
        shown_ = session_->kvCurrentFrame(CGSizeMake(kPreviewWidth, kPreviewWidth * full.height / full.width));
        shownIndex_ = number;
        video_->setContents(shown_);
    }
    if (!video_->superlayer()) addSublayer(video_);
    video_->setFrame(videoRect());
}
