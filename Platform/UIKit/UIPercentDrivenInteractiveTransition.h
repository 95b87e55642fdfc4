// The percent-driven interactive transition.
#pragma once

#include <memory>

#include "Runtime/Runtime.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewControllerInteractiveTransitioning.h"

// Drives a transition's animator by a fraction: start runs the animator with
// its animations held (their values are set; their completions wait), update
// records the fraction, finish lets the held completions run after the rest
// of the duration, cancel puts the views' frames, transforms and alpha back
// and then runs them with the context marked cancelled.
//
// The container hands the transition its context before starting it, so a
// subclass that starts the transition its own way and forwards update,
// finish and cancel here still reports them to the context.
class UIPercentDrivenInteractiveTransition : public NSObject, public UIViewControllerInteractiveTransitioning {
    OBJC_CLASS(UIPercentDrivenInteractiveTransition, NSObject)
public:
    UIPercentDrivenInteractiveTransition();
    ~UIPercentDrivenInteractiveTransition() override;

    double duration() const;
    CGFloat percentComplete() const { return percent_; }
    CGFloat completionSpeed() const override { return completionSpeed_; }
    void setCompletionSpeed(CGFloat speed) { completionSpeed_ = speed > 0 ? speed : 1; }
    UIViewAnimationCurve completionCurve() const override { return completionCurve_; }
    void setCompletionCurve(UIViewAnimationCurve curve) { completionCurve_ = curve; }

    void startInteractiveTransition(const UIViewControllerContextTransitioningPtr& context) override;
    virtual void updateInteractiveTransition(CGFloat percentComplete);
    virtual void cancelInteractiveTransition();
    virtual void finishInteractiveTransition();
    virtual void pauseInteractiveTransition() {}

    // Called by the container with the context, before startInteractiveTransition.
    void kvAttachContext(const UIViewControllerContextTransitioningPtr& context);

    // The context of the transition under way: attached by the container (or
    // by a subclass's start), dropped once it is finished or cancelled.
    UIViewControllerContextTransitioningPtr transitionContext() const;

private:
    struct Held;
    std::unique_ptr<Held> held_;
    CGFloat percent_ = 0;
    CGFloat completionSpeed_ = 1;
    UIViewAnimationCurve completionCurve_ = UIViewAnimationCurve::EaseInOut;
    void release(bool cancelled);
};
