// Frame accessors the image picker's views use, in points in the
// superview's coordinates; each setter keeps the rest of the frame (width,
// height and bottom come from UIView+JQFrame.h).
#pragma once

#include "Graphics/CGGeometry.h"
#include "UIKit/UIView.h"

CGFloat left(const UIView& view);
void setLeft(UIView& view, CGFloat x);
CGFloat top(const UIView& view);
void setTop(UIView& view, CGFloat y);
// x + width; setting moves x to value - width.
CGFloat right(const UIView& view);
void setRight(UIView& view, CGFloat right);
CGFloat centerX(const UIView& view);
void setCenterX(UIView& view, CGFloat x);
CGFloat centerY(const UIView& view);
void setCenterY(UIView& view, CGFloat y);
