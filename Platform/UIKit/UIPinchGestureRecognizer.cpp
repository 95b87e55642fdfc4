/*
 * Measures a pinch as the ratio between the current and the reference distance of the first two
 * tracked fingers. restart() takes a new reference when a second finger lands or a handler sets
 * the scale, and moves then update scale, velocity and state from it.
 */
#include "UIKit/UIPinchGestureRecognizer.h"

#include <cmath>

OBJC_REGISTER(UIPinchGestureRecognizer);

using State = UIGestureRecognizerState;

CGFloat UIPinchGestureRecognizer::spread() const {
    const UITouchSet& touches = kvTouches();
    if (touches.size() < 2) return 0;
    const CGPoint a = touches[0]->kvWindowLocation(), b = touches[1]->kvWindowLocation();
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The fingers as they are now become the reference the scale is measured from.
void UIPinchGestureRecognizer::restart() {
    startSpread_ = spread();
    baseScale_ = scale_;
}

void UIPinchGestureRecognizer::setScale(CGFloat scale) {
    scale_ = scale;
    lastScale_ = scale;
    restart();
}

void UIPinchGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    const size_t before = numberOfTouches();
    UIGestureRecognizer::touchesBegan(touches, event);
    // Only reaching two fingers takes a new reference; a third one landing leaves it alone.
    if (before < 2 && numberOfTouches() >= 2) {
        restart();
        lastScale_ = scale_;
        lastTime_ = touches.front()->timestamp();
    }
}

void UIPinchGestureRecognizer::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    UIGestureRecognizer::touchesMoved(touches, event);
    // A zero reference, from too few fingers or two at the same point, would divide by zero below.
    if (numberOfTouches() < 2 || startSpread_ <= 0) return;
    const CGFloat now = spread();
    if (state() == State::Possible && std::fabs(now - startSpread_) < kHysteresis) return;
    // From 100 to 150 points with base 1 the scale is 1.5. If the handler then sets 1, the
    // reference becomes 150, and 180 points give 1.2.
    scale_ = baseScale_ * now / startSpread_;
    const double time = touches.front()->timestamp();
    if (time > lastTime_) velocity_ = (scale_ - lastScale_) / (time - lastTime_);
    lastScale_ = scale_;
    lastTime_ = time;
    if (state() == State::Possible) {
        setState(State::Began);
    } else if (KVGestureStateIsActive(state())) {
        setState(State::Changed);
    }
}

void UIPinchGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    UIGestureRecognizer::touchesEnded(touches, event);
    if (KVGestureStateIsActive(state())) {
        if (numberOfTouches() < 2) setState(State::Ended);
    } else if (state() == State::Possible && numberOfTouches() == 0) {
        setState(State::Failed);
    }
}

void UIPinchGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    startSpread_ = 0;
    baseScale_ = 1;
    scale_ = 1;
    lastScale_ = 1;
    velocity_ = 0;
}
