/*
 * Copies a property animation's settings onto another, the base class's share first.
 */
#include "UIKit/CAPropertyAnimation.h"

OBJC_REGISTER(CAPropertyAnimation);

void CAPropertyAnimation::copySettingsTo(CAPropertyAnimation& o) const {
    CAAnimation::copySettingsTo(o);
    o.keyPath_ = keyPath_;
    o.additive_ = additive_;
    o.cumulative_ = cumulative_;
}
