// The camera as far as apps ask about it: whether the device has one to take
// pictures with, and the member's answer to the camera-permission question.
// Tests (and the demo run) steer both; the answer a pending request gets is
// set in advance with kvSetAccessAnswer. The video status starts as
// KV_PERMISSIONS' "camera" says (KVPermissionSetting.h): "ask", "denied",
// "restricted" or "authorized".
//
// The default devices are one object each (per type and position) until
// kvReset, so the torch or flash mode one owner sets is the mode everyone
// reads. The back camera has a torch and a flash with the off, on and auto
// modes; the front camera has neither. Modes change only while the device is
// locked for configuration, as on the phone.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Foundation/NSError.h"
#include "Graphics/CGGeometry.h"

#include "Media/AVMediaFormat.h"
#include "Runtime/Runtime.h"


inline const char* const AVCaptureDeviceTypeBuiltInWideAngleCamera = "AVCaptureDeviceTypeBuiltInWideAngleCamera";
inline const char* const AVCaptureDeviceTypeBuiltInMicrophone = "AVCaptureDeviceTypeBuiltInMicrophone";

enum class AVCaptureDevicePosition { Unspecified = 0, Back = 1, Front = 2 };

enum class AVCaptureTorchMode { Off = 0, On = 1, Auto = 2 };
enum class AVCaptureFlashMode { Off = 0, On = 1, Auto = 2 };

enum class AVAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

class AVCaptureDevice : public NSObject {
    OBJC_CLASS(AVCaptureDevice, NSObject)
public:
    // The device of that type, media and position the phone has, or nullptr:
    // a back and a front wide-angle camera (video) and a microphone (audio,
    // unspecified position) unless steered away with kvSetDeviceAvailable.
    static std::shared_ptr<AVCaptureDevice> defaultDeviceWithDeviceTypeMediaTypePosition(
        const std::string& deviceType, const std::string& mediaType, AVCaptureDevicePosition position);
    AVCaptureDevice(std::string deviceType, std::string mediaType, AVCaptureDevicePosition position)
        : deviceType_(std::move(deviceType)), mediaType_(std::move(mediaType)), position_(position) {
        const bool backCamera = mediaType_ == AVMediaTypeVideo && position_ == AVCaptureDevicePosition::Back;
        hasTorch_ = hasFlash_ = backCamera;
    }
    const std::string& deviceType() const { return deviceType_; }
    AVCaptureDevicePosition position() const { return position_; }
    bool hasMediaType(const std::string& mediaType) const { return mediaType == mediaType_; }
    std::string uniqueID() const;

    // Torch, flash and focus point. The setters take effect only while the
    // device is locked and for a supported mode; otherwise nothing changes.
    bool hasTorch() const;
    bool hasFlash() const;
    bool isTorchModeSupported(AVCaptureTorchMode mode) const;
    bool isFlashModeSupported(AVCaptureFlashMode mode) const;
    AVCaptureTorchMode torchMode() const;
    AVCaptureFlashMode flashMode() const;
    void setTorchMode(AVCaptureTorchMode mode);
    void setFlashMode(AVCaptureFlashMode mode);
    bool isFocusPointOfInterestSupported() const { return hasMediaType(AVMediaTypeVideo); }
    CGPoint focusPointOfInterest() const;
    void setFocusPointOfInterest(CGPoint point);  // (0,0) top left to (1,1) bottom right
    // False with an error when the device refuses (kvSetRefusesLock).
    bool lockForConfiguration(NSErrorPtr* error = nullptr);
    void unlockForConfiguration();
    bool kvIsLockedForConfiguration() const;
    // Steering of this device.
    void kvSetHasTorch(bool has);
    void kvSetHasFlash(bool has);
    void kvSetTorchModeSupported(AVCaptureTorchMode mode, bool supported);
    void kvSetFlashModeSupported(AVCaptureFlashMode mode, bool supported);
    void kvSetRefusesLock(bool refuses);

    static AVAuthorizationStatus authorizationStatusForMediaType(const std::string& mediaType);
    // Asks the member (once): a not-determined status becomes the prepared
    // answer; the handler gets whether access is granted, on the main queue.
    static void requestAccessForMediaType(const std::string& mediaType, std::function<void(bool granted)> handler);
    // Whether the device offers a camera as picture source.
    static bool isCameraAvailable();

    // Steering.
    static void kvSetAuthorizationStatus(const std::string& mediaType, AVAuthorizationStatus status);
    static void kvSetAccessAnswer(bool granted);
    static void kvSetCameraAvailable(bool available);
    // Whether the phone has the device of that type at that position.
    static void kvSetDeviceAvailable(const std::string& deviceType, AVCaptureDevicePosition position, bool available);
    static int kvAccessRequestCount();
    // Camera present, every status not determined (video as KV_PERMISSIONS
    // says), requests granted.
    static void kvReset();

private:
    std::string deviceType_, mediaType_;
    AVCaptureDevicePosition position_;
    mutable std::mutex mutex_;
    bool hasTorch_ = false, hasFlash_ = false, locked_ = false, refusesLock_ = false;
    unsigned torchModes_ = 0b111, flashModes_ = 0b111;  // bit per supported mode
    AVCaptureTorchMode torchMode_ = AVCaptureTorchMode::Off;
    AVCaptureFlashMode flashMode_ = AVCaptureFlashMode::Off;
    CGPoint focusPoint_{0.5, 0.5};
};
