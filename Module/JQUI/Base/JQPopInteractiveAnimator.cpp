/*
 * Drives a pop by the progress of a swipe. The start puts the two pages in place, each update
 * turns the progress into transforms and an alpha, and finish or cancel hands a pair of closures
 * to animateRest, which runs the remaining movement and ends the transition. No views are kept
 * between the calls: they are read from the attached context each time, so the context has to be
 * attached before the first update.
 */
#include "JQUI/Base/JQPopInteractiveAnimator.h"

OBJC_REGISTER(JQPopInteractiveAnimator);

void JQPopInteractiveAnimator::startInteractiveTransition(const UIViewControllerContextTransitioningPtr& context) {
    // The views move here, by the finger; the base's own animation of the
    // animator is not started.
    if (transitionContext() != context) kvAttachContext(context);
    if (!context) return;
    const JQTransitionViews views = JQTransitionViewsOf(context);
    // An incomplete transition is left open here; finish or cancel closes it later through
    // animateRest.
    if (!views.complete()) return;
    views.container->addSubview(views.to);
    views.container->addSubview(views.from);
    JQApplyPageShadow(*views.from, views.from->bounds());
}

void JQPopInteractiveAnimator::updateInteractiveTransition(CGFloat p) {
    UIPercentDrivenInteractiveTransition::updateInteractiveTransition(p);
    const JQTransitionViews views = JQTransitionViewsOf(transitionContext());
    if (!views.from || !views.to) return;
    // Progress 0 gives a scale of 0.95, 0.5 gives 0.975 and 1 gives full size. At 0.5 on a screen
    // 390 points wide the leaving page has moved 195 points.
    const CGFloat scale = JQPageBehindScale + (1 - JQPageBehindScale) * p;
    views.to->setTransform(CGAffineTransformMakeScale(scale, scale));
    views.from->setTransform(CGAffineTransformMakeTranslation(JQPageSlideDistance() * p, 0));
    JQSharedTransitionDimmingView()->setAlpha(1 - p);
    // The start does not insert the dimming view, so the first update does; later updates only
    // keep it in the same place.
    JQInsertTransitionDimming(views.to, views.from);
}

void JQPopInteractiveAnimator::animateRest(std::function<void(const JQTransitionViews& views)> animations,
                                           Completion completion) {
    auto context = transitionContext();
    if (!context) return;
    const JQTransitionViews views = JQTransitionViewsOf(context);
    if (!views.from || !views.to) {
        JQCompleteTransition(context);
        return;
    }
    // With a percentComplete of 0.25 the rest takes 0.75 * 0.4 = 0.3 seconds. The closures hold
    // the views and the context by value, which keeps them alive until the completion has run.
    UIView::animateWithDuration(
        (1 - percentComplete()) * animationDuration(), 0, 0, [views, animations] { animations(views); },
        [views, context, completion](bool) { completion(views, context); });
}

void JQPopInteractiveAnimator::finishInteractiveTransition() {
    animateRest(
        [](const JQTransitionViews& views) {
            views.from->setTransform(CGAffineTransformMakeTranslation(JQPageSlideDistance(), 0));
            views.to->setTransform(CGAffineTransformIdentity);
            JQSharedTransitionDimmingView()->setAlpha(0);
        },
        [](const JQTransitionViews& views, const UIViewControllerContextTransitioningPtr& context) {
            JQSharedTransitionDimmingView()->removeFromSuperview();
            if (views.container) {
                // Adding a view that is already in the container brings it to the front, so after
                // these two lines the uncovered page lies above the one that left.
                views.container->addSubview(views.from);
                views.container->addSubview(views.to);
            }
            JQCompleteTransition(context);
        });
    // Called last, so animateRest has already read percentComplete when the base handles the
    // finish.
    UIPercentDrivenInteractiveTransition::finishInteractiveTransition();
}

void JQPopInteractiveAnimator::cancelInteractiveTransition() {
    animateRest(
        [](const JQTransitionViews& views) {
            views.from->setTransform(CGAffineTransformIdentity);
            views.to->setTransform(CGAffineTransformMakeScale(JQPageBehindScale, JQPageBehindScale));
            JQSharedTransitionDimmingView()->setAlpha(1);
        },
        [](const JQTransitionViews& views, const UIViewControllerContextTransitioningPtr& context) {
            // The page below goes back to full size before the transition ends, so that the scale
            // does not outlast it.
            views.to->setTransform(CGAffineTransformIdentity);
            JQCompleteTransition(context);
            JQSharedTransitionDimmingView()->removeFromSuperview();
        });
    UIPercentDrivenInteractiveTransition::cancelInteractiveTransition();
}
