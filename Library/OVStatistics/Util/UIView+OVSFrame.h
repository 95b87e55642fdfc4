// Frame accessors of the statistics tools: each setter changes only the value
// it names and keeps the rest of the frame.
#pragma once

#include "Graphics/CGGeometry.h"

class UIView;

CGFloat ovs_x(const UIView& view);
void ovs_setX(UIView& view, CGFloat x);
CGFloat ovs_y(const UIView& view);
void ovs_setY(UIView& view, CGFloat y);
CGPoint ovs_origin(const UIView& view);
void ovs_setOrigin(UIView& view, CGPoint origin);
CGFloat ovs_width(const UIView& view);
void ovs_setWidth(UIView& view, CGFloat width);
CGFloat ovs_height(const UIView& view);
void ovs_setHeight(UIView& view, CGFloat height);
CGSize ovs_size(const UIView& view);
void ovs_setSize(UIView& view, CGSize size);
// Maximum y; setting it moves the view so that its bottom lands there.
CGFloat ovs_bottom(const UIView& view);
void ovs_setBottom(UIView& view, CGFloat bottom);
// Maximum x; setting it moves the view so that its right edge lands there.
CGFloat ovs_tail(const UIView& view);
void ovs_setTail(UIView& view, CGFloat tail);
CGFloat ovs_middleX(const UIView& view);
void ovs_setMiddleX(UIView& view, CGFloat middleX);
CGFloat ovs_middleY(const UIView& view);
void ovs_setMiddleY(UIView& view, CGFloat middleY);
