/*
 * Carries a controller transition from its start to its completion, including one whose progress
 * follows a gesture. The percent-driven object attaches to a context, snapshots both views, and
 * runs the animator under a capture that holds back its completions. Progress then flows from that
 * object to the context and on to the coordinator. Finishing or cancelling informs the context
 * first and then releases the captured completions after the time that remains. The context and
 * the coordinator each guard their end with a flag, so a second call does nothing.
 */
#include "UIKit/UIViewControllerTransitioning.h"

#include <algorithm>

#include "UIKit/UIKitInternal.h"
#include "UIKit/UIViewController.h"

OBJC_REGISTER(UIPercentDrivenInteractiveTransition);
OBJC_REGISTER(UIViewControllerTransitionCoordinator);

// ================================================================== context

KVTransitionContext::KVTransitionContext(Setup setup) : setup_(std::move(setup)) {}

void KVTransitionContext::updateInteractiveTransition(CGFloat percentComplete) {
    // Out-of-range progress is pinned, so 1.3 is stored and passed on as 1.
    percent_ = std::clamp<CGFloat>(percentComplete, 0, 1);
    if (coordinator) coordinator->kvSetPercent(percent_);
}

void KVTransitionContext::finishInteractiveTransition() {
    cancelled_ = false;
    if (coordinator) coordinator->kvInteractionEnded();
}

void KVTransitionContext::cancelInteractiveTransition() {
    // Set before the observers run, so they can already tell a cancel from a finish.
    cancelled_ = true;
    if (coordinator) coordinator->kvInteractionEnded();
}

void KVTransitionContext::completeTransition(bool didComplete) {
    // Animators may report the end more than once; only the first report reaches the completion,
    // and its didComplete value wins.
    if (completed_) return;
    completed_ = true;
    // The completion may drop the last outside reference to this context, so it holds itself until
    // the call returns.
    auto keep = shared_from_this();
    if (setup_.completion) setup_.completion(didComplete);
}

std::shared_ptr<UIViewController> KVTransitionContext::viewControllerForKey(const std::string& key) const {
    if (key == UITransitionContextFromViewControllerKey) return setup_.from;
    if (key == UITransitionContextToViewControllerKey) return setup_.to;
    return nullptr;
}

std::shared_ptr<UIView> KVTransitionContext::viewForKey(const std::string& key) const {
    // Goes through view() on the controller, so a missing controller gives nullptr; an unknown key
    // also ends in nullptr below.
    if (key == UITransitionContextFromViewKey) return setup_.from ? setup_.from->view() : nullptr;
    if (key == UITransitionContextToViewKey) return setup_.to ? setup_.to->view() : nullptr;
    return nullptr;
}

CGRect KVTransitionContext::initialFrameForViewController(const UIViewController* controller) const {
    // The null test matters: without it a null controller would match an absent from or to
    // controller and get its frame instead of CGRectZero.
    if (controller && controller == setup_.from.get()) return setup_.fromInitialFrame;
    if (controller && controller == setup_.to.get()) return setup_.toInitialFrame;
    return CGRectZero;
}

CGRect KVTransitionContext::finalFrameForViewController(const UIViewController* controller) const {
    if (controller && controller == setup_.from.get()) return setup_.fromFinalFrame;
    if (controller && controller == setup_.to.get()) return setup_.toFinalFrame;
    return CGRectZero;
}

// ================================================================== coordinator

UIViewControllerTransitionCoordinator::UIViewControllerTransitionCoordinator(
    std::weak_ptr<UIViewControllerContextTransitioning> context, double duration)
    : context_(std::move(context)), duration_(duration) {}

bool UIViewControllerTransitionCoordinator::isAnimated() const {
    // The context is locked afresh per query, so the coordinator never extends its life.
    auto c = context_.lock();
    return c && c->isAnimated();
}

bool UIViewControllerTransitionCoordinator::isInteractive() const {
    auto c = context_.lock();
    return c && c->isInteractive();
}

bool UIViewControllerTransitionCoordinator::isCancelled() const {
    auto c = context_.lock();
    return c && c->transitionWasCancelled();
}

std::shared_ptr<UIViewController> UIViewControllerTransitionCoordinator::viewControllerForKey(const std::string& key) const {
    auto c = context_.lock();
    return c ? c->viewControllerForKey(key) : nullptr;
}

std::shared_ptr<UIView> UIViewControllerTransitionCoordinator::viewForKey(const std::string& key) const {
    auto c = context_.lock();
    return c ? c->viewForKey(key) : nullptr;
}

std::shared_ptr<UIView> UIViewControllerTransitionCoordinator::containerView() const {
    auto c = context_.lock();
    return c ? c->containerView() : nullptr;
}

bool UIViewControllerTransitionCoordinator::animateAlongsideTransition(
    const UIViewControllerTransitionCoordinatorBlock& animation, UIViewControllerTransitionCoordinatorBlock completion) {
    if (ended_) return false;
    // Runs before the completion is stored and before this call returns, so the animation block
    // must not expect to be deferred.
    if (animation) animation(*this);
    if (completion) completions_.push_back(std::move(completion));
    return true;
}

void UIViewControllerTransitionCoordinator::notifyWhenInteractionChangesUsingBlock(
    UIViewControllerTransitionCoordinatorBlock block) {
    if (block && !ended_) interactionObservers_.push_back(std::move(block));
}

