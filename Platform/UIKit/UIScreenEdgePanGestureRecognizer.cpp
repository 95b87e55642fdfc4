/*
 * Narrows a pan to movements that leave a chosen window edge. The base class asks once the
 * movement passes its threshold and the finger count fits; false makes the recogniser fail.
 */
#include "UIKit/UIScreenEdgePanGestureRecognizer.h"

#include <cmath>

#include "UIKit/UIWindow.h"

OBJC_REGISTER(UIScreenEdgePanGestureRecognizer);

bool UIScreenEdgePanGestureRecognizer::kvMovementMayBegin(CGPoint start, CGPoint delta) const {
    auto v = view();
    auto window = v ? v->window() : nullptr;
    const CGRect b = window ? window->bounds() : CGRectZero;
    // A tie counts as horizontal, so a delta of (10, 10) can begin from the left edge but not from
    // the top.
    const bool horizontal = std::fabs(delta.x) >= std::fabs(delta.y);
    if ((edges_ & UIRectEdgeLeft) && start.x <= CGRectGetMinX(b) + kEdgeWidth && delta.x > 0 && horizontal) return true;
    if ((edges_ & UIRectEdgeRight) && start.x >= CGRectGetMaxX(b) - kEdgeWidth && delta.x < 0 && horizontal) return true;
    if ((edges_ & UIRectEdgeTop) && start.y <= CGRectGetMinY(b) + kEdgeWidth && delta.y > 0 && !horizontal) return true;
    if ((edges_ & UIRectEdgeBottom) && start.y >= CGRectGetMaxY(b) - kEdgeWidth && delta.y < 0 && !horizontal) return true;
    return false;
}
