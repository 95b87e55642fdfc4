/*
 * Runs a number between two limits from button taps, held buttons or typed text. Taps, repeat
 * timers and the field's end of editing all end in setValue, which stores the number, tells the
 * delegate about limits and then calls the block; resetStepper and applyLimit store it on their
 * own terms. Touch handlers share four timer handles and two repeat flags, which tell a release
 * after a hold from a plain tap. oldValue_ is the baseline for the change the block receives.
 * Buttons are wired only once a shared_ptr owns the stepper, so it has to come from create() or a
 * function built on it.
 */
#include "JQUI/Controls/JQStepper.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "JQFoundation/UITextField+JQUtil.h"
#include "JQStyle/JQStylePaletteColor.h"

// Controls find their handlers by these strings, so each must match the one in scheduleButtons
// letter for letter, "increateButtonTouchDown:" included. The two AutoRepeatStart methods are
// absent because the timers call them directly.
OBJC_REGISTER(JQStepper, [](objc::Class* cls) {
    cls->addMethod("decreaseButtonTouchUpInside:", &JQStepper::decreaseButtonTouchUpInside);
    cls->addMethod("increaseButtonTouchUpInside:", &JQStepper::increaseButtonTouchUpInside);
    cls->addMethod("decreaseButtonTouchDown:", &JQStepper::decreaseButtonTouchDown);
    cls->addMethod("increateButtonTouchDown:", &JQStepper::increateButtonTouchDown);
    cls->addMethod("endDecreaseTouchDown:", &JQStepper::endDecreaseTouchDown);
    cls->addMethod("endIncreaseTouchDown:", &JQStepper::endIncreaseTouchDown);
    cls->addMethod("valueFieldDidEndEditing:", &JQStepper::valueFieldDidEndEditing);
});

namespace {

// The ways a press can end. Sliding off the button counts, so a hold stops there even while the
// finger is still down.
constexpr UIControlEvents kEndEvents =
    UIControlEventTouchDragExit | UIControlEventTouchUpInside | UIControlEventTouchUpOutside | UIControlEventTouchCancel;

// Converts towards zero: 2.7 gives 2 and -2.7 gives -2. Casting a double outside the int64_t range
// is undefined, so the bounds sit a little inside 2^63 (about 9.22e18) and larger values saturate.
// Infinity and NaN give 0, which also covers the difference of two infinite values.
int64_t truncated(double v) {
    if (!std::isfinite(v)) return 0;
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(v);
}

}  // namespace

// Rounds, unlike truncated: 2.6 is shown as "3" while the delegate and the block would be given 2.
// Text longer than 63 characters is cut by snprintf.
std::string JQStepper::wholeNumber(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", v);
    return text;
}

std::shared_ptr<JQStepper> JQStepper::create(CGRect frame, EventBlock eventBlock) {
    auto stepper = std::make_shared<JQStepper>(frame, std::move(eventBlock));
    // The constructor cannot do this, because weak_from_this() is empty until make_shared has
    // returned.
    stepper->scheduleButtons();
    return stepper;
}

