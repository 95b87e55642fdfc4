// The pop of the app's page transitions when the back button is hit: the
// page slides out to the right, with the page shadow, uncovering the page
// below as it grows back from JQPageBehindScale and the dimming view fades.
#pragma once

#include "JQUI/Base/JQPageTransition.h"
#include "UIKit/UIKit.h"

class JQPopHitAnimator : public NSObject, public UIViewControllerAnimatedTransitioning {
    OBJC_CLASS(JQPopHitAnimator, NSObject)
public:
    double transitionDuration(const UIViewControllerContextTransitioningPtr&) override { return JQPageTransitionDuration; }
    void animateTransition(const UIViewControllerContextTransitioningPtr& context) override;
};
