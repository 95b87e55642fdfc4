/*
 * Plays a timed pop: it stacks the two views, sets their starting transforms, animates both to
 * their end positions and then reports to the context. Both paths through the code call
 * completeTransition, because UIKit treats the transition as running until that call arrives.
 */
#include "LWRouter/LWNavigationTransitionAnimator.h"

#include "LWRouter/LWNavigationPageSlide.h"
#include "LWUI/Log/LWUIAdditionalLogger.h"

#define LWTRANSITION_LOG(level, ...)                                                                             \
    LWUIAdditionalLogger::logWithLevel(level, "LWControllerRouter/Controller/LWNavigationTransitionAnimator", __LINE__, \
                                       "LWUI", __VA_ARGS__)

OBJC_REGISTER(LWNavigationTransitionAnimator);

void LWNavigationTransitionAnimator::animateTransition(const UIViewControllerContextTransitioningPtr& context) {
    auto container = context->containerView();
    auto from = context->viewForKey(UITransitionContextFromViewKey);
    auto to = context->viewForKey(UITransitionContextToViewKey);
    if (!container || !from || !to) {
        context->completeTransition(!context->transitionWasCancelled());
        return;
    }
    // The order matters: the view added last lies on top, so the leaving page covers the one
    // below.
    container->addSubview(to);
    container->addSubview(from);
    LWNavigationApplyPageShadow(from);
    from->setTransform(CGAffineTransformIdentity);
    to->setTransform(CGAffineTransformMakeTranslation(LWNavigationParallaxOffset, 0));
    LWTRANSITION_LOG(2, "animateTransition start");
    const CGFloat width = LWNavigationSlideWidth();
    // The animation block runs before this call returns, so it may capture locals by reference.
    // The completion block runs later and needs its own copies to keep the context and views
    // alive.
    UIView::animateWithDuration(
        transitionDuration(context), 0, 0,
        [&] {
            from->setTransform(CGAffineTransformMakeTranslation(width, 0));
            to->setTransform(CGAffineTransformIdentity);
        },
        [context, from, to](bool finished) {
            LWTRANSITION_LOG(2, "animateTransition complete :%d", finished ? 1 : 0);
            // Repeated here so the view ends unmoved even if the animation was cut short.
            to->setTransform(CGAffineTransformIdentity);
            // The popped page's view may be reused (a cancelled pop): leave it unmoved.
            from->setTransform(CGAffineTransformIdentity);
            context->completeTransition(!context->transitionWasCancelled());
        });
}
