// The phone's camera on this machine: a synthetic sensor whose frames are
// the test-pattern pictures of KVMovieFile.h, numbered from the moment the
// capture session started running, KVCameraFramesPerSecond a second on
// KVClock's monotonic time. The back camera's frames carry their number
// (modulo 2048) in the pattern's band; the front camera's carry 2048 plus
// it, so a test reading a photo or a recorded frame knows which camera took
// it. Pictures are portrait, 3:4.
#pragma once

#include <cstdint>
#include <string>

#include "Graphics/CGGeometry.h"
#include "Graphics/CGImage.h"
#include "Media/AVCaptureDevice.h"

inline constexpr int KVCameraFramesPerSecond = 15;
inline constexpr int64_t KVCameraFrontFrameOffset = 2048;

// The picture size a session preset delivers to movie outputs and photos.
CGSize KVCameraFrameSize(const std::string& sessionPreset);
// The number frame `index` of the sensor at that position carries.
int64_t KVCameraFrameNumber(AVCaptureDevicePosition position, int64_t index);
// Frame `index` of the camera at that position, drawn at `size` pixels.
CGImageRef KVCameraFrame(AVCaptureDevicePosition position, int64_t index, CGSize size);
