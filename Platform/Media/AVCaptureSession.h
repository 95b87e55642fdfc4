// The capture session over the synthetic camera (KVCameraFrames.h): inputs
// (one camera, one microphone), outputs (one of each kind) and a running
// state. While it runs, the camera of its video input delivers numbered
// frames on KVClock from the moment it started; outputs and preview layers
// read them from here. A session refuses an input for a media type it
// already has, and a second output of one kind. Stopping it ends any movie
// recording in progress (the file is complete; the delegate hears
// AVErrorSessionWasInterrupted with AVErrorRecordingSuccessfullyFinishedKey).
// Sound is not captured on this machine: a microphone input is accepted and
// carries nothing.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "Graphics/CGImage.h"
#include "Media/AVCaptureDevice.h"
#include "Runtime/Runtime.h"

inline const char* const AVCaptureSessionPresetPhoto = "AVCaptureSessionPresetPhoto";
inline const char* const AVCaptureSessionPresetHigh = "AVCaptureSessionPresetHigh";
inline const char* const AVCaptureSessionPresetMedium = "AVCaptureSessionPresetMedium";
inline const char* const AVCaptureSessionPresetLow = "AVCaptureSessionPresetLow";
inline const char* const AVCaptureSessionPreset640x480 = "AVCaptureSessionPreset640x480";
inline const char* const AVCaptureSessionPreset1280x720 = "AVCaptureSessionPreset1280x720";

class AVCaptureSession;

class AVCaptureInput : public NSObject {
    OBJC_CLASS(AVCaptureInput, NSObject)
};

class AVCaptureDeviceInput : public AVCaptureInput {
    OBJC_CLASS(AVCaptureDeviceInput, AVCaptureInput)
public:
    // nullptr with an error for no device, or for a device whose media the
    // member has not allowed (AVErrorApplicationIsNotAuthorizedToUseDevice).
    static std::shared_ptr<AVCaptureDeviceInput> deviceInputWithDevice(const std::shared_ptr<AVCaptureDevice>& device,
                                                                       NSErrorPtr* error = nullptr);
    explicit AVCaptureDeviceInput(std::shared_ptr<AVCaptureDevice> device) : device_(std::move(device)) {}
    const std::shared_ptr<AVCaptureDevice>& device() const { return device_; }

private:
    std::shared_ptr<AVCaptureDevice> device_;
};

// A link between the session's camera and an output.
class AVCaptureConnection : public NSObject {
    OBJC_CLASS(AVCaptureConnection, NSObject)
public:
    explicit AVCaptureConnection(std::string mediaType) : mediaType_(std::move(mediaType)) {}
    const std::string& mediaType() const { return mediaType_; }
    bool isEnabled() const { return true; }

private:
    std::string mediaType_;
};

class AVCaptureOutput : public NSObject {
    OBJC_CLASS(AVCaptureOutput, NSObject)
public:
    // A video connection while the output is in a session that has a camera
    // input; nullptr otherwise (and for any other media).
    std::shared_ptr<AVCaptureConnection> connectionWithMediaType(const std::string& mediaType) const;
    std::vector<std::shared_ptr<AVCaptureConnection>> connections() const;
    std::shared_ptr<AVCaptureSession> kvSession() const { return session_.lock(); }

protected:
    friend class AVCaptureSession;
    virtual void kvSessionDidStop() {}
    std::weak_ptr<AVCaptureSession> session_;
    mutable std::shared_ptr<AVCaptureConnection> videoConnection_;
};

class AVCaptureSession : public NSObject {
    OBJC_CLASS(AVCaptureSession, NSObject)
public:
    static std::shared_ptr<AVCaptureSession> session() { return std::make_shared<AVCaptureSession>(); }
    ~AVCaptureSession() override;

    std::string sessionPreset() const;
    bool canSetSessionPreset(const std::string& preset) const;
    void setSessionPreset(const std::string& preset);  // unknown presets are ignored

    bool canAddInput(const std::shared_ptr<AVCaptureInput>& input) const;
    void addInput(const std::shared_ptr<AVCaptureInput>& input);  // does nothing where canAddInput is false
    void removeInput(const std::shared_ptr<AVCaptureInput>& input);
    std::vector<std::shared_ptr<AVCaptureInput>> inputs() const;
    bool canAddOutput(const std::shared_ptr<AVCaptureOutput>& output) const;
    void addOutput(const std::shared_ptr<AVCaptureOutput>& output);
    void removeOutput(const std::shared_ptr<AVCaptureOutput>& output);
    std::vector<std::shared_ptr<AVCaptureOutput>> outputs() const;
    void beginConfiguration() {}
    void commitConfiguration() {}

    // Observable key "running" (bool), changed on the calling thread.
    void startRunning();
    void stopRunning();
    bool isRunning() const;

    // The synthetic camera: the device of the video input (nullptr: none),
    // the index of the frame it shows now (-1 when not running or without a
    // camera), and that frame drawn at `size` (the preset's size when zero).
    std::shared_ptr<AVCaptureDevice> kvCamera() const;
    int64_t kvCurrentFrameIndex() const;
    CGImageRef kvCurrentFrame(CGSize size = CGSizeZero) const;
    // The index of the frame shown at monotonic time `t` of this run.
    int64_t kvFrameIndexAt(double monotonicSeconds) const;

private:
    mutable std::mutex mutex_;
    std::string preset_ = AVCaptureSessionPresetHigh;
    std::vector<std::shared_ptr<AVCaptureInput>> inputs_;
    std::vector<std::shared_ptr<AVCaptureOutput>> outputs_;
    bool running_ = false;
    double startedAt_ = 0;
};
