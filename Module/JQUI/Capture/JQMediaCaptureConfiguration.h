// What a capture agent captures: photos (type 0) or video (type 1), with
// which session and export presets and for how long at most (all clips of a
// recording together).
#pragma once

#include <memory>
#include <string>

#include "Graphics/CGGeometry.h"
#include "Media/CMTime.h"
#include "Runtime/Runtime.h"

class JQMediaCaptureConfiguration : public NSObject {
    OBJC_CLASS(JQMediaCaptureConfiguration, NSObject)
public:
    // 10 s at most, the 640 x 480 export preset, photos, no session preset.
    static std::shared_ptr<JQMediaCaptureConfiguration> defaultConfiguration();
    // Video at the 640 x 480 session preset (render size 480 x 640).
    static std::shared_ptr<JQMediaCaptureConfiguration> defaultVideoConfiguration();
    // Photos at the photo session preset.
    static std::shared_ptr<JQMediaCaptureConfiguration> defaultPhotoConfiguration();

    unsigned long captureType() const { return captureType_; }
    void setCaptureType(unsigned long type) { captureType_ = type; }
    const std::string& captureSessionPreset() const { return captureSessionPreset_; }
    void setCaptureSessionPreset(std::string preset) { captureSessionPreset_ = std::move(preset); }
    CMTime maxCapturededDuration() const { return maxCapturededDuration_; }
    void setMaxCapturededDuration(CMTime duration) { maxCapturededDuration_ = duration; }
    const std::string& exportPreset() const { return exportPreset_; }
    void setExportPreset(std::string preset) { exportPreset_ = std::move(preset); }
    // 480 x 640 (portrait) for the 640 x 480 session preset, zero otherwise.
    CGSize renderSize() const;

private:
    unsigned long captureType_ = 0;
    std::string captureSessionPreset_;
    CMTime maxCapturededDuration_ = kCMTimeZero;
    std::string exportPreset_;
};
