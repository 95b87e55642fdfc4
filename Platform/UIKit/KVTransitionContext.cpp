/*
 * Serves one container transition: it answers questions about controllers, views and frames from
 * the setup, and passes interactive progress to the coordinator when there is one. Finishing or
 * cancelling an interaction only records the outcome and tells the coordinator. The owner's
 * completion runs from completeTransition, and only the first call there counts.
 */
#include "UIKit/KVTransitionContext.h"

#include <algorithm>

#include "UIKit/UIViewController.h"

KVTransitionContext::KVTransitionContext(Setup setup) : setup_(std::move(setup)) {}

void KVTransitionContext::updateInteractiveTransition(CGFloat percentComplete) {
    percent_ = std::clamp<CGFloat>(percentComplete, 0, 1);
    if (coordinator) coordinator->kvSetPercent(KVTransitionContextKey{}, percent_);
}

void KVTransitionContext::finishInteractiveTransition() {
    cancelled_ = false;
    if (coordinator) coordinator->kvInteractionEnded(KVTransitionContextKey{});
}

void KVTransitionContext::cancelInteractiveTransition() {
    cancelled_ = true;
    if (coordinator) coordinator->kvInteractionEnded(KVTransitionContextKey{});
}

void KVTransitionContext::completeTransition(bool didComplete) {
    if (completed_) return;
    // Set before the callback, so a completeTransition made from inside it returns at once.
    completed_ = true;
    // The completion may drop the owner's last reference; this one keeps the context, and the
    // function being run, alive until it returns.
    auto keep = shared_from_this();
    if (setup_.completion) setup_.completion(didComplete);
}

std::shared_ptr<UIViewController> KVTransitionContext::viewControllerForKey(const std::string& key) const {
    if (key == UITransitionContextFromViewControllerKey) return setup_.from;
    if (key == UITransitionContextToViewControllerKey) return setup_.to;
    return nullptr;
}

std::shared_ptr<UIView> KVTransitionContext::viewForKey(const std::string& key) const {
    if (key == UITransitionContextFromViewKey) return setup_.from ? setup_.from->view() : nullptr;
    if (key == UITransitionContextToViewKey) return setup_.to ? setup_.to->view() : nullptr;
    return nullptr;
}

CGRect KVTransitionContext::initialFrameForViewController(const UIViewController* controller) const {
    // Without the null test, a null argument would match an empty from slot and get its frame.
    if (controller && controller == setup_.from.get()) return setup_.fromInitialFrame;
    if (controller && controller == setup_.to.get()) return setup_.toInitialFrame;
    return CGRectZero;
}

CGRect KVTransitionContext::finalFrameForViewController(const UIViewController* controller) const {
    if (controller && controller == setup_.from.get()) return setup_.fromFinalFrame;
    if (controller && controller == setup_.to.get()) return setup_.toFinalFrame;
    return CGRectZero;
}
