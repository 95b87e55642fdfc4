// Interaction controllers: what drives a transition by a gesture.
#pragma once

#include "Graphics/CGGeometry.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewControllerContextTransitioning.h"

// Supplies the defaults for a gesture-driven transition: unless overridden, it starts
// interactively and completes at speed 1 with an ease-in-out curve, so an implementer must write
// only startInteractiveTransition.
class UIViewControllerInteractiveTransitioning {
public:
    virtual ~UIViewControllerInteractiveTransitioning() = default;
    virtual void startInteractiveTransition(const UIViewControllerContextTransitioningPtr& context) = 0;
    virtual CGFloat completionSpeed() const { return 1; }
    virtual UIViewAnimationCurve completionCurve() const { return UIViewAnimationCurve::EaseInOut; }
    virtual bool wantsInteractiveStart() const { return true; }
};
