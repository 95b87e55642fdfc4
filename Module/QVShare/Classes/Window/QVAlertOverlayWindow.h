// The window full-screen panels are shown in, above the app window with its
// navigation and tab bars: transparent until its manager fades it in, at the
// alert level once shown.
#pragma once

#include "UIKit/UIWindow.h"

class QVAlertOverlayWindow : public UIWindow {
    OBJC_CLASS(QVAlertOverlayWindow, UIWindow)
public:
    explicit QVAlertOverlayWindow(CGRect frame);
    ~QVAlertOverlayWindow() override;
    // At the alert level first, then key and visible.
    void makeKeyAndVisible();
};