std::shared_ptr<JQStepper> JQStepper::defaultJQStepperWithSize(CGSize size) {
    auto stepper = create(CGRectMake(0, 0, size.width, size.height));
    const CGFloat w = size.width, h = size.height;
    stepper->decreaseButton_->setFrame(CGRectMake(0, 0, w / 3, h));
    stepper->valueLabel_->setFrame(CGRectMake(w / 3, 0, w / 3, h));
    // The last third takes what is left of the width, so the right edge lands on w whatever the
    // divisions rounded to.
    stepper->increaseButton_->setFrame(CGRectMake(2 * w / 3, 0, w - 2 * w / 3, h));
    const UIColor gray1 = JQStylePaletteColor(&JQStyleConfiguration::gray1);
    for (auto& [button, title] : {std::pair{stepper->decreaseButton_, "-"}, std::pair{stepper->increaseButton_, "+"}}) {
        button->setTitle(title, UIControlStateNormal);
        button->setTitleColor(gray1, UIControlStateNormal);
        button->setTitleColor(gray1, UIControlStateHighlighted);
    }
    stepper->valueLabel_->layer()->setBorderColor(UIColor::grayColor().CGColor());
    stepper->valueLabel_->layer()->setBorderWidth(1);
    stepper->valueLabel_->setText(wholeNumber(stepper->value()));
    stepper->layer()->setBorderColor(UIColor::grayColor().CGColor());
    stepper->layer()->setBorderWidth(0.5);
    stepper->setMaxToMinWraps(false);
    stepper->setMinToMaxWraps(false);
    stepper->setContinuous(true);
    // create() has wired the taps only; this call adds the touch-down and release handlers that
    // holding needs.
    stepper->setAutoRepeat(true);
    return stepper;
}

JQStepper::JQStepper(CGRect frame, EventBlock eventBlock) : UIView(frame), eventBlock_(std::move(eventBlock)) {
    loadSubViews();
    initValues();
}

JQStepper::~JQStepper() { invalidateTimers(); }

// Limits come before setValue, which compares against them. As 1 is the minimum, reachedMin_ is
// already true afterwards, and the first step up sends stepperReturnFromMin.
void JQStepper::initValues() {
    minimumValue_ = 1;
    maximumValue_ = 99;
    stepValue_ = 1;
    setValue(1);  // continuous is still off: no callback yet
    oldValue_ = 1;
    timerInterval_ = 0.1;
    waitTime_ = 1;
    maxToMinWraps_ = minToMaxWraps_ = false;
    continuous_ = true;
    setAutoRepeat(false);
}

// The order of adding is the stacking order, so the background button lies beneath the rest. The
// two buttons and the field get no frame here; defaultJQStepperWithSize gives them theirs.
void JQStepper::loadSubViews() {
    backgroundButton_ = std::make_shared<UIButton>(bounds());
    backgroundButton_->setBackgroundColor(UIColor::clearColor());
    backgroundButton_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(backgroundButton_);
    decreaseButton_ = std::make_shared<JQButton>();
    decreaseButton_->setAccessibilityLabel("减少");
    addSubview(decreaseButton_);
    increaseButton_ = std::make_shared<JQButton>();
    increaseButton_->setAccessibilityLabel("增加");
    addSubview(increaseButton_);
    valueLabel_ = std::make_shared<JQTextField>();
    valueLabel_->setKeyboardType(UIKeyboardType::NumberPad);
    valueLabel_->setFont(UIFont::systemFontOfSize(13));
    valueLabel_->setTextColor(JQStylePaletteColor(&JQStyleConfiguration::gray1));
    valueLabel_->setTextAlignment(NSTextAlignmentCenter);
    // With touches off the field only displays. A host that wants typing has to turn them on.
    valueLabel_->setUserInteractionEnabled(false);
    addDoneButtonToResginKeyboard(valueLabel_);
    addSubview(valueLabel_);
}

// ------------------------------------------------------------ wiring

void JQStepper::scheduleButtons() {
    // Null while the constructor runs, when initValues gets here through setAutoRepeat. The flag
    // is stored by then, and create() calls again.
    auto self = weak_from_this().lock();
    if (!self) return;  // wired by create() once the stepper is shared
    decreaseButton_->addTarget(self, "decreaseButtonTouchUpInside:", UIControlEventTouchUpInside);
    increaseButton_->addTarget(self, "increaseButtonTouchUpInside:", UIControlEventTouchUpInside);
    valueLabel_->addTarget(self, "valueFieldDidEndEditing:", UIControlEventEditingDidEnd);
    if (autoRepeat_) {
        decreaseButton_->addTarget(self, "decreaseButtonTouchDown:", UIControlEventTouchDown);
        increaseButton_->addTarget(self, "increateButtonTouchDown:", UIControlEventTouchDown);
        decreaseButton_->addTarget(self, "endDecreaseTouchDown:", kEndEvents);
        increaseButton_->addTarget(self, "endIncreaseTouchDown:", kEndEvents);
    } else {
        // Only the hold handlers go; the tap handlers stay wired. The event masks must equal those
        // used for adding.
        decreaseButton_->removeTarget(self, "decreaseButtonTouchDown:", UIControlEventTouchDown);
        increaseButton_->removeTarget(self, "increateButtonTouchDown:", UIControlEventTouchDown);
        decreaseButton_->removeTarget(self, "endDecreaseTouchDown:", kEndEvents);
        increaseButton_->removeTarget(self, "endIncreaseTouchDown:", kEndEvents);
    }
}

