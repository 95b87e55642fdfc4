// Pan recognisers: fingers dragged across the view.
#pragma once

#include "UIKit/UIGestureRecognizer.h"

// Begins once the fingers have moved 10 points; reports the translation from
// where they went down and the velocity of the latest movement (points per
// second of KVClock).
class UIPanGestureRecognizer : public UIGestureRecognizer {
    OBJC_CLASS(UIPanGestureRecognizer, UIGestureRecognizer)
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    size_t minimumNumberOfTouches() const { return minTouches_; }
    void setMinimumNumberOfTouches(size_t n) { minTouches_ = n ? n : 1; }
    size_t maximumNumberOfTouches() const { return maxTouches_; }
    void setMaximumNumberOfTouches(size_t n) { maxTouches_ = n; }

    // In the coordinates of `view`'s superview axes (nullptr: the window's).
    CGPoint translationInView(const UIView* view) const;
    void setTranslation(CGPoint translation, const UIView* view);
    CGPoint velocityInView(const UIView* view) const;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

    static constexpr CGFloat kHysteresis = 10;

protected:
    // Whether a movement (window coordinates, from the start) may begin the
    // pan; the screen-edge pan narrows it.
    virtual bool kvMovementMayBegin(CGPoint start, CGPoint delta) const { return true; }
    CGPoint kvStart() const { return start_; }

private:
    void sample(CGPoint location, double time);
    size_t minTouches_ = 1;
    size_t maxTouches_ = static_cast<size_t>(-1);
    CGPoint start_{};        // window coordinates
    CGPoint translationBase_{};
    CGPoint velocity_{};     // window axes
    CGPoint lastSample_{};
    double lastSampleTime_ = 0;
    bool haveSample_ = false;
};
