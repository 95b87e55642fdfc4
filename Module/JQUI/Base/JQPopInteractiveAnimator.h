// The pop of the app's page transitions by a swipe from the left edge: the
// pages follow the finger (the page slides right, the page below grows back
// from JQPageBehindScale, the dimming view fades), then finish or go back
// in what is left of the duration.
#pragma once

#include <functional>

#include "JQUI/Base/JQPageTransition.h"
#include "UIKit/UIKit.h"

class JQPopInteractiveAnimator : public UIPercentDrivenInteractiveTransition {
    OBJC_CLASS(JQPopInteractiveAnimator, UIPercentDrivenInteractiveTransition)
public:
    double animationDuration() const { return JQPageTransitionDuration; }
    void startInteractiveTransition(const UIViewControllerContextTransitioningPtr& context) override;
    void updateInteractiveTransition(CGFloat percentComplete) override;
    void finishInteractiveTransition() override;
    void cancelInteractiveTransition() override;

private:
    using Completion = std::function<void(const JQTransitionViews& views,
                                          const UIViewControllerContextTransitioningPtr& context)>;
    // Animates the two pages over what is left of the duration, then runs
    // the completion, which ends the transition. Without both pages the
    // transition ends at once; without a context nothing happens.
    void animateRest(std::function<void(const JQTransitionViews& views)> animations, Completion completion);
};
