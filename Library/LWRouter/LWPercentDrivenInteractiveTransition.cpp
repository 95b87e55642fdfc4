/*
 * Moves the two pages of a pop with the finger. Starting stacks the views, each update places them
 * by transform, and finishing or cancelling animates the rest of the way and completes the
 * transition. The steps share the context attached at the start; without one, the later steps only
 * call the base class.
 */
#include "LWRouter/LWPercentDrivenInteractiveTransition.h"

#include "LWRouter/LWNavigationPageSlide.h"

OBJC_REGISTER(LWPercentDrivenInteractiveTransition);

void LWPercentDrivenInteractiveTransition::startInteractiveTransition(const UIViewControllerContextTransitioningPtr& context) {
    // The update, finish and cancel steps find their views through transitionContext(), so the
    // context has to be attached before they run.
    if (transitionContext() != context) kvAttachContext(context);
    if (!context) return;
    auto container = context->containerView();
    auto from = context->viewForKey(UITransitionContextFromViewKey);
    auto to = context->viewForKey(UITransitionContextToViewKey);
    if (container && to) container->addSubview(to);
    // Added second so that the leaving page lies above the one it uncovers.
    if (container && from) container->addSubview(from);
    LWNavigationApplyPageShadow(from);
}

// Both positions follow from p alone. On a screen 400 wide, p = 0.25 puts the leaving page at 100
// and the page below at 0.75 * -40 = -30.
void LWPercentDrivenInteractiveTransition::updateInteractiveTransition(CGFloat p) {
    UIPercentDrivenInteractiveTransition::updateInteractiveTransition(p);
    auto context = transitionContext();
    if (!context) return;
    if (auto to = context->viewForKey(UITransitionContextToViewKey))
        to->setTransform(CGAffineTransformMakeTranslation((1 - p) * LWNavigationParallaxOffset, 0));
    if (auto from = context->viewForKey(UITransitionContextFromViewKey))
        from->setTransform(CGAffineTransformMakeTranslation(LWNavigationSlideWidth() * p, 0));
}

void LWPercentDrivenInteractiveTransition::finishInteractiveTransition() {
    auto context = transitionContext();
    if (context) {
        auto container = context->containerView();
        auto from = context->viewForKey(UITransitionContextFromViewKey);
        auto to = context->viewForKey(UITransitionContextToViewKey);
        const CGFloat width = LWNavigationSlideWidth();
        // Only the remaining share of the time is used: at 60 percent, 0.4 * 0.25 gives 0.1 s.
        UIView::animateWithDuration(
            (1 - percentComplete()) * animationDuration(), 0, 0,
            [&] {
                if (from) from->setTransform(CGAffineTransformMakeTranslation(width, 0));
                if (to) to->setTransform(CGAffineTransformIdentity);
            },
            [context, container, from, to](bool) {
                if (from) from->setTransform(CGAffineTransformIdentity);
                // The leaving view is back at its origin now, so the arriving view is added after
                // it to end up on top.
                if (container && from) container->addSubview(from);
                if (container && to) container->addSubview(to);
                context->completeTransition(!context->transitionWasCancelled());
            });
    }
    UIPercentDrivenInteractiveTransition::finishInteractiveTransition();
}

void LWPercentDrivenInteractiveTransition::cancelInteractiveTransition() {
    auto context = transitionContext();
    if (context) {
        auto from = context->viewForKey(UITransitionContextFromViewKey);
        auto to = context->viewForKey(UITransitionContextToViewKey);
        UIView::animateWithDuration(
            (1 - percentComplete()) * animationDuration(), 0, 0,
            [&] {
                if (from) from->setTransform(CGAffineTransformIdentity);
                // The same place the page below has at p = 0, so the cancelled swipe ends where it
                // began.
                if (to) to->setTransform(CGAffineTransformMakeTranslation(LWNavigationParallaxOffset, 0));
            },
            [context, to](bool) {
                // This page stays in the stack, so it must not keep the parallax offset for its
                // next appearance.
                if (to) to->setTransform(CGAffineTransformIdentity);
                context->completeTransition(!context->transitionWasCancelled());
            });
    }
    // The base call marks the context as cancelled, which the completion block then passes on as
    // completeTransition(false).
    UIPercentDrivenInteractiveTransition::cancelInteractiveTransition();
}
