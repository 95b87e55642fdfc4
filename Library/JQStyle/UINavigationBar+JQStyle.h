// The navigation bar's default bottom line.
#pragma once

#include "UIKit/UINavigationBar.h"

// The bar's shadow image becomes a line one pixel high and as many pixels
// wide as the main screen has points, in the palette's separatorLine colour
// (#D9D9D9 by default).
void setDefaultBottomLine(UINavigationBar& bar);
