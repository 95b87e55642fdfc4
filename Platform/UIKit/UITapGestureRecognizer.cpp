/*
 * Counts taps from raw touches and moves to Ended once enough taps by the right number of fingers
 * have come, or to Failed on a stray move, a wrong finger count or too long a pause. The counters
 * live across the taps of one multiple tap and are cleared by reset(). Between taps a timer on the
 * main queue is armed, and a generation number tells it whether it still matters.
 */
#include "UIKit/UITapGestureRecognizer.h"

#include <algorithm>

#include "UIKit/UIKitInternal.h"

OBJC_REGISTER(UITapGestureRecognizer, [](objc::Class* cls) {
    cls->addInstanceMethod("initWithTarget:action:",
                           objc::IMP::of<UITapGestureRecognizerInitSig>([](NSObject* self, const id& target, const SEL& action) {
                               static_cast<UIGestureRecognizer*>(dynamic_cast<UITapGestureRecognizer*>(self))
                                   ->addTarget(target, action);
                           }));
});

// Sent while this class's part is being built: isa() already names this
// class, and the entry only adds actions, which need no shared owner yet.
UITapGestureRecognizer::UITapGestureRecognizer(const id& target, const SEL& action) {
    objc::send<UITapGestureRecognizerInitSig>(this, "initWithTarget:action:", target, action);
}

using State = UIGestureRecognizerState;
using kv::uikit::distanceBetween;

void UITapGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    const bool firstOfTap = numberOfTouches() == 0;
    trackTouches(touches);
    if (waiting_) {
        // A new touch ends the pause; the higher generation makes the pending timer return without
        // failing the gesture.
        waiting_ = false;
        ++waitGeneration_;
    }
    const CGPoint here = locationInView(nullptr);
    if (firstOfTap) {
        // Later taps of a multiple tap must land near the first.
        if (tapsSoFar_ > 0 && distanceBetween(here, start_) > 45) return setState(State::Failed);
        start_ = here;
    }
    // Keeps the peak, since fingers may lift one by one: with two required, counts of 2, 1, 0
    // still leave 2 to compare at the end.
    maxTouchesThisTap_ = std::max(maxTouchesThisTap_, numberOfTouches());
    if (numberOfTouches() > touchesRequired_) setState(State::Failed);
}

void UITapGestureRecognizer::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    UIGestureRecognizer::touchesMoved(touches, event);
    if (distanceBetween(locationInView(nullptr), start_) > kAllowableMovement) setState(State::Failed);
}

void UITapGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    dropTouches(touches);
    if (state() != State::Possible) return;
    if (distanceBetween(locationInView(nullptr), start_) > kAllowableMovement) return setState(State::Failed);
    if (numberOfTouches() > 0) return;  // the other fingers are still down
    if (maxTouchesThisTap_ != touchesRequired_) return setState(State::Failed);
    maxTouchesThisTap_ = 0;
    ++tapsSoFar_;
    if (tapsSoFar_ >= tapsRequired_) return setState(State::Ended);
    waiting_ = true;
    const uint64_t generation = ++waitGeneration_;
    // The timer holds a weak pointer so that it does not keep the recogniser alive for 0.35 s.
    std::weak_ptr<UITapGestureRecognizer> weak = std::static_pointer_cast<UITapGestureRecognizer>(shared_from_this());
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(kMaximumTapInterval * NSEC_PER_SEC)),
                   dispatch_get_main_queue(), [weak, generation] {
                       auto self = weak.lock();
                       if (!self || !self->waiting_ || self->waitGeneration_ != generation) return;
                       self->waiting_ = false;
                       self->setState(State::Failed);
                   });
}

void UITapGestureRecognizer::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    dropTouches(touches);
    setState(State::Failed);
}

void UITapGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    tapsSoFar_ = 0;
    maxTouchesThisTap_ = 0;
    waiting_ = false;
    // Raised so that a timer armed before the reset cannot fail the next gesture.
    ++waitGeneration_;
}
