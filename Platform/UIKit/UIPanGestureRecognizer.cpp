/*
 * Turns tracked touches into a pan with translation and velocity. The first finger down fixes the
 * start point, and later moves feed sample() and carry the state from Possible to Began and then
 * Changed. Locations, start and velocity are kept in window axes and converted to a view's axes
 * only when a caller asks.
 */
#include "UIKit/UIPanGestureRecognizer.h"

#include <cmath>

#include "UIKit/UIWindow.h"

OBJC_REGISTER(UIPanGestureRecognizer);

using State = UIGestureRecognizerState;

namespace {
// A vector of window axes in a view's axes.
CGPoint vectorInView(const UIGestureRecognizer& r, CGPoint vector, const UIView* view) {
    if (!view) return vector;
    auto v = r.view();
    auto window = v ? v->window() : nullptr;
    // Converting the zero point as well and subtracting it cancels the view's origin, leaving just
    // the direction and length. For an unrotated view at (100, 50), (10, 0) becomes (-90, -50)
    // minus (-100, -50), again (10, 0).
    const CGPoint a = view->convertPointFromView(CGPointZero, window.get());
    const CGPoint b = view->convertPointFromView(vector, window.get());
    return CGPointMake(b.x - a.x, b.y - a.y);
}
}  // namespace

void UIPanGestureRecognizer::sample(CGPoint location, double time) {
    // Only a strictly later sample updates the velocity, so dt is never zero.
    if (haveSample_ && time > lastSampleTime_) {
        const double dt = time - lastSampleTime_;
        velocity_ = CGPointMake((location.x - lastSample_.x) / dt, (location.y - lastSample_.y) / dt);
    }
    if (!haveSample_ || time > lastSampleTime_ || location != lastSample_) {
        lastSample_ = location;
        lastSampleTime_ = time;
        haveSample_ = true;
    }
}

CGPoint UIPanGestureRecognizer::translationInView(const UIView* view) const {
    const CGPoint here = locationInView(nullptr);
    const CGPoint raw = vectorInView(*this, CGPointMake(here.x - start_.x, here.y - start_.y), view);
    return CGPointMake(raw.x + translationBase_.x, raw.y + translationBase_.y);
}

void UIPanGestureRecognizer::setTranslation(CGPoint translation, const UIView* view) {
    const CGPoint here = locationInView(nullptr);
    const CGPoint raw = vectorInView(*this, CGPointMake(here.x - start_.x, here.y - start_.y), view);
    // Stores the difference so that translationInView returns the given value now. With 30 points
    // of raw movement, setting 0 stores -30, and at 42 raw points the translation reads 12.
    translationBase_ = CGPointMake(translation.x - raw.x, translation.y - raw.y);
}

CGPoint UIPanGestureRecognizer::velocityInView(const UIView* view) const { return vectorInView(*this, velocity_, view); }

void UIPanGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    const bool first = numberOfTouches() == 0;
    trackTouches(touches);
    if (first) {
        start_ = locationInView(nullptr);
        translationBase_ = CGPointZero;
        velocity_ = CGPointZero;
        haveSample_ = false;
        sample(start_, touches.front()->timestamp());
    }
}

void UIPanGestureRecognizer::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    UIGestureRecognizer::touchesMoved(touches, event);
    const CGPoint here = locationInView(nullptr);
    sample(here, touches.front()->timestamp());
    if (state() == State::Possible) {
        const CGPoint delta = CGPointMake(here.x - start_.x, here.y - start_.y);
        if (std::hypot(delta.x, delta.y) < kHysteresis) return;
        // The state stays Possible here, so a later move can still begin the pan once the finger
        // count fits.
        if (numberOfTouches() < minTouches_ || numberOfTouches() > maxTouches_) return;
        if (!kvMovementMayBegin(start_, delta)) return setState(State::Failed);
        setState(State::Began);
    } else if (KVGestureStateIsActive(state())) {
        setState(State::Changed);
    }
}

void UIPanGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    // Sampled before dropTouches, while the lifting fingers still count towards the location.
    sample(locationInView(nullptr), touches.front()->timestamp());
    dropTouches(touches);
    // The pan goes on while other fingers stay down.
    if (numberOfTouches() > 0) return;
    if (KVGestureStateIsActive(state())) {
        setState(State::Ended);
    } else if (state() == State::Possible) {
        setState(State::Failed);
    }
}

void UIPanGestureRecognizer::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    dropTouches(touches);
    setState(KVGestureStateIsActive(state()) ? State::Cancelled : State::Failed);
}

void UIPanGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    haveSample_ = false;
    velocity_ = CGPointZero;
    translationBase_ = CGPointZero;
}
