/*
 * Supplies camera pictures drawn from the moving test pattern, sized by the session preset and
 * numbered so that front and back cameras differ.
 */
#include "Media/KVCameraFrames.h"

#include <cmath>

#include "Media/AVCaptureSession.h"
#include "Media/KVMovieFile.h"

CGSize KVCameraFrameSize(const std::string& sessionPreset) {
    if (sessionPreset == AVCaptureSessionPreset640x480) return CGSizeMake(480, 640);
    if (sessionPreset == AVCaptureSessionPreset1280x720) return CGSizeMake(720, 960);
    if (sessionPreset == AVCaptureSessionPresetLow) return CGSizeMake(144, 192);
    if (sessionPreset == AVCaptureSessionPresetMedium) return CGSizeMake(360, 480);
    // Photo and High: the sensor's own size (kept modest: it is drawn and
    // encoded for every photo).
    return CGSizeMake(960, 1280);
}

int64_t KVCameraFrameNumber(AVCaptureDevicePosition position, int64_t index) {
    // The remainder of a negative index is negative, so the offset is added and the remainder
    // taken again: with an offset of 100, -1 becomes 99. Back frames thus stay below the offset,
    // and front frames start at it.
    const int64_t n = ((index % KVCameraFrontFrameOffset) + KVCameraFrontFrameOffset) % KVCameraFrontFrameOffset;
    return position == AVCaptureDevicePosition::Front ? KVCameraFrontFrameOffset + n : n;
}

CGImageRef KVCameraFrame(AVCaptureDevicePosition position, int64_t index, CGSize size) {
    KVTestPatternMovie pattern;
    pattern.duration = 0;  // no progress bar: a camera has no length
    // Rounded to whole pixels, and at least 16 even for an empty size.
    pattern.width = std::max(16, static_cast<int>(std::lround(size.width)));
    pattern.height = std::max(16, static_cast<int>(std::lround(size.height)));
    pattern.framesPerSecond = KVCameraFramesPerSecond;
    return KVTestPatternFrame(pattern, KVCameraFrameNumber(position, index));
}
