// Layout functions every screen uses instead of fixed numbers: bar heights,
// the home-indicator area, sizes scaled from the 375-point design width and
// values snapped to the screen's pixel grid. Main thread only.
#pragma once

#include <memory>

#include "Graphics/CGGeometry.h"

class UIWindow;

// The top safe-area inset of JQKeyWindow when greater than 0, else 20
// (always 20 before iOS 11).
CGFloat JQStatusBarHeight();
// JQStatusBarHeight() + 44.
CGFloat JQNavigationBarHeight();
// The bottom safe-area inset of JQKeyWindow (0 before iOS 11).
CGFloat JQSafeAreaBottomHeight();
// The app's window; when there is none, a new window with the main screen's
// bounds, made on each call and not kept.
std::shared_ptr<UIWindow> JQKeyWindow();
// x scaled from the 375-point design width (half of x on an iPad), snapped.
CGFloat JQScaledSize(CGFloat x);
// x scaled from the 375-point design width, snapped; no iPad rule.
CGFloat JQScaledWidth(CGFloat x);
// x with its fractional part snapped to the main screen's pixel grid: whole
// points on 1x, halves on 2x, thirds on 3x; other scales leave x unchanged.
// Negative values come back truncated toward zero.
CGFloat JQPixelRound(CGFloat x);
// Status bar style 3 (dark content) on iOS 13 and later, otherwise 0.
int JQDarkContentStatusBarStyle();
