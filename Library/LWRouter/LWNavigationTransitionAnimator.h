// The pop animation of the back-swipe when not interactive: the page slides
// right with a shadow over the page below, which moves in from -40 points.
#pragma once

#include "UIKit/UIKit.h"

class LWNavigationTransitionAnimator : public NSObject, public UIViewControllerAnimatedTransitioning {
    OBJC_CLASS(LWNavigationTransitionAnimator, NSObject)
public:
    double transitionDuration(const UIViewControllerContextTransitioningPtr&) override { return 0.25; }
    void animateTransition(const UIViewControllerContextTransitioningPtr& context) override;
};
