#include "JQFoundation/JQLayout.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "UIKit/UIApplication.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

namespace {

constexpr CGFloat kDesignWidth = 375;

int systemMajorVersion() {
    const std::string version = UIDevice::currentDevice()->systemVersion();
    return std::atoi(version.c_str());
}

CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

// The safe-area insets of the app's window. The stand-by window that
// JQKeyWindow makes when the app has none is never shown, and a window that
// is not on screen has no insets.
UIEdgeInsets keyWindowInsets() {
    const auto window = JQKeyWindow();
    if (!window || window->isHidden()) return UIEdgeInsets{};
    return window->safeAreaInsets();
}

}  // namespace

// The app's window is the key window (the app delegate sets it up and makes
// it key at launch).
std::shared_ptr<UIWindow> JQKeyWindow() {
    if (auto window = UIApplication::keyWindow()) return window;
    return std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
}

CGFloat JQStatusBarHeight() {
    if (systemMajorVersion() < 11) return 20;
    const CGFloat top = keyWindowInsets().top;
    return top > 0 ? top : 20;
}

CGFloat JQNavigationBarHeight() { return JQStatusBarHeight() + 44; }

CGFloat JQSafeAreaBottomHeight() {
    if (systemMajorVersion() < 11) return 0;
    return keyWindowInsets().bottom;
}

CGFloat JQScaledSize(CGFloat x) {
    const bool pad = UIDevice::currentDevice()->model() == "iPad";
    const CGFloat base = pad ? x / 2 : x;
    return JQPixelRound(base * screenWidth() / kDesignWidth);
}

CGFloat JQScaledWidth(CGFloat x) { return JQPixelRound(x * screenWidth() / kDesignWidth); }

CGFloat JQPixelRound(CGFloat x) {
    const auto scale = static_cast<long>(UIScreen::mainScreen()->scale());
    const CGFloat whole = std::trunc(x);
    const CGFloat fraction = x - whole;
    CGFloat snapped = fraction;
    switch (scale) {
        case 1:
            snapped = fraction < 0.5 ? 0 : 1;
            break;
        case 2:
            snapped = fraction <= 0.25 ? 0 : fraction <= 0.75 ? 0.5 : 1;
            break;
        case 3:
            // The thresholds are the grid's decimal constants, not 1/6 and 5/6.
            snapped = fraction <= 0.166 ? 0 : fraction <= 0.5 ? 1.0 / 3 : fraction <= 0.833 ? 2.0 / 3 : 1;
            break;
        default:
            break;
    }
    return whole + snapped;
}

int JQDarkContentStatusBarStyle() { return systemMajorVersion() >= 13 ? 3 : 0; }
