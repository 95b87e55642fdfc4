/*
 * Unpacks RGB integers into colour components from 0 to 1 and turns the screen scale into a
 * one-pixel width.
 */
#include "JQUI/Support/JQUIDrawing.h"

#include "UIKit/UIScreen.h"

namespace jqui {

UIColor hexColor(unsigned rgb, CGFloat alpha) {
    return UIColor::colorWithRed(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0,
                                 alpha);
}

CGFloat hairline() {
    const CGFloat scale = UIScreen::mainScreen()->scale();
    // Scale 2 gives 0.5 points.
    return scale > 0 ? 1 / scale : 1;
}

}  // namespace jqui