void JQStepper::setAutoRepeat(bool autoRepeat) {
    autoRepeat_ = autoRepeat;
    scheduleButtons();
}

// ------------------------------------------------------------ taps and holds

void JQStepper::decreaseButtonTouchUpInside(const id&) {
    // A release after repeating has begun must not add one more step. endHold clears this flag on
    // the same touch-up, so the check relies on running before it.
    if (!startAutoRepeatDecrease_) decreaseAmount();
}

void JQStepper::increaseButtonTouchUpInside(const id&) {
    if (!startAutoRepeatIncrease_) increaseAmount();
}

void JQStepper::decreaseButtonTouchDown(const id&) { startHold(false); }

void JQStepper::increateButtonTouchDown(const id&) { startHold(true); }

void JQStepper::decreaseAutoRepeatStart() { startAutoRepeat(false); }

void JQStepper::increaseAutoRepeatStart() { startAutoRepeat(true); }

void JQStepper::endDecreaseTouchDown(const id&) { endHold(false); }

void JQStepper::endIncreaseTouchDown(const id&) { endHold(true); }

// Begins the one-shot wait that separates a tap from a hold. Lifting the finger before waitTime_
// is over cancels it in endHold, and the tap handler then makes the single step.
void JQStepper::startHold(bool increase) {
    auto& wait = increase ? increaseWaitTimer_ : decreaseWaitTimer_;
    // The handle stays set after the timer has fired and is emptied only by invalidateTimers, so
    // another touch-down within the same hold starts nothing.
    if (wait) return;
    auto self = self_as<JQStepper>();
    wait = NSTimer::scheduledTimerWithTimeInterval(waitTime_, false, [self, increase](const std::shared_ptr<NSTimer>&) {
        if (increase) self->increaseAutoRepeatStart();
        else self->decreaseAutoRepeatStart();
    });
}

// Follows the wait with a repeating timer. With the defaults, 1 s of waiting and 0.1 s between
// steps, the first step comes about 1.1 s after the touch. The flag goes up before any step so
// that the release is recognised as the end of a hold.
void JQStepper::startAutoRepeat(bool increase) {
    auto& timer = increase ? increaseTimer_ : decreaseTimer_;
    if (timer) timer->invalidate();
    (increase ? startAutoRepeatIncrease_ : startAutoRepeatDecrease_) = true;
    auto self = self_as<JQStepper>();
    // The closure owns the stepper while the stepper owns the timer, so the stepper stays alive
    // until invalidateTimers breaks that cycle.
    timer = NSTimer::scheduledTimerWithTimeInterval(timerInterval_, true, [self, increase](const std::shared_ptr<NSTimer>&) {
        if (increase) self->increaseAmount();
        else self->decreaseAmount();
    });
}

// Stops the timers of both directions, whichever button was released. With continuous_ off this is
// where the block hears of button steps, as one sum: holding from 5 to 9 reports 4, and 9 becomes
// the next baseline.
void JQStepper::endHold(bool increase) {
    invalidateTimers();
    (increase ? startAutoRepeatIncrease_ : startAutoRepeatDecrease_) = false;
    if (!continuous_) {
        if (eventBlock_) eventBlock_(truncated(value_ - oldValue_));
        // Tested again because the block may have switched continuous_ on; setValue then looks
        // after the baseline.
        if (!continuous_) oldValue_ = value_;
    }
}

