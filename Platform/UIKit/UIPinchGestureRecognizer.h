// Pinch recognisers: two fingers moving apart or together.
#pragma once

#include "UIKit/UIGestureRecognizer.h"

// Begins once the distance between the first two fingers has changed by
// kHysteresis points; reports the scale (the distance now over the distance
// when the second finger went down, times the scale set last) and its
// velocity (scale per second of KVClock). Lifting a finger while it runs
// ends it.
class UIPinchGestureRecognizer : public UIGestureRecognizer {
    OBJC_CLASS(UIPinchGestureRecognizer, UIGestureRecognizer)
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    CGFloat scale() const { return scale_; }
    // Later movement scales from this value (a handler that applies the
    // scale step by step sets it back to 1).
    void setScale(CGFloat scale);
    CGFloat velocity() const { return velocity_; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

    static constexpr CGFloat kHysteresis = 8;

private:
    CGFloat spread() const;
    void restart();
    CGFloat startSpread_ = 0;  // 0: fewer than two fingers yet
    CGFloat baseScale_ = 1;
    CGFloat scale_ = 1;
    CGFloat velocity_ = 0;
    CGFloat lastScale_ = 1;
    double lastTime_ = 0;
};
