// Shows one full-screen panel at a time in the overlay window (the WeChat
// share panel, the share picture's save panel): configToShowAlertWindow makes
// the controller the window's root and fades the window in over 0.2 s;
// releaseWindow fades it out and, when the fade is over, drops the window and
// gives the key back to the app's window. A panel shown while another is
// still up replaces the root of the same window.
#pragma once

#include <memory>

#include "QVShare/Classes/Window/QVAlertOverlayWindow.h"

class UIViewController;

class QVWindowManager {
public:
    static std::shared_ptr<QVWindowManager> sharedInstance();

    // Made on first use with the main screen's bounds; nullptr after a release.
    std::shared_ptr<QVAlertOverlayWindow> overlayWindow();
    bool hasOverlayWindow() const { return overlayWindow_ != nullptr; }

    void configToShowAlertWindow(const std::shared_ptr<UIViewController>& controller);
    void releaseWindow();

private:
    std::shared_ptr<QVAlertOverlayWindow> overlayWindow_;
    // The window that was key before the overlay took it.
    std::weak_ptr<UIWindow> appWindow_;
    // Counts shows, so a fade-out that a new show overtook leaves the new panel up.
    uint64_t generation_ = 0;
};