void JQStepper::invalidateTimers() {
    for (auto* timer : {&decreaseTimer_, &increaseTimer_, &decreaseWaitTimer_, &increaseWaitTimer_}) {
        if (*timer) (*timer)->invalidate();
        // Emptying the handle matters as much as stopping the timer: startHold refuses to begin
        // while a wait handle is set.
        timer->reset();
    }
}

// Above the minimum it steps down, at the minimum it wraps if allowed, and below it the value
// stays. The delegate hears stepperDidDecrease in all three cases, even when nothing moved. The
// tolerance in the wrap test serves values a hair under the minimum, since those just above take
// the first branch.
void JQStepper::decreaseAmount() {
    if (value_ > minimumValue_) {
        // Never past the minimum, even from less than a step above it.
        setValue(std::max(value_ - stepValue_, minimumValue_));
    } else if (minToMaxWraps_ && floatEqualfirst(value_, minimumValue_)) {
        setValue(maximumValue_);
    }
    if (auto d = delegate()) d->stepperDidDecrease(this);
}

// The flag sent to the delegate says whether the value was at the maximum before the press. With a
// maximum of 99 and a step of 5, going from 98 lands on 99 and sends false; the next press sends
// true and then stepperDidReachMax. A wrap sends neither message, and a value above the maximum
// does nothing.
void JQStepper::increaseAmount() {
    if (value_ < maximumValue_) {
        setValue(std::min(value_ + stepValue_, maximumValue_));
        if (auto d = delegate()) d->stepperDidIncrease(this, false);
    } else if (maxToMinWraps_ && floatEqualfirst(value_, maximumValue_)) {
        setValue(minimumValue_);
    } else if (value_ == maximumValue_) {
        if (auto d = delegate()) {
            d->stepperDidIncrease(this, true);
            d->stepperDidReachMax(this, truncated(value_));
        }
    }
}

// ------------------------------------------------------------ value and limits

void JQStepper::setValue(double v) {
    if (std::isnan(v)) return;
    // Must precede the assignment below. With continuous_ off the baseline stays put, so changes
    // add up until endHold reports them.
    if (continuous_) oldValue_ = value_;
    value_ = v;
    auto d = delegate();
    const bool atMax = atLeastMax(v);
    if (atMax) {
        reachedMax_ = true;
        if (d) d->stepperReachMax(this, truncated(maximumValue_));
    } else if (reachedMax_) {
        reachedMax_ = false;
        if (d) d->stepperReturnFromMax(this);
    }
    // The minimum is tested against the capped value, so both ends can be reached at once. With
    // both limits at 5 and v at 9, w is 5 and stepperReachMin is sent too; testing 9 would miss
    // it.
    const double w = atMax ? maximumValue_ : v;
    if (atMostMin(w)) {
        reachedMin_ = true;
        if (d) d->stepperReachMin(this, truncated(minimumValue_));
    } else if (reachedMin_) {
        reachedMin_ = false;
        if (d) d->stepperReturnFromMin(this);
    }
    if (continuous_ && eventBlock_) eventBlock_(truncated(value_ - oldValue_));
}

// Starts afresh from v: unlike setValue it clamps what it stores, levels the baseline and calls
// the block with 0 whatever continuous_ says. With a maximum of 99, passing 150 stores 99. If the
// limits cross, the minimum wins because it is applied second. value() still returns the former
// number while the delegate messages go out.
void JQStepper::resetStepper(double v) {
    if (std::isnan(v)) return;
    auto d = delegate();
    double w = v;
    if (atLeastMax(v)) {
        reachedMax_ = true;
        if (d) d->stepperReachMax(this, truncated(maximumValue_));
        w = maximumValue_;
    } else if (reachedMax_) {
        reachedMax_ = false;
        if (d) d->stepperReturnFromMax(this);
    }
    if (atMostMin(w)) {
        reachedMin_ = true;
        if (d) d->stepperReachMin(this, truncated(minimumValue_));
        w = minimumValue_;
    } else if (reachedMin_) {
        reachedMin_ = false;
        if (d) d->stepperReturnFromMin(this);
    }
    value_ = oldValue_ = w;
    if (eventBlock_) eventBlock_(0);
}

