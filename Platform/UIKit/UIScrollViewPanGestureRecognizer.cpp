/*
 * Decides from a movement's larger axis whether a drag may begin, asking the scroll view about
 * that axis; ties count as vertical.
 */
#include "UIKit/UIScrollViewPanGestureRecognizer.h"

#include <cmath>

#include "UIKit/UIScrollView.h"

OBJC_REGISTER(UIScrollViewPanGestureRecognizer);

bool UIScrollViewPanGestureRecognizer::kvMovementMayBegin(CGPoint, CGPoint delta) const {
    if (!kvScrollView) return true;
    const bool horizontal = std::fabs(delta.x) > std::fabs(delta.y);
    return horizontal ? kvScrollView->kvCanScrollHorizontally() : kvScrollView->kvCanScrollVertically();
}
