// Frame accessors on every view, in points. Each setter keeps the other
// parts of the frame, sets the frame, then calls the frame-change hook
// changeColorForFrame with the new frame.
#pragma once

#include <optional>

#include "Graphics/CGGeometry.h"
#include "Graphics/UIColor.h"
#include "UIKit/UIView.h"

CGFloat x(const UIView& view);
void setX(UIView& view, CGFloat x);
CGFloat y(const UIView& view);
void setY(UIView& view, CGFloat y);
CGPoint origin(const UIView& view);
void setOrigin(UIView& view, CGPoint origin);
CGFloat width(const UIView& view);
void setWidth(UIView& view, CGFloat width);
CGFloat height(const UIView& view);
void setHeight(UIView& view, CGFloat height);
CGSize size(const UIView& view);
void setSize(UIView& view, CGSize size);
// Maximum y; setting moves the view so that y = value - height.
CGFloat bottom(const UIView& view);
void setBottom(UIView& view, CGFloat bottom);
// Maximum x; setting moves the view so that x = value - width.
CGFloat tail(const UIView& view);
void setTail(UIView& view, CGFloat tail);
// Mid x; setting gives x = value - width / 2.
CGFloat middleX(const UIView& view);
void setMiddleX(UIView& view, CGFloat middleX);
// Mid y; setting gives y = value - height / 2.
CGFloat middleY(const UIView& view);
void setMiddleY(UIView& view, CGFloat middleY);

// The frame-change hook every setter calls: does nothing.
void changeColorForFrame(UIView& view, CGRect frame);
// x and y raised to whole points through setX and setY, then the hook once
// more.
void ceilFrameXY(UIView& view);
// True when the rect's origin lies on the main screen's pixel grid: x and y
// times the (truncated) scale each within 0.1 of a whole number.
bool isProperFrame(const UIView& view, CGRect rect);
// sizeToFit, then width and height raised to whole points (single
// precision), x and y kept.
void ceilSizeToFit(UIView& view);

// A colour kept for the view; nothing in the library reads it.
std::optional<UIColor> originalColor(const UIView& view);
void setOriginalColor(UIView& view, std::optional<UIColor> color);
