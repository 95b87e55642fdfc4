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


enum class AVAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

class AVCaptureDevice : public NSObject {
    OBJC_CLASS(AVCaptureDevice, NSObject)
public:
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
    static int kvAccessRequestCount();
    // Camera present, every status not determined (video as KV_PERMISSIONS
    // says), requests granted.
    static void kvReset();
};
