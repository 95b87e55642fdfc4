// Shows what the session's camera sees: while the session runs, the camera's
// current frame is shown by a player layer filling this one (which places it
// by the video gravity), refreshed on the main run loop at the camera's frame
// rate (a new picture only when the frame changed). When the session stops,
// the last frame stays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Dispatch/NSTimer.h"
#include "Media/AVCaptureSession.h"
#include "Media/AVPlayerLayer.h"
#include "UIKit/CALayer.h"

class AVCaptureVideoPreviewLayer : public CALayer {
    OBJC_CLASS(AVCaptureVideoPreviewLayer, CALayer)
public:
    static std::shared_ptr<AVCaptureVideoPreviewLayer> layerWithSession(const std::shared_ptr<AVCaptureSession>& s);
    AVCaptureVideoPreviewLayer();
    ~AVCaptureVideoPreviewLayer() override;
    const std::shared_ptr<AVCaptureSession>& session() const { return session_; }
    void setSession(std::shared_ptr<AVCaptureSession> session);
    const std::string& videoGravity() const { return display_->videoGravity(); }
    void setVideoGravity(std::string gravity) { display_->setVideoGravity(std::move(gravity)); }

    // Shows the camera's current frame now (the timer's work).
    void kvRefresh();
    // The number the shown frame carries (KVCameraFrameNumber; -1: none yet).
    int64_t kvShownFrameNumber() const { return shownIndex_; }
    const CGImageRef& kvShownImage() const { return shown_; }

private:
    std::shared_ptr<AVCaptureSession> session_;
    std::shared_ptr<AVPlayerLayer> display_;
    std::shared_ptr<NSTimer> timer_;
    CGImageRef shown_;
    int64_t shownIndex_ = -1;
};
