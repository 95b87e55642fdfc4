// Animators of controller transitions.
#pragma once

#include "UIKit/UIViewControllerContextTransitioning.h"

class UIViewControllerAnimatedTransitioning {
public:
    virtual ~UIViewControllerAnimatedTransitioning() = default;
    virtual double transitionDuration(const UIViewControllerContextTransitioningPtr& context) = 0;
    // Puts the to view into the container and animates; calls the context's
    // completeTransition when done.
    virtual void animateTransition(const UIViewControllerContextTransitioningPtr& context) = 0;
    virtual void animationEnded(bool transitionCompleted) {}
};
