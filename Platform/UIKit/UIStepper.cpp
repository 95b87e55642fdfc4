/*
 * Steps a value while a finger holds one half of the control, and draws the two halves. Touch-down
 * sets held_, takes the first step and may start a timer; step reads held_ for its direction, and
 * the timer callbacks stop stepping once it is None. End and cancel both go through
 * finishTracking, which stops the timer before it reports. The setters keep the minimum below the
 * maximum and the value between them, and only ask for a redraw.
 */
#include "UIKit/UIStepper.h"

#include <algorithm>
#include <cmath>

#include "Dispatch/NSTimer.h"
#include "Graphics/CGContext.h"
#include "Graphics/CGPath.h"
#include "UIKit/UITouch.h"

OBJC_REGISTER(UIStepper);

namespace {

// Step and the action call take shared pointers, so a raw event is turned into one that shares its
// ownership; the event must already be owned by a shared_ptr. Null stays null.
std::shared_ptr<UIEvent> sharedEvent(UIEvent* event) {
    return event ? std::static_pointer_cast<UIEvent>(event->shared_from_this()) : nullptr;
}

}  // namespace

UIStepper::UIStepper() : UIControl(CGRectMake(0, 0, 94, 29)) {}

// Only the frame's origin is used; its size is dropped.
UIStepper::UIStepper(CGRect frame) : UIControl(CGRectMake(frame.origin.x, frame.origin.y, 94, 29)) {}

UIStepper::~UIStepper() {
    // Without this a repeating timer could stay scheduled until its next firing finds the stepper
    // gone.
    if (repeatTimer_) repeatTimer_->invalidate();
}

void UIStepper::setValue(double value) {
    if (std::isnan(value)) return;
    value = std::clamp(value, minimumValue_, maximumValue_);
    if (value == value_) return;
    value_ = value;
    setNeedsDisplay();
}

void UIStepper::setMinimumValue(double value) {
    // Written as a negation so that NaN is refused too. The bounds can never meet, so the order of
    // calls matters: going from 0...100 to 200...300, the maximum must be set first, or the
    // minimum of 200 is ignored.
    if (!(value < maximumValue_)) return;
    minimumValue_ = value;
    value_ = std::clamp(value_, minimumValue_, maximumValue_);
    setNeedsDisplay();
}

void UIStepper::setMaximumValue(double value) {
    // The mirror case: to move 0...100 down to -50...-10, set the minimum first.
    if (!(value > minimumValue_)) return;
    maximumValue_ = value;
    value_ = std::clamp(value_, minimumValue_, maximumValue_);
    setNeedsDisplay();
}

void UIStepper::setStepValue(double value) {
    // Zero, negative numbers and NaN all fail this test, so a step always has a direction.
    if (value > 0) stepValue_ = value;
}

void UIStepper::setWraps(bool wraps) {
    wraps_ = wraps;
    // Wrapping decides whether a sign at a bound is faded.
    setNeedsDisplay();
}

bool UIStepper::kvCanDecrement() const { return isEnabled() && (wraps_ || value_ > minimumValue_); }

bool UIStepper::kvCanIncrement() const { return isEnabled() && (wraps_ || value_ < maximumValue_); }

// The middle belongs to the plus half: in a control 94 wide, x 47 is plus.
UIStepper::Half UIStepper::halfAt(CGPoint point) const {
    const CGRect b = bounds();
    if (!CGRectContainsPoint(b, point)) return Half::None;
    return point.x < CGRectGetMidX(b) ? Half::Minus : Half::Plus;
}

// With 0...100, the value 95 and a step of 10, plus reaches 105, which becomes 100, or 0 when
// wrapping; the excess is not carried over. If the held half cannot step, next stays equal to the
// value and nothing is sent.
bool UIStepper::step(const std::shared_ptr<UIEvent>& event) {
    double next = value_;
    if (held_ == Half::Plus && kvCanIncrement()) {
        next = value_ + stepValue_;
        // Past the top: a wrapping stepper starts again at the bottom.
        if (next > maximumValue_) next = wraps_ ? minimumValue_ : maximumValue_;
    } else if (held_ == Half::Minus && kvCanDecrement()) {
        next = value_ - stepValue_;
        if (next < minimumValue_) next = wraps_ ? maximumValue_ : minimumValue_;
    }
    if (next == value_) return false;
    // Stored before the action goes out, so a handler reads the new value.
    value_ = next;
    setNeedsDisplay();
    if (continuous_) kvSendActionsForControlEvents(UIControlEventValueChanged, event);
    return true;
}

