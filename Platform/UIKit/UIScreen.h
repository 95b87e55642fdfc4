// The screen: the current device profile's size and scale, turned with the
// interface orientation.
#pragma once

#include <memory>

#include "Graphics/CGGeometry.h"
#include "Runtime/Runtime.h"
#include "UIKit/UIDevice.h"

enum class UIInterfaceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 4,
    LandscapeRight = 3,
};

inline bool UIInterfaceOrientationIsLandscape(UIInterfaceOrientation o) {
    return o == UIInterfaceOrientation::LandscapeLeft || o == UIInterfaceOrientation::LandscapeRight;
}
inline bool UIInterfaceOrientationIsPortrait(UIInterfaceOrientation o) {
    return o == UIInterfaceOrientation::Portrait || o == UIInterfaceOrientation::PortraitUpsideDown;
}

// Posted (object: the main screen) whenever the display's brightness changes.
inline const char* const UIScreenBrightnessDidChangeNotification = "UIScreenBrightnessDidChangeNotification";

class UIScreen : public NSObject {
    OBJC_CLASS(UIScreen, NSObject)
public:
    static std::shared_ptr<UIScreen> mainScreen();

    // In points, origin (0, 0); width and height swap in landscape.
    CGRect bounds() const;
    CGFloat scale() const;
    CGFloat nativeScale() const { return scale(); }
    // In pixels, always portrait.
    CGRect nativeBounds() const;

    // The insets a full-screen window keeps clear of the notch, the status
    // bar and the home indicator (turned with the orientation).
    UIEdgeInsets safeAreaInsets() const;
    // Status bar height of the profile (0 in landscape on notched phones, as
    // the bar is hidden there).
    CGFloat statusBarHeight() const;
    // The height of the software keyboard (its frame's height at the bottom
    // of the screen), for the current profile and orientation.
    CGFloat keyboardHeight() const;

    // The interface orientation (the status bar's); portrait by default. A
    // test turns the device with setInterfaceOrientation.
    static UIInterfaceOrientation interfaceOrientation();
    static void setInterfaceOrientation(UIInterfaceOrientation orientation);

    // The display's brightness, 0...1 (0.5 at start). A change, by the app or
    // by the member (tests call setBrightness as the member would), posts
    // UIScreenBrightnessDidChangeNotification on the calling thread.
    CGFloat brightness() const;
    void setBrightness(CGFloat brightness);
};
