// Takes still photos from the session's camera: the frame shown when the
// request is made, at the preset's size, encoded as a JPEG on a global
// queue, where the handler is called. With the camera's flash mode on, the
// photo is taken with the flash (kvFlashFired in the buffer).
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Media/AVCaptureSession.h"
#include "Media/CMTime.h"

// A captured picture as the still-image output hands it over.
struct CMSampleBuffer {
    NSData jpeg;
    int64_t kvFrameNumber = 0;  // the number the camera's frame carries
    bool kvFlashFired = false;
    CMTime presentationTime;
};
using CMSampleBufferRef = std::shared_ptr<const CMSampleBuffer>;

class AVCaptureStillImageOutput : public AVCaptureOutput {
    OBJC_CLASS(AVCaptureStillImageOutput, AVCaptureOutput)
public:
    using Handler = std::function<void(CMSampleBufferRef buffer, NSErrorPtr error)>;
    // Fails (no buffer, an error) for a connection that is not this output's
    // live video connection, or when the session is not running.
    void captureStillImageAsynchronouslyFromConnectionCompletionHandler(
        const std::shared_ptr<AVCaptureConnection>& connection, Handler handler);
    // The JPEG bytes of the buffer (empty for none).
    static NSData jpegStillImageNSDataRepresentation(const CMSampleBufferRef& buffer);
    bool isCapturingStillImage() const { return capturing_ > 0; }

private:
    std::atomic<int> capturing_{0};
};
