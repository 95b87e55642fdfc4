// Internal to QVReservation: small layout helpers its views share.
#pragma once

#include "JQUI/Support/JQUIDrawing.h"
#include "UIKit/UIScreen.h"

namespace qvreservation {

// Every reservation view measures against the main screen's width.
inline CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }
inline CGFloat screenHeight() { return UIScreen::mainScreen()->bounds().size.height; }
using jqui::hexColor;

}  // namespace qvreservation
