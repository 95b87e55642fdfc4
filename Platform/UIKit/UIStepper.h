// The stepper: a minus and a plus half that lower and raise a value by a
// step between a minimum and a maximum. Touching down on a half steps at
// once; held with autorepeat on, it steps again after kAutorepeatDelay and
// then every kAutorepeatInterval until the finger lifts. A continuous
// stepper sends ValueChanged at each step, another once when the finger
// lifts. At a bound the half towards it is disabled, unless the value wraps
// round to the other bound. Values set by code send nothing.
#pragma once

#include <memory>

#include "UIKit/UIControl.h"

class NSTimer;

class UIStepper : public UIControl {
    OBJC_CLASS(UIStepper, UIControl)
public:
    UIStepper();
    explicit UIStepper(CGRect frame);
    ~UIStepper() override;

    double value() const { return value_; }
    // Clamped to [minimumValue, maximumValue]; NaN is ignored.
    void setValue(double value);
    double minimumValue() const { return minimumValue_; }
    // Ignored unless below the maximum; the value follows into the range.
    void setMinimumValue(double value);
    double maximumValue() const { return maximumValue_; }
    // Ignored unless above the minimum; the value follows into the range.
    void setMaximumValue(double value);
    double stepValue() const { return stepValue_; }
    // Ignored unless greater than 0.
    void setStepValue(double value);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }
    bool autorepeat() const { return autorepeat_; }
    void setAutorepeat(bool autorepeat) { autorepeat_ = autorepeat; }
    bool wraps() const { return wraps_; }
    void setWraps(bool wraps);

    // Whether a touch on the half would step now.
    bool kvCanDecrement() const;
    bool kvCanIncrement() const;

    // 94 x 29, whatever the frame asks.
    CGSize sizeThatFits(CGSize size) const override { return CGSizeMake(94, 29); }
    CGSize intrinsicContentSize() const override { return CGSizeMake(94, 29); }
    void drawRect(CGRect rect) override;
    void tintColorDidChange() override { setNeedsDisplay(); }

    bool beginTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    bool continueTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    void cancelTrackingWithEvent(UIEvent* event) override;

    static constexpr double kAutorepeatDelay = 0.5;
    static constexpr double kAutorepeatInterval = 0.1;
    static constexpr CGFloat kCornerRadius = 4;

protected:
    void kvStateDidChange() override { setNeedsDisplay(); }

private:
    enum class Half { None, Minus, Plus };
    Half halfAt(CGPoint point) const;
    // One step in the held direction; answers whether the value moved.
    bool step(const std::shared_ptr<UIEvent>& event);
    void stopRepeating();
    void finishTracking(const std::shared_ptr<UIEvent>& event);
    double value_ = 0;
    double minimumValue_ = 0;
    double maximumValue_ = 100;
    double stepValue_ = 1;
    double valueAtTouchDown_ = 0;
    bool continuous_ = true;
    bool autorepeat_ = true;
    bool wraps_ = false;
    Half held_ = Half::None;
    std::shared_ptr<NSTimer> repeatTimer_;
};
