/*
 * Recognises a press held by the required number of touches, using a delayed block on the main
 * queue. The block begins the gesture only if the state is still possible and generation_ is
 * unchanged; lifting, cancelling and reset raise generation_, so blocks from earlier presses do
 * nothing.
 */
#include "UIKit/UILongPressGestureRecognizer.h"

#include "UIKit/UIKitInternal.h"

OBJC_REGISTER(UILongPressGestureRecognizer);

using State = UIGestureRecognizerState;
using kv::uikit::distanceBetween;

void UILongPressGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    trackTouches(touches);
    // An extra touch fails a press that is still waiting, but leaves one that has begun alone.
    if (numberOfTouches() > touchesRequired_) {
        if (state() == State::Possible) setState(State::Failed);
        return;
    }
    if (numberOfTouches() != touchesRequired_ || state() != State::Possible) return;
    start_ = locationInView(nullptr);
    const uint64_t generation = ++generation_;
    // The weak pointer lets the recogniser go away while the block is queued.
    std::weak_ptr<UILongPressGestureRecognizer> weak =
        std::static_pointer_cast<UILongPressGestureRecognizer>(shared_from_this());
    // The delay is in nanoseconds: 0.5 s becomes 500000000.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(minimumPressDuration_ * NSEC_PER_SEC)),
                   dispatch_get_main_queue(), [weak, generation] {
                       auto self = weak.lock();
                       if (!self || self->generation_ != generation || self->state() != State::Possible) return;
                       if (self->numberOfTouches() < self->touchesRequired_) return;
                       self->setState(State::Began);
                   });
}

void UILongPressGestureRecognizer::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    UIGestureRecognizer::touchesMoved(touches, event);
    if (state() == State::Possible) {
        // Movement is measured from where the press started and limited only while waiting; once
        // begun, moves report Changed at any distance.
        if (distanceBetween(locationInView(nullptr), start_) > allowableMovement_) setState(State::Failed);
    } else if (KVGestureStateIsActive(state())) {
        setState(State::Changed);
    }
}

void UILongPressGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    dropTouches(touches);
    // Lifting one finger of several is enough to end the press or fail it.
    ++generation_;
    if (KVGestureStateIsActive(state())) {
        setState(State::Ended);
    } else if (state() == State::Possible) {
        setState(State::Failed);
    }
}

void UILongPressGestureRecognizer::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    dropTouches(touches);
    ++generation_;
    setState(KVGestureStateIsActive(state()) ? State::Cancelled : State::Failed);
}

void UILongPressGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    ++generation_;
}
