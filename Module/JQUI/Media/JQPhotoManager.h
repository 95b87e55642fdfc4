// Asks for, or explains the lack of, the permissions media screens need: the
// photo library, the camera and the microphone. A screen calls it first and
// goes on only when its handler says yes. A permission never asked is asked
// (the handler runs on the main queue with the answer; for the library a
// limited grant counts as yes); one refused before shows one alert that
// leads to the app's settings page ("去设置", the handler is not called) or
// closes ("关闭", the handler hears no); one granted answers yes at once.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Media/PHPhotoLibrary.h"
#include "UIKit/UIViewController.h"

class JQPhotoManager {
public:
    using Handler = std::function<void(bool granted)>;
    static void alertToPhotoAuthorizationWithHandler(Handler handler);
    static void alertToCameraAuthorizationWithHandler(Handler handler);
    static void alertToAudioAuthorizationWithHandler(Handler handler);
    // The settings alert for the permission named `authType` as people read it.
    static void showAlertWithAuthType(const std::string& authType, Handler handler);
    static PHAuthorizationStatus photoAuthorizationStatus();
    // For a refused library the settings alert; for limited access (system
    // 14 and later) the system's page for changing it, presented from
    // `controller`; otherwise nothing.
    static void presentLimitAuthorizationInController(const std::shared_ptr<UIViewController>& controller);
    // The alert's message for that permission, and its part set in bold.
    static std::string alertMessage(const std::string& authType, std::string* settingsPart = nullptr);

private:
    static void alertToDeviceAuthorization(const std::string& mediaType, const std::string& authType, Handler handler);
};
