/*
 * Fixes the control's size at 51 x 31 and gives it a single on/off state, flipped by a touch or
 * set by code.
 */
#include "UIKit/UISwitch.h"

OBJC_REGISTER(UISwitch);

UISwitch::UISwitch() : UIControl(CGRectMake(0, 0, 51, 31)) {}

UISwitch::UISwitch(CGRect frame) : UIControl(CGRectMake(frame.origin.x, frame.origin.y, 51, 31)) {}

void UISwitch::setOn(bool on, bool) {
    if (on == on_) return;
    on_ = on;
    setNeedsDisplay();
}

void UISwitch::endTrackingWithTouch(UITouch* touch, UIEvent* event) {
    if (!kvTouchIsInside(touch)) return;
    on_ = !on_;
    setNeedsDisplay();
    // The state flips first, so a handler reading isOn sees the new value.
    kvSendActionsForControlEvents(UIControlEventValueChanged,
                                  event ? std::static_pointer_cast<UIEvent>(event->shared_from_this()) : nullptr);
}
