// Drawing values every part of the UI library uses: fixed RGB colours and
// the width of one screen pixel.
#pragma once

#include "Graphics/CGGeometry.h"
#include "Graphics/UIColor.h"

namespace jqui {

// A fixed RGB colour (0xRRGGBB).
UIColor hexColor(unsigned rgb, CGFloat alpha = 1);
// One pixel of the main screen in points (1 when the screen reports no scale).
CGFloat hairline();

}  // namespace jqui