void UIViewControllerTransitionCoordinator::kvInteractionEnded() {
    auto keep = shared_from_this();
    // The blocks are taken out before any is called, so each registration fires once and the
    // vector being walked cannot change underneath.
    auto observers = std::move(interactionObservers_);
    interactionObservers_.clear();
    for (auto& o : observers) o(*this);
}

void UIViewControllerTransitionCoordinator::kvTransitionEnded() {
    if (ended_) return;
    ended_ = true;
    // A completion may release the coordinator's last owner while the loop still passes *this to
    // the others.
    auto keep = shared_from_this();
    auto completions = std::move(completions_);
    completions_.clear();
    for (auto& c : completions) c(*this);
}

// ================================================================== percent-driven transition

struct UIPercentDrivenInteractiveTransition::Held {
    // Weak, so a pending gesture does not keep a transition's context alive.
    std::weak_ptr<UIViewControllerContextTransitioning> context;
    kv::uikit::AnimationCapture capture;
    struct Snapshot {
        std::shared_ptr<UIView> view;
        CGRect frame;
        CGAffineTransform transform;
        CGFloat alpha;
    };
    // The state of the from and to views before the animator touched them, put back on cancel.
    std::vector<Snapshot> snapshots;
    double duration = 0;
    bool released = false;
};

UIPercentDrivenInteractiveTransition::UIPercentDrivenInteractiveTransition() = default;
// Defined here because destroying held_ needs the complete Held type.
UIPercentDrivenInteractiveTransition::~UIPercentDrivenInteractiveTransition() = default;

double UIPercentDrivenInteractiveTransition::duration() const { return held_ ? held_->duration : 0; }

UIViewControllerContextTransitioningPtr UIPercentDrivenInteractiveTransition::transitionContext() const {
    return held_ ? held_->context.lock() : nullptr;
}

// Starts from a fresh Held, dropping snapshots and captured completions of an earlier transition.
// The duration comes from the animator and stays 0 when the context is of another kind or has
// none.
void UIPercentDrivenInteractiveTransition::kvAttachContext(const UIViewControllerContextTransitioningPtr& context) {
    held_ = std::make_unique<Held>();
    held_->context = context;
    percent_ = 0;
    auto kvContext = std::dynamic_pointer_cast<KVTransitionContext>(context);
    if (kvContext && kvContext->animator) held_->duration = kvContext->animator->transitionDuration(context);
}

void UIPercentDrivenInteractiveTransition::startInteractiveTransition(const UIViewControllerContextTransitioningPtr& context) {
    // Attaches only if the owner has not already done so for this context, so a duration already
    // read is kept.
    if (!held_ || held_->context.lock() != context) kvAttachContext(context);
    if (!context) return;
    for (const char* key : {UITransitionContextFromViewKey, UITransitionContextToViewKey}) {
        // Must come before animateTransition, which sets the views to their final values.
        if (auto v = context->viewForKey(key)) held_->snapshots.push_back({v, v->frame(), v->transform(), v->alpha()});
    }
    auto kvContext = std::dynamic_pointer_cast<KVTransitionContext>(context);
    auto animator = kvContext ? kvContext->animator : nullptr;
    if (!animator) return;
    // The capture is passed by address, so held_ must not be replaced until the matching pop.
    kv::uikit::pushAnimationCapture(&held_->capture);
    animator->animateTransition(context);
    kv::uikit::popAnimationCapture();
}

void UIPercentDrivenInteractiveTransition::updateInteractiveTransition(CGFloat percentComplete) {
    // Recorded even when nothing is attached; release later uses it to work out the remaining
    // time.
    percent_ = std::clamp<CGFloat>(percentComplete, 0, 1);
    if (!held_) return;
    if (auto c = held_->context.lock()) c->updateInteractiveTransition(percent_);
}

void UIPercentDrivenInteractiveTransition::finishInteractiveTransition() {
    if (!held_) return;
    if (auto c = held_->context.lock()) c->finishInteractiveTransition();
    release(false);
}

void UIPercentDrivenInteractiveTransition::cancelInteractiveTransition() {
    if (!held_) return;
    if (auto c = held_->context.lock()) c->cancelInteractiveTransition();
    for (const auto& s : held_->snapshots) {
        // In UIKit a frame depends on the view's transform, so the transform goes back first and
        // the frame is then set under the one it was read with.
        s.view->setTransform(s.transform);
        s.view->setFrame(s.frame);
        s.view->setAlpha(s.alpha);
    }
    release(true);
}

// Schedules the captured completions once per attached context. Finishing has the rest of the way
// to go, cancelling has the covered part to undo: with duration 0.4, percent 0.25 and speed 1, a
// finish waits 0.4 * 0.75 = 0.3 and a cancel 0.4 * 0.25 = 0.1.
void UIPercentDrivenInteractiveTransition::release(bool cancelled) {
    if (held_->released) return;
    held_->released = true;
    // From here transitionContext() gives nullptr and later updates no longer reach the context.
    held_->context.reset();
    const double fraction = cancelled ? percent_ : 1 - percent_;
    const double remaining = held_->duration * fraction / completionSpeed_;
    auto completions = std::move(held_->capture.completions);
    held_->capture.completions.clear();
    if (completions.empty()) return;  // the transition was started some other way
    kv::uikit::afterAnimation(remaining, [completions = std::move(completions)] {
        // The flag is true after a cancel as well; the cancellation itself was reported to the
        // context before release.
        for (const auto& c : completions) c(true);
    });
}
