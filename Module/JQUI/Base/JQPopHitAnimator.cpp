/*
 * Animates a pop that no finger drives. It sets both pages and the dimming view to their starting
 * state, animates them to the end state, and cleans up in the completion before the context is
 * told.
 */
#include "JQUI/Base/JQPopHitAnimator.h"

OBJC_REGISTER(JQPopHitAnimator);

void JQPopHitAnimator::animateTransition(const UIViewControllerContextTransitioningPtr& context) {
    const auto views = JQTransitionViewsOrComplete(context);
    if (!views) return;
    const auto& [container, from, to] = *views;
    container->addSubview(to);
    // Added last, so the leaving page lies on top of the page it uncovers.
    container->addSubview(from);
    JQApplyPageShadow(*from, from->bounds());
    from->setTransform(CGAffineTransformIdentity);
    to->setTransform(CGAffineTransformMakeScale(JQPageBehindScale, JQPageBehindScale));
    auto dim = JQSharedTransitionDimmingView();
    dim->setAlpha(1);
    // Works only after the pages are in the container, since the dimming view goes into the
    // superview of the page below.
    JQInsertTransitionDimming(to, from);
    UIView::animateWithDuration(
        transitionDuration(context), 0, 0,
        [dim, from = from, to = to] {
            dim->setAlpha(0);
            from->setTransform(CGAffineTransformMakeTranslation(JQPageSlideDistance(), 0));
            to->setTransform(CGAffineTransformMakeScale(1, 1));
        },
        [dim, to = to, context](bool) {
            // The view is shared by the transitions, so it must not stay behind in this container.
            dim->removeFromSuperview();
            to->setTransform(CGAffineTransformIdentity);
            JQCompleteTransition(context);
        });
}
