// The push of the app's page transitions: the new page slides in from the
// right, with the page shadow, over the old page, which shrinks to
// JQPageBehindScale under the darkening dimming view.
#pragma once

#include "JQUI/Base/JQPageTransition.h"
#include "UIKit/UIKit.h"

class JQPushAnimator : public NSObject, public UIViewControllerAnimatedTransitioning {
    OBJC_CLASS(JQPushAnimator, NSObject)
public:
    double transitionDuration(const UIViewControllerContextTransitioningPtr&) override { return JQPageTransitionDuration; }
    void animateTransition(const UIViewControllerContextTransitioningPtr& context) override;
};
