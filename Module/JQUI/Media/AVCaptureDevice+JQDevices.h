// The capture devices the media capture agent uses: the default back and
// front wide-angle cameras and the built-in microphone, or nullptr where the
// phone has none. No permission is asked and no setting changed here.
#pragma once

#include <memory>

#include "Media/AVCaptureDevice.h"

std::shared_ptr<AVCaptureDevice> jq_backCameraDevice();
std::shared_ptr<AVCaptureDevice> jq_frontCameraDevice();
std::shared_ptr<AVCaptureDevice> jq_microphoneDevice();
