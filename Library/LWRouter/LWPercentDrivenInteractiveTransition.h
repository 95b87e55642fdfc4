// The interactive pop of the back-swipe: moves the two views with
// transforms, 0.25 s for a whole pop.
#pragma once

#include "UIKit/UIKit.h"

class LWPercentDrivenInteractiveTransition : public UIPercentDrivenInteractiveTransition {
    OBJC_CLASS(LWPercentDrivenInteractiveTransition, UIPercentDrivenInteractiveTransition)
public:
    static constexpr double kAnimationDuration = 0.25;
    double animationDuration() const { return kAnimationDuration; }
    void startInteractiveTransition(const UIViewControllerContextTransitioningPtr& context) override;
    void updateInteractiveTransition(CGFloat percentComplete) override;
    void finishInteractiveTransition() override;
    void cancelInteractiveTransition() override;
};