bool UIStepper::beginTrackingWithTouch(UITouch* touch, UIEvent* event) {
    held_ = halfAt(touch->locationInView(this));
    // Each half asks its own test; a point outside both is refused. Returning false means no
    // tracking starts, so held_ is cleared here.
    if (held_ == Half::Minus ? !kvCanDecrement() : held_ == Half::Plus ? !kvCanIncrement() : true) {
        held_ = Half::None;
        setNeedsDisplay();
        return false;
    }
    // Taken before the first step, so that finishTracking counts that step as a change.
    valueAtTouchDown_ = value_;
    step(sharedEvent(event));
    if (autorepeat_) {
        // After the delay, steps at the interval for as long as the finger
        // stays on the half; the timers hold the stepper weakly.
        std::weak_ptr<UIStepper> weak = std::static_pointer_cast<UIStepper>(shared_from_this());
        // One delayed step, then a repeating timer: a finger held for 0.75 seconds steps at about
        // 0, 0.5, 0.6 and 0.7.
        repeatTimer_ = NSTimer::scheduledTimerWithTimeInterval(kAutorepeatDelay, false, [weak](const auto&) {
            auto self = weak.lock();
            if (!self || self->held_ == Half::None) return;
            self->step(nullptr);
            // Replaces the spent timer in repeatTimer_, so that stopRepeating can reach the
            // repeating one.
            self->repeatTimer_ = NSTimer::scheduledTimerWithTimeInterval(kAutorepeatInterval, true, [weak](const auto& timer) {
                auto held = weak.lock();
                if (!held || held->held_ == Half::None) {
                    timer->invalidate();
                    return;
                }
                // A finger that leaves the control pauses the stepping without ending it; the
                // timer runs on and steps resume on its return.
                if (held->isTouchInside()) held->step(nullptr);
            });
        });
    }
    setNeedsDisplay();
    return true;
}

// The half is not looked up again, so sliding onto the other half does not turn the direction.
bool UIStepper::continueTrackingWithTouch(UITouch* /*touch*/, UIEvent* /*event*/) { return true; }

void UIStepper::stopRepeating() {
    if (repeatTimer_) repeatTimer_->invalidate();
    repeatTimer_.reset();
    held_ = Half::None;
    setNeedsDisplay();
}

void UIStepper::finishTracking(const std::shared_ptr<UIEvent>& event) {
    // Compares the ends only: steps that wrap back to the starting value count as no move.
    const bool moved = value_ != valueAtTouchDown_;
    stopRepeating();
    if (!continuous_ && moved) kvSendActionsForControlEvents(UIControlEventValueChanged, event);
}

void UIStepper::endTrackingWithTouch(UITouch* /*touch*/, UIEvent* event) { finishTracking(sharedEvent(event)); }

// Cancelling does not undo the steps taken, so it reports them as a lift does.
void UIStepper::cancelTrackingWithEvent(UIEvent* event) { finishTracking(sharedEvent(event)); }

void UIStepper::drawRect(CGRect /*rect*/) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    // Half a point in, so the 1-point stroke lies wholly within the bounds.
    const CGRect outline = CGRectInset(bounds(), 0.5, 0.5);
    if (outline.size.width <= 0 || outline.size.height <= 0) return;
    const UIColor tint = tintColor();
    const UIColor faded = tint.colorWithAlphaComponent(0.25);
    // For a width of 94 this is 47.5, so the divider covers 47 to 48 exactly.
    const CGFloat midX = std::round(CGRectGetMidX(outline)) + 0.5;
    const CGPath frame = CGPathCreateWithRoundedRect(outline, kCornerRadius, kCornerRadius, nullptr);

    // The held half is shaded while the finger is on it.
    if (held_ != Half::None && isHighlighted()) {
        // The clip keeps the shading inside the rounded corners, and restoring the state lifts it
        // before the strokes below.
        CGContextSaveGState(c);
        CGContextAddPath(c, frame);
        CGContextClip(c);
        CGContextSetFillColorWithColor(c, tint.colorWithAlphaComponent(0.15).CGColor());
        CGContextFillRect(c, held_ == Half::Minus ? CGRectMake(outline.origin.x, outline.origin.y, midX - outline.origin.x,
                                                               outline.size.height)
                                                  : CGRectMake(midX, outline.origin.y, CGRectGetMaxX(outline) - midX,
                                                               outline.size.height));
        CGContextRestoreGState(c);
    }
    CGContextSetLineWidth(c, 1);
    CGContextSetStrokeColorWithColor(c, isEnabled() ? tint.CGColor() : faded.CGColor());
    CGContextAddPath(c, frame);
    CGContextStrokePath(c);
    CGContextBeginPath(c);
    CGContextMoveToPoint(c, midX, CGRectGetMinY(outline));
    CGContextAddLineToPoint(c, midX, CGRectGetMaxY(outline));
    CGContextStrokePath(c);

    // "−" and "+", each faded when its half cannot step.
    const CGFloat arm = 6, cy = CGRectGetMidY(outline);
    // The centres of the halves: for a width of 94, 24 and 70.5.
    const CGFloat minusX = (CGRectGetMinX(outline) + midX) / 2, plusX = (midX + CGRectGetMaxX(outline)) / 2;
    CGContextSetLineWidth(c, 1.5);
    CGContextSetStrokeColorWithColor(c, kvCanDecrement() ? tint.CGColor() : faded.CGColor());
    CGContextBeginPath(c);
    CGContextMoveToPoint(c, minusX - arm, cy);
    CGContextAddLineToPoint(c, minusX + arm, cy);
    CGContextStrokePath(c);
    CGContextSetStrokeColorWithColor(c, kvCanIncrement() ? tint.CGColor() : faded.CGColor());
    CGContextBeginPath(c);
    CGContextMoveToPoint(c, plusX - arm, cy);
    CGContextAddLineToPoint(c, plusX + arm, cy);
    CGContextMoveToPoint(c, plusX, cy - arm);
    CGContextAddLineToPoint(c, plusX, cy + arm);
    CGContextStrokePath(c);
}
