// Frame accessors on every view, in points. Each setter keeps the other
// parts of the frame, then calls the view's frame-change hook
// (changeColorForFrame of the foundation library).
#pragma once

#include "UIKit/UIView.h"

CGFloat lw_x(const UIView& view);
void lw_setX(UIView& view, CGFloat x);
CGFloat lw_y(const UIView& view);
void lw_setY(UIView& view, CGFloat y);
CGPoint lw_origin(const UIView& view);
void lw_setOrigin(UIView& view, CGPoint origin);
CGFloat lw_width(const UIView& view);
void lw_setWidth(UIView& view, CGFloat width);
CGFloat lw_height(const UIView& view);
void lw_setHeight(UIView& view, CGFloat height);
CGSize lw_size(const UIView& view);
void lw_setSize(UIView& view, CGSize size);
// Maximum y; setting moves the view so that y = value - height.
CGFloat lw_bottom(const UIView& view);
void lw_setBottom(UIView& view, CGFloat bottom);
// Maximum x; setting moves the view so that x = value - width.
CGFloat lw_tail(const UIView& view);
void lw_setTail(UIView& view, CGFloat tail);
// Mid x; setting gives x = value - width / 2.
CGFloat lw_middleX(const UIView& view);
void lw_setMiddleX(UIView& view, CGFloat middleX);
// Mid y; setting gives y = value - height / 2.
CGFloat lw_middleY(const UIView& view);
void lw_setMiddleY(UIView& view, CGFloat middleY);
// Raises x and y to whole points.
void lw_ceilFrameXY(UIView& view);
// True when the rect's origin lies on the main screen's pixel grid: x and y
// times the (truncated) scale each within 0.1 of a whole number.
bool lw_isProperFrame(CGRect rect);
