// What the back-swipe's animations share: the page that slides away casts a
// shadow across the screen's width, and the page below follows with a small
// parallax movement.
#pragma once

#include <memory>

#include "UIKit/UIKit.h"

// Where the page below starts its way in (and ends a cancelled pop).
inline constexpr CGFloat LWNavigationParallaxOffset = -40;

// The width a page slides across: the main screen's.
CGFloat LWNavigationSlideWidth();

// The shadow a sliding page casts (opacity 0.3, radius 4, explicit path).
void LWNavigationApplyPageShadow(const std::shared_ptr<UIView>& view);
