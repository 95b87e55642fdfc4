// Navigation-bar helpers: colour the bar's background and hide its hairline.
// Main thread only.
#pragma once

#include <memory>

#include "Graphics/UIColor.h"
#include "UIKit/UINavigationBar.h"

// The bar's first subview (its background view), or nullptr.
std::shared_ptr<UIView> lw_getBackgroundView(const UINavigationBar& bar);
// The bar's default-metrics background image becomes a 1 x 1 image of the
// colour with 0.99 times its alpha (so the bar stays translucent), and the
// background view takes the colour itself.
void lw_setBackgroundColor(UINavigationBar& bar, const UIColor& color);
// Hides (true) or shows again (false) every subview of the background view
// that is at most 1 point high: the hairline under the bar.
void lw_hideShadowImage(UINavigationBar& bar, bool hide);
