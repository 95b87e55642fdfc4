/*
 * Derives screen measurements from the current device profile and a process-wide orientation.
 * Sizes, insets and bar heights are worked out afresh on each call, so they follow a turn of the
 * device without any cached value to refresh. Orientation and brightness are atomics shared by the
 * process, and only a brightness change posts a notification.
 */
#include "UIKit/UIScreen.h"

#include <algorithm>
#include <atomic>

#include "Foundation/NSNotificationCenter.h"
#include "UIKit/UIKitInternal.h"

OBJC_REGISTER(UIScreen);

namespace {
std::atomic<UIInterfaceOrientation> gOrientation{UIInterfaceOrientation::Portrait};
std::atomic<double> gBrightness{0.5};

bool isLandscape() { return UIInterfaceOrientationIsLandscape(gOrientation.load()); }
}  // namespace

std::shared_ptr<UIScreen> UIScreen::mainScreen() {
    // Never destroyed, like the device: teardown at exit still measures views.
    static const auto* screen = new std::shared_ptr<UIScreen>(std::make_shared<UIScreen>());
    return *screen;
}

CGRect UIScreen::bounds() const {
    const auto p = KVDeviceProfile::current();
    return isLandscape() ? CGRectMake(0, 0, p.screenHeight, p.screenWidth) : CGRectMake(0, 0, p.screenWidth, p.screenHeight);
}

CGFloat UIScreen::scale() const { return KVDeviceProfile::current().scale; }

CGRect UIScreen::nativeBounds() const {
    const auto p = KVDeviceProfile::current();
    return CGRectMake(0, 0, p.screenWidth * p.scale, p.screenHeight * p.scale);
}

UIEdgeInsets UIScreen::safeAreaInsets() const {
    const auto p = KVDeviceProfile::current();
    switch (gOrientation.load()) {
        // Both sides get the portrait top inset, so the result is the same whichever way the
        // device is turned. A profile without a bottom inset gets none at all.
        case UIInterfaceOrientation::LandscapeLeft:
        case UIInterfaceOrientation::LandscapeRight:
            // The notch sits on one side; the home indicator stays at the bottom.
            return p.safeAreaBottom > 0 ? UIEdgeInsetsMake(0, p.safeAreaTop, 21, p.safeAreaTop) : UIEdgeInsetsZero;
        case UIInterfaceOrientation::PortraitUpsideDown:
            // Turned by 180 degrees, each edge takes the inset of the opposite one.
            return UIEdgeInsetsMake(p.safeAreaBottom, p.safeAreaRight, p.safeAreaTop, p.safeAreaLeft);
        default:
            return UIEdgeInsetsMake(p.safeAreaTop, p.safeAreaLeft, p.safeAreaBottom, p.safeAreaRight);
    }
}

CGFloat UIScreen::statusBarHeight() const {
    const auto p = KVDeviceProfile::current();
    // In landscape the bar keeps its height only on a device that is not a phone and has no bottom
    // inset.
    if (isLandscape()) return p.safeAreaBottom > 0 || p.idiom == UIUserInterfaceIdiom::Phone ? 0 : p.statusBarHeight;
    return p.statusBarHeight;
}

CGFloat UIScreen::keyboardHeight() const {
    // The system keyboard with its suggestion bar: 216 points of keys (226
    // on 414-point-wide phones) plus 44 of suggestions, plus the strip that
    // keeps clear of the home indicator on phones that have one.
    const auto p = KVDeviceProfile::current();
    if (p.idiom == UIUserInterfaceIdiom::Pad) return isLandscape() ? 398 : 313;
    if (isLandscape()) return p.safeAreaBottom > 0 ? 209 : 194;
    const CGFloat keys = p.screenWidth >= 414 ? 226 : 216;
    // A 414-point-wide phone with a bottom inset gets 226 + 44 + 75 = 345; a 375-point one without
    // gets 260.
    return keys + 44 + (p.safeAreaBottom > 0 ? 75 : 0);
}

UIInterfaceOrientation UIScreen::interfaceOrientation() { return gOrientation.load(); }

void UIScreen::setInterfaceOrientation(UIInterfaceOrientation orientation) { gOrientation.store(orientation); }

// One pixel in points: a third of a point at scale 3. The lower bound of 1 avoids dividing by
// zero.
CGFloat kv::uikit::hairlineWidth() { return 1.0 / std::max<CGFloat>(1, UIScreen::mainScreen()->scale()); }

CGFloat UIScreen::brightness() const { return gBrightness.load(); }

void UIScreen::setBrightness(CGFloat brightness) {
    const double value = std::clamp<double>(brightness, 0, 1);
    // The exchange stores and compares in one step, so of two threads setting the same new value
    // only one posts. Setting 1.4 at full brightness clamps to 1 and posts nothing.
    if (gBrightness.exchange(value) == value) return;
    NSNotificationCenter::defaultCenter()->postNotificationName(UIScreenBrightnessDidChangeNotification, mainScreen());
}
