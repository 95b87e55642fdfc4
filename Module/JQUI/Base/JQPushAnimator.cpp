/*
 * Animates a push. The old page, the dimming view and the new page are stacked in that order, the
 * new page starts one screen width to the right, and the completion removes the dimming view and
 * restores the old page before it ends the transition.
 */
#include "JQUI/Base/JQPushAnimator.h"

OBJC_REGISTER(JQPushAnimator);

void JQPushAnimator::animateTransition(const UIViewControllerContextTransitioningPtr& context) {
    const auto views = JQTransitionViewsOrComplete(context);
    if (!views) return;
    const auto& [container, from, to] = *views;
    container->addSubview(from);
    container->addSubview(to);
    // The path is measured on the old page, although the new page carries the shadow.
    JQApplyPageShadow(*to, from->bounds());
    to->setTransform(CGAffineTransformMakeTranslation(JQPageSlideDistance(), 0));
    from->setTransform(CGAffineTransformMakeScale(1, 1));
    auto dim = JQSharedTransitionDimmingView();
    dim->setAlpha(0);
    JQInsertTransitionDimming(from, to);
    UIView::animateWithDuration(
        transitionDuration(context), 0, 0,
        [dim, from = from, to = to] {
            dim->setAlpha(1);
            to->setTransform(CGAffineTransformIdentity);
            from->setTransform(CGAffineTransformMakeScale(JQPageBehindScale, JQPageBehindScale));
        },
        [dim, from = from, context](bool) {
            dim->removeFromSuperview();
            // The old page is covered by now, so its scale can be undone unseen; otherwise it
            // would outlast the transition.
            from->setTransform(CGAffineTransformIdentity);
            JQCompleteTransition(context);
        });
}
