/*
 * Gives the widget library its own lw_ names for reading and changing a view's frame. Each
 * accessor is a single call into the foundation's function, so the frame arithmetic happens there
 * and no state is kept here. Only the pixel-grid test at the end computes something itself, and it
 * takes a plain rect, so it can check a frame before a view has it.
 */
#include "LWCommonUtility/UIView+LWFrame.h"

#include <cmath>

#include "UIKit/UIScreen.h"
#include "JQFoundation/UIView+JQFrame.h"

// The widget library's frame accessors are the foundation's under their own
// names.
CGFloat lw_x(const UIView& view) { return x(view); }
void lw_setX(UIView& view, CGFloat value) { setX(view, value); }
CGFloat lw_y(const UIView& view) { return y(view); }
void lw_setY(UIView& view, CGFloat value) { setY(view, value); }
CGPoint lw_origin(const UIView& view) { return origin(view); }
void lw_setOrigin(UIView& view, CGPoint value) { setOrigin(view, value); }
CGFloat lw_width(const UIView& view) { return width(view); }
void lw_setWidth(UIView& view, CGFloat value) { setWidth(view, value); }
CGFloat lw_height(const UIView& view) { return height(view); }
void lw_setHeight(UIView& view, CGFloat value) { setHeight(view, value); }
CGSize lw_size(const UIView& view) { return size(view); }
void lw_setSize(UIView& view, CGSize value) { setSize(view, value); }
CGFloat lw_bottom(const UIView& view) { return bottom(view); }
void lw_setBottom(UIView& view, CGFloat value) { setBottom(view, value); }
CGFloat lw_tail(const UIView& view) { return tail(view); }
void lw_setTail(UIView& view, CGFloat value) { setTail(view, value); }
CGFloat lw_middleX(const UIView& view) { return middleX(view); }
void lw_setMiddleX(UIView& view, CGFloat value) { setMiddleX(view, value); }
CGFloat lw_middleY(const UIView& view) { return middleY(view); }
void lw_setMiddleY(UIView& view, CGFloat value) { setMiddleY(view, value); }

void lw_ceilFrameXY(UIView& view) { ceilFrameXY(view); }

bool lw_isProperFrame(CGRect rect) {
    // The cast through long drops any fraction, so the grid always has a whole number of pixels
    // per point.
    const auto scale = static_cast<CGFloat>(static_cast<long>(UIScreen::mainScreen()->scale()));
    const auto onGrid = [&](CGFloat v) {
        const CGFloat pixels = v * scale;
        // The tolerance absorbs rounding error in computed frames. At scale 2, x = 10.5 gives 21
        // pixels and passes; 10.3 gives 20.6, which is 0.4 from 21, and fails.
        return std::abs(pixels - std::round(pixels)) <= 0.1;
    };
    // Width and height play no part in the answer.
    return onGrid(rect.origin.x) && onGrid(rect.origin.y);
}
