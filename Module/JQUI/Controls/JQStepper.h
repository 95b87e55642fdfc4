// A quantity control: a decrease button, a value field and an increase
// button over a double value with minimum, maximum and step, optional
// wrap-around at either end, press-and-hold auto-repeat, a change callback
// (`eventBlock`, given value - old value with the fraction dropped) and a
// weak delegate that hears when a limit is reached or left.
//
// `setValue` stores what it is given (a value beyond a limit is reported
// through the reach messages), but the buttons never step past a limit: a
// decrease from less than one step above the minimum lands on the minimum,
// an increase likewise on the maximum. A value typed into the field (when a
// host lets it be edited) is clamped to the range when editing ends; text
// that is not a number is refused and the field shows the value again. Not a
// number is refused wherever a value, limit or step is given; a step must be
// finite and not negative (a step of 0 makes taps change nothing).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Dispatch/NSTimer.h"
#include "JQUI/Views/JQButton.h"
#include "JQUI/Views/JQTextField.h"
#include "UIKit/UIView.h"

class JQStepper;

// Every message is optional; the defaults do nothing.
class JQStepperDelegate {
public:
    virtual ~JQStepperDelegate() = default;
    virtual void stepperReachMax(JQStepper* stepper, int64_t maxValue) {}
    virtual void stepperReachMin(JQStepper* stepper, int64_t minValue) {}
    virtual void stepperReturnFromMax(JQStepper* stepper) {}
    virtual void stepperReturnFromMin(JQStepper* stepper) {}
    virtual void stepperDidReachMax(JQStepper* stepper, int64_t maxValue) {}
    virtual void stepperDidIncrease(JQStepper* stepper, bool didReachMax) {}
    virtual void stepperDidDecrease(JQStepper* stepper) {}
};

class JQStepper : public UIView {
    OBJC_CLASS(JQStepper, UIView)
public:
    using EventBlock = std::function<void(int64_t change)>;

    // init / initWithFrame: / initWithFrame:eventBlock: (the buttons are
    // wired once the stepper is shared).
    static std::shared_ptr<JQStepper> create(CGRect frame = CGRectZero, EventBlock eventBlock = nullptr);
    // The value as the value label shows it: a whole number.
    static std::string wholeNumber(double v);
    // A stepper of the size with "-" and "+" titles, bordered, auto-repeating.
    static std::shared_ptr<JQStepper> defaultJQStepperWithSize(CGSize size);
    JQStepper(CGRect frame, EventBlock eventBlock);
    ~JQStepper() override;

    double minimumValue() const { return minimumValue_; }
    void setMinimumValue(double value);
    double maximumValue() const { return maximumValue_; }
    void setMaximumValue(double value);
    double value() const { return value_; }
    void setValue(double value);
    void resetStepper(double value);
    double stepValue() const { return stepValue_; }
    void setStepValue(double step);
    bool maxToMinWraps() const { return maxToMinWraps_; }
    void setMaxToMinWraps(bool v) { maxToMinWraps_ = v; }
    bool minToMaxWraps() const { return minToMaxWraps_; }
    void setMinToMaxWraps(bool v) { minToMaxWraps_ = v; }
    bool autoRepeat() const { return autoRepeat_; }
    void setAutoRepeat(bool autoRepeat);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool v) { continuous_ = v; }
    const EventBlock& eventBlock() const { return eventBlock_; }
    void setEventBlock(EventBlock block) { eventBlock_ = std::move(block); }
    double timerInterval() const { return timerInterval_; }
    void setTimerInterval(double v) { timerInterval_ = v; }
    double waitTime() const { return waitTime_; }
    void setWaitTime(double v) { waitTime_ = v; }
    std::shared_ptr<JQStepperDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JQStepperDelegate>& delegate);
    bool reachedMax() const { return reachedMax_; }
    bool reachedMin() const { return reachedMin_; }
    const std::shared_ptr<JQButton>& decreaseButton() const { return decreaseButton_; }
    const std::shared_ptr<JQButton>& increaseButton() const { return increaseButton_; }
    const std::shared_ptr<JQTextField>& valueLabel() const { return valueLabel_; }
    UIEdgeInsets customTouchInset() const { return customTouchInset_; }
    void setCustomTouchInset(UIEdgeInsets insets) { customTouchInset_ = insets; }

    // Button and timer actions.
    void decreaseButtonTouchUpInside(const id& sender);
    void increaseButtonTouchUpInside(const id& sender);
    void decreaseButtonTouchDown(const id& sender);
    void increateButtonTouchDown(const id& sender);
    void endDecreaseTouchDown(const id& sender);
    void endIncreaseTouchDown(const id& sender);
    void decreaseAutoRepeatStart();
    void increaseAutoRepeatStart();
    void decreaseAmount();
    void increaseAmount();
    void invalidateTimers();
    void scheduleButtons();
    // The value field's editing ended: its text becomes the value, clamped.
    void valueFieldDidEndEditing(const id& sender);

    bool pointInside(CGPoint point, UIEvent* event) const override;
    static bool floatEqualfirst(double first, double second);

    bool isAutoRepeatingDecrease() const { return startAutoRepeatDecrease_; }
    bool isAutoRepeatingIncrease() const { return startAutoRepeatIncrease_; }

private:
    void initValues();
    void loadSubViews();
    bool atLeastMax(double v) const { return v > maximumValue_ || floatEqualfirst(v, maximumValue_); }
    bool atMostMin(double v) const { return v < minimumValue_ || floatEqualfirst(v, minimumValue_); }
    void startHold(bool increase);
    void startAutoRepeat(bool increase);
    void endHold(bool increase);
    void applyLimit(bool maximum, double limit);

    double minimumValue_ = 1, maximumValue_ = 99, value_ = 1, stepValue_ = 1;
    bool maxToMinWraps_ = false, minToMaxWraps_ = false, autoRepeat_ = false, continuous_ = false;
    EventBlock eventBlock_;
    double timerInterval_ = 0.1, waitTime_ = 1;
    std::weak_ptr<JQStepperDelegate> delegate_;
    bool reachedMax_ = false, reachedMin_ = false;
    std::shared_ptr<UIButton> backgroundButton_;
    std::shared_ptr<JQButton> decreaseButton_, increaseButton_;
    std::shared_ptr<JQTextField> valueLabel_;
    UIEdgeInsets customTouchInset_ = UIEdgeInsetsZero;
    std::shared_ptr<NSTimer> decreaseTimer_, increaseTimer_, decreaseWaitTimer_, increaseWaitTimer_;
    double oldValue_ = 1;
    bool startAutoRepeatIncrease_ = false, startAutoRepeatDecrease_ = false;
};
