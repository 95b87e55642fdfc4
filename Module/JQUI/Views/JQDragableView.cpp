/*
 * Turns touches into a click or a drag that ends in a dock. touchesBegan records the frame's
 * origin and the touch point, touchesMoved places the view from these two values, and touchesEnded
 * compares the end point with the recorded one to tell a click from a drag. The delegate is held
 * weakly, so it is locked again before each call, and it is called only if it says it responds.
 */
#include "JQUI/Views/JQDragableView.h"

#include <algorithm>

OBJC_REGISTER(JQDragableView);

namespace {
constexpr double kDockDuration = 0.3;
}

JQDragableView::JQDragableView(CGRect frame) : UIView(frame) {}

CGPoint JQDragableView::rightBottomPoint() const {
    auto super = superview();
    if (!super) return CGPointZero;
    return CGPointMake(super->bounds().size.width, super->bounds().size.height);
}

CGPoint JQDragableView::touchPoint(const UITouchSet& touches) const {
    if (touches.empty() || !touches.front()) return CGPointZero;
    return touches.front()->locationInView(kvSuperview());
}

void JQDragableView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    beginLocation_ = frame().origin;
    beginTouch_ = touchPoint(touches);
}

void JQDragableView::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (!dragable_) return;
    const CGPoint touch = touchPoint(touches);
    const CGPoint lt = dragableLeftTopPoint();
    const CGPoint rb = dragableRightBottomPoint();
    CGRect f = frame();
    // The upper bound first, then the lower one, so the left/top edge wins
    // when the area is smaller than the view.
    f.origin.x = std::max(std::min(touch.x + beginLocation_.x - beginTouch_.x, rb.x - f.size.width), lt.x);
    // For a view 50 high that began at y 100 with the touch at 120, a finger at 700 asks for 680;
    // in an area ending at 600 this is capped to 550.
    f.origin.y = std::max(std::min(touch.y + beginLocation_.y - beginTouch_.y, rb.y - f.size.height), lt.y);
    setFrame(f);
    if (auto d = delegate(); d && d->respondsToDidMoveAt()) d->dragableViewDidMoveAt(*this, touch);
}

void JQDragableView::touchesEnded(const UITouchSet& touches, UIEvent*) {
    const CGPoint end = touchPoint(touches);
    const CGFloat dx = end.x - beginTouch_.x, dy = end.y - beginTouch_.y;
    // Ending less than 1 point from the start counts as a click, even if the finger wandered in
    // between; no docking and no move-end call follow.
    if (dx * dx + dy * dy < 1) {
        if (auto d = delegate(); d && d->respondsToDidClickAt()) d->dragableViewDidClickAt(*this, end);
        return;
    }
    // A view that may not be dragged is not docked, but the delegate still hears of the end of the
    // touch.
    if (dragable_) {
        JQDragableDockMode mode = 1;
        if (auto d = delegate(); d && d->respondsToShouldAllowLocationAutomaticallyOptimizationAt()) {
            mode = d->dragableViewShouldAllowLocationAutomaticallyOptimizationAt(*this, end);
        }
        adjustToDockWithPoint(end, mode);
    }
    if (auto d = delegate(); d && d->respondsToDidMoveEndAt()) d->dragableViewDidMoveEndAt(*this, end);
}

void JQDragableView::adjustToDockWithPoint(CGPoint, JQDragableDockMode location) {
    if (location < 1 || location > 3) return;
    const CGPoint lt = dragableLeftTopPoint();
    const CGPoint rb = dragableRightBottomPoint();
    const CGRect f = frame();
    CGPoint origin = f.origin;

    // With rb.x 320 and a view 60 wide, a middle at 200 docks at x 260. A middle at exactly 160
    // goes left.
    auto sideX = [&] { return CGRectGetMidX(f) - rb.x / 2 > 0 ? rb.x - f.size.width : lt.x; };
    auto keepInY = [&] {
        if (f.origin.y < lt.y) return lt.y;
        if (CGRectGetMaxY(f) > rb.y) return rb.y - f.size.height;
        return f.origin.y;
    };
    auto keepInX = [&] {
        if (f.origin.x < lt.x) return lt.x;
        if (CGRectGetMaxX(f) > rb.x) return rb.x - f.size.width;
        return f.origin.x;
    };
    auto sideY = [&] { return CGRectGetMidY(f) - rb.y / 2 > 0 ? rb.y - f.size.height : lt.y; };

    switch (location) {
    case 1:
        origin = CGPointMake(sideX(), keepInY());
        break;
    case 2:
        origin = CGPointMake(keepInX(), sideY());
        break;
    case 3:
        origin = CGPointMake(sideX(), sideY());
        break;
    }
    UIView::animateWithDuration(kDockDuration, [this, origin] {
        // Reads the frame again and replaces only its origin, so the size is kept.
        CGRect moved = frame();
        moved.origin = origin;
        setFrame(moved);
    });
}
