/*
 * Builds ready-made capture settings: the video and photo variants start from the common defaults
 * and then set their own type and session preset, and the render size is derived from that preset.
 */
#include "JQUI/Capture/JQMediaCaptureConfiguration.h"

#include "Media/AVAssetExportSession.h"
#include "Media/AVCaptureSession.h"

OBJC_REGISTER(JQMediaCaptureConfiguration);

std::shared_ptr<JQMediaCaptureConfiguration> JQMediaCaptureConfiguration::defaultConfiguration() {
    auto config = std::make_shared<JQMediaCaptureConfiguration>();
    // Ten units at one per second, that is 10 s.
    config->maxCapturededDuration_ = CMTimeMake(10, 1);
    config->exportPreset_ = AVAssetExportPreset640x480;
    config->captureType_ = 0;
    return config;
}

std::shared_ptr<JQMediaCaptureConfiguration> JQMediaCaptureConfiguration::defaultVideoConfiguration() {
    auto config = defaultConfiguration();
    config->captureType_ = 1;
    config->captureSessionPreset_ = AVCaptureSessionPreset640x480;
    return config;
}

std::shared_ptr<JQMediaCaptureConfiguration> JQMediaCaptureConfiguration::defaultPhotoConfiguration() {
    auto config = defaultConfiguration();
    config->captureType_ = 0;
    config->captureSessionPreset_ = AVCaptureSessionPresetPhoto;
    return config;
}

CGSize JQMediaCaptureConfiguration::renderSize() const {
    // Width and height are swapped against the preset's name, because the preset is landscape and
    // the movie is rendered upright.
    if (captureSessionPreset_ == AVCaptureSessionPreset640x480) return CGSizeMake(480, 640);
    return CGSizeZero;
}
