// The camera as far as apps ask about it: whether the device has one to take
// pictures with, and the member's answer to the camera-permission question.
// Tests (and the demo run) steer both; the answer a pending request gets is
// set in advance with kvSetAccessAnswer. The video status starts as
// KV_PERMISSIONS' "camera" says (KVPermissionSetting.h): "ask", "denied",
// "restricted" or "authorized".
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Media/AVMediaFormat.h"
#include "Runtime/Runtime.h"


inline const char* const AVCaptureDeviceTypeBuiltInWideAngleCamera = "AVCaptureDeviceTypeBuiltInWideAngleCamera";
inline const char* const AVCaptureDeviceTypeBuiltInMicrophone = "AVCaptureDeviceTypeBuiltInMicrophone";

enum class AVCaptureDevicePosition { Unspecified = 0, Back = 1, Front = 2 };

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
        : deviceType_(std::move(deviceType)), mediaType_(std::move(mediaType)), position_(position) {}
    const std::string& deviceType() const { return deviceType_; }
    AVCaptureDevicePosition position() const { return position_; }
    bool hasMediaType(const std::string& mediaType) const { return mediaType == mediaType_; }
    std::string uniqueID() const;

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
};