void JQStepper::setMaximumValue(double m) { applyLimit(true, m); }

void JQStepper::setMinimumValue(double m) { applyLimit(false, m); }

// A new limit clamps a value beyond it (or at it) and reports reaching it,
// else a reached flag of that side is cleared; the other limit is not looked
// at. The callback hears the change either way.
void JQStepper::applyLimit(bool maximum, double m) {
    if (std::isnan(m)) return;
    (maximum ? maximumValue_ : minimumValue_) = m;
    // Levelling the baseline first makes the block receive just the clamp's effect: at value 50 a
    // new maximum of 30 reports -20, and one of 80 reports 0.
    oldValue_ = value_;
    auto d = delegate();
    bool& reached = maximum ? reachedMax_ : reachedMin_;
    if ((maximum ? m < value_ : value_ < m) || floatEqualfirst(value_, m)) {
        value_ = m;
        reached = true;
        if (d) maximum ? d->stepperReachMax(this, truncated(m)) : d->stepperReachMin(this, truncated(m));
    } else if (reached) {
        reached = false;
        if (d) maximum ? d->stepperReturnFromMax(this) : d->stepperReturnFromMin(this);
    }
    if (eventBlock_) eventBlock_(truncated(value_ - oldValue_));
}

void JQStepper::setStepValue(double step) {
    // The buttons guard only the end they move towards, so a negative step would let a decrease
    // climb past the maximum.
    if (!std::isfinite(step) || step < 0) return;
    stepValue_ = step;
}

void JQStepper::setDelegate(const std::shared_ptr<JQStepperDelegate>& delegate) {
    if (delegate_.lock() != delegate) delegate_ = delegate;
    // Storing the current value again tells the new delegate at once if it sits at a limit. In
    // continuous mode the block is called as well, with 0.
    setValue(value_);
}

void JQStepper::valueFieldDidEndEditing(const id&) {
    const std::string text = valueLabel_->text();
    char* end = nullptr;
    const double typed = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so "12a" leaves end on the "a" and is
    // refused. It also accepts "inf" and "nan", which the last test rejects.
    if (text.empty() || end == text.c_str() || *end != '\0' || !std::isfinite(typed)) {
        valueLabel_->setText(wholeNumber(value_));  // not a number: the value stays
        return;
    }
    // A typed value stays within the range (the minimum wins when the limits
    // cross).
    setValue(std::max(std::min(typed, maximumValue_), minimumValue_));
    // Shows the value as stored, so typing 250 under a maximum of 99 turns into "99".
    valueLabel_->setText(wholeNumber(value_));
}

// ------------------------------------------------------------ touches

bool JQStepper::pointInside(CGPoint p, UIEvent*) const {
    // Positive insets widen the touch area: with a left inset of 10, x = -5 counts as inside. The
    // comparisons are strict, so with zero insets a point exactly on the edge is outside.
    const UIEdgeInsets i = customTouchInset_;
    return -i.left < p.x && p.x < bounds().size.width + i.right && -i.top < p.y && p.y < bounds().size.height + i.bottom;
}

// Absorbs the drift of repeated fractional steps: ten additions of 0.1 give 0.9999999999999999,
// which must still count as 1. The tolerance is absolute, so for values near a billion, where
// neighbouring doubles lie further apart than 1e-7, it amounts to exact equality.
bool JQStepper::floatEqualfirst(double first, double second) { return std::fabs(first - second) < 1e-7; }
