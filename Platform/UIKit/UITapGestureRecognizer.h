// Tap recognisers: single and multiple taps by one or more fingers.
#pragma once

#include "UIKit/UIGestureRecognizer.h"

using UITapGestureRecognizerInitSig = void(const id& target, const SEL& action);

// Recognises after the required number of taps by the required number of
// fingers, each lifted within 10 points of where it went down; taps of a
// multiple tap must follow within 0.35 s of each other.
class UITapGestureRecognizer : public UIGestureRecognizer {
    OBJC_CLASS(UITapGestureRecognizer, UIGestureRecognizer)
public:
    UITapGestureRecognizer() = default;
    // Goes through the method table ("initWithTarget:action:", signature
    // UITapGestureRecognizerInitSig) so that code watching taps can add an
    // action of its own before the caller's; the platform's entry adds the
    // target and action.
    UITapGestureRecognizer(const id& target, const SEL& action);
    size_t numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(size_t n) { tapsRequired_ = n ? n : 1; }
    size_t numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(size_t n) { touchesRequired_ = n ? n : 1; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;
    bool kvIsWaitingForMoreTouches() const override { return waiting_; }
    bool kvIsDiscrete() const override { return true; }

    static constexpr double kMaximumTapInterval = 0.35;
    static constexpr CGFloat kAllowableMovement = 10;

private:
    size_t tapsRequired_ = 1;
    size_t touchesRequired_ = 1;
    size_t tapsSoFar_ = 0;
    size_t maxTouchesThisTap_ = 0;
    bool waiting_ = false;
    uint64_t waitGeneration_ = 0;
    CGPoint start_{};
};
