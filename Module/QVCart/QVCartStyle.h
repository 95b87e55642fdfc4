// Internal to QVCart: colours and the screen width the cart's views are
// laid out with.
#pragma once

#include "JQFoundation/UIColor+JQHex.h"
#include "UIKit/UIScreen.h"

namespace qvcart {
inline CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }
inline UIColor rgb(int r, int g, int b) { return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1); }
inline UIColor hex(const char* code) { return UIColor_colorWithHexString(code, 1); }
}  // namespace qvcart
