/*
 * Forwards each ovs_ accessor to the foundation library's function of the same name without the
 * prefix, and keeps no state of its own. Getters take the view as const, while setters change the
 * caller's view in place.
 */
#include "OVStatistics/Util/UIView+OVSFrame.h"

#include "JQFoundation/UIView+JQFrame.h"
#include "UIKit/UIView.h"

// The statistics package keeps its own names for the frame accessors; the
// arithmetic is the foundation library's.
CGFloat ovs_x(const UIView& view) { return x(view); }
void ovs_setX(UIView& view, CGFloat value) { setX(view, value); }
CGFloat ovs_y(const UIView& view) { return y(view); }
void ovs_setY(UIView& view, CGFloat value) { setY(view, value); }
CGPoint ovs_origin(const UIView& view) { return origin(view); }
void ovs_setOrigin(UIView& view, CGPoint value) { setOrigin(view, value); }
CGFloat ovs_width(const UIView& view) { return width(view); }
void ovs_setWidth(UIView& view, CGFloat value) { setWidth(view, value); }
CGFloat ovs_height(const UIView& view) { return height(view); }
void ovs_setHeight(UIView& view, CGFloat value) { setHeight(view, value); }
CGSize ovs_size(const UIView& view) { return size(view); }
void ovs_setSize(UIView& view, CGSize value) { setSize(view, value); }
CGFloat ovs_bottom(const UIView& view) { return bottom(view); }
// The height stays, so the top edge moves: for a view at y 10 with height 30, a value of 100 puts
// y at 70.
void ovs_setBottom(UIView& view, CGFloat value) { setBottom(view, value); }
CGFloat ovs_tail(const UIView& view) { return tail(view); }
// The same along x: with width 50, a value of 200 puts x at 150.
void ovs_setTail(UIView& view, CGFloat value) { setTail(view, value); }
CGFloat ovs_middleX(const UIView& view) { return middleX(view); }
void ovs_setMiddleX(UIView& view, CGFloat value) { setMiddleX(view, value); }
CGFloat ovs_middleY(const UIView& view) { return middleY(view); }
void ovs_setMiddleY(UIView& view, CGFloat value) { setMiddleY(view, value); }
