/*
 * Takes a photo in two steps: the request fixes the frame number, camera position, size, flash and
 * time on the calling thread, then a block on a global queue draws and encodes that frame. Changes
 * to the session after the request therefore don't alter the photo.
 */
#include "Media/AVCaptureStillImageOutput.h"

#include "Dispatch/Dispatch.h"
#include "Dispatch/KVClock.h"
#include "Media/AVError.h"
#include "Media/KVCameraFrames.h"
#include "UIKit/UIImage.h"

OBJC_REGISTER(AVCaptureStillImageOutput);

void AVCaptureStillImageOutput::captureStillImageAsynchronouslyFromConnectionCompletionHandler(
    const std::shared_ptr<AVCaptureConnection>& connection, Handler handler) {
    auto session = kvSession();
    auto camera = session ? session->kvCamera() : nullptr;
    const int64_t index = session ? session->kvCurrentFrameIndex() : -1;
    // Failures also reach the handler through the queue, never from inside the request itself.
    auto fail = [&](long code, const std::string& reason) {
        if (!handler) return;
        dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT),
                       [handler, error = KVMediaError(code, reason)] { handler(nullptr, error); });
    };
    // Compares by pointer, which works because the output keeps one connection object. Once it has
    // left its session the lookup gives nullptr, and an old connection is refused.
    if (!connection || connection != connectionWithMediaType(AVMediaTypeVideo))
        return fail(AVErrorDeviceNotConnected, "the connection is not this output's video connection");
    if (!camera || index < 0) return fail(AVErrorSessionNotRunning, "the capture session is not running");
    const auto position = camera->position();
    const CGSize size = KVCameraFrameSize(session->sessionPreset());
    const bool flash = camera->hasFlash() && camera->flashMode() == AVCaptureFlashMode::On;
    const double now = KVClock::monotonicNow();
    // Keeps the output alive until the block has lowered the counter.
    auto self = std::static_pointer_cast<AVCaptureStillImageOutput>(shared_from_this());
    ++capturing_;
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT),
                   [self, handler, position, index, size, flash, now] {
        auto image = UIImage::imageWithCGImage(KVCameraFrame(position, index, size));
        auto data = UIImageJPEGRepresentation(image, 0.9);
        // Lowered before the handler runs, so this photo no longer counts as being captured there.
        --self->capturing_;
        if (!handler) return;
        if (!data || data->empty()) {
            handler(nullptr, KVMediaError(AVErrorUnknown, "the photo could not be encoded"));
            return;
        }
        auto buffer = std::make_shared<CMSampleBuffer>();
        buffer->jpeg = std::move(*data);
        buffer->kvFrameNumber = KVCameraFrameNumber(position, index);
        buffer->kvFlashFired = flash;
        // Counted in 600ths of a second: 2.5 s becomes 1500/600.
        buffer->presentationTime = CMTimeMakeWithSeconds(now, 600);
        handler(buffer, nullptr);
    });
}

NSData AVCaptureStillImageOutput::jpegStillImageNSDataRepresentation(const CMSampleBufferRef& buffer) {
    return buffer ? buffer->jpeg : NSData{};
}
