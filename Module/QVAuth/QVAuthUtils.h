// Camera checks shared by the face and ID-card capture screens.
#pragma once

class QVAuthUtils {
public:
    QVAuthUtils() = delete;
    // Tells the member when the device has no camera ("摄像头不可用") or its
    // use has been refused (with a way to the app's settings page); shows
    // nothing otherwise.
    static void judgeCameraLimits();
};
