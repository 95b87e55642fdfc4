/*
 * Lets a gesture steer a transition whose animator has already run. Starting saves the views'
 * state and captures the animator's completions; updates only clamp the fraction and pass it to
 * the context. Finishing or cancelling first tells the context, and release() then schedules the
 * captured completions once. The state of one transition lives in Held, which is replaced when
 * another context is attached.
 */
#include "UIKit/UIPercentDrivenInteractiveTransition.h"

#include <algorithm>

#include "UIKit/KVTransitionContext.h"
#include "UIKit/UIKitInternal.h"
#include "UIKit/UIViewController.h"

OBJC_REGISTER(UIPercentDrivenInteractiveTransition);

struct UIPercentDrivenInteractiveTransition::Held {
    // Weak, so this object does not keep the context alive; calls to it are skipped once it has
    // gone.
    std::weak_ptr<UIViewControllerContextTransitioning> context;
    kv::uikit::AnimationCapture capture;
    struct Snapshot {
        std::shared_ptr<UIView> view;
        CGRect frame;
        CGAffineTransform transform;
        CGFloat alpha;
    };
    std::vector<Snapshot> snapshots;
    double duration = 0;
    bool released = false;
};

UIPercentDrivenInteractiveTransition::UIPercentDrivenInteractiveTransition() = default;
UIPercentDrivenInteractiveTransition::~UIPercentDrivenInteractiveTransition() = default;

double UIPercentDrivenInteractiveTransition::duration() const { return held_ ? held_->duration : 0; }

UIViewControllerContextTransitioningPtr UIPercentDrivenInteractiveTransition::transitionContext() const {
    return held_ ? held_->context.lock() : nullptr;
}

void UIPercentDrivenInteractiveTransition::kvAttachContext(const UIViewControllerContextTransitioningPtr& context) {
    held_ = std::make_unique<Held>();
    held_->context = context;
    percent_ = 0;
    auto kvContext = std::dynamic_pointer_cast<KVTransitionContext>(context);
    // Without an animator the duration stays 0.
    if (kvContext && kvContext->animator) held_->duration = kvContext->animator->transitionDuration(context);
}

void UIPercentDrivenInteractiveTransition::startInteractiveTransition(const UIViewControllerContextTransitioningPtr& context) {
    // A context attached beforehand is kept; a different one starts a fresh Held with the fraction
    // back at 0.
    if (!held_ || held_->context.lock() != context) kvAttachContext(context);
    if (!context) return;
    for (const char* key : {UITransitionContextFromViewKey, UITransitionContextToViewKey}) {
        // Saved before the animator runs, because it changes these values at once and cancel needs
        // the old ones.
        if (auto v = context->viewForKey(key)) held_->snapshots.push_back({v, v->frame(), v->transform(), v->alpha()});
    }
    auto kvContext = std::dynamic_pointer_cast<KVTransitionContext>(context);
    auto animator = kvContext ? kvContext->animator : nullptr;
    if (!animator) return;
    kv::uikit::pushAnimationCapture(&held_->capture);
    animator->animateTransition(context);
    kv::uikit::popAnimationCapture();
}

void UIPercentDrivenInteractiveTransition::updateInteractiveTransition(CGFloat percentComplete) {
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
        // The transform goes back first because a view's frame depends on it.
        s.view->setTransform(s.transform);
        s.view->setFrame(s.frame);
        s.view->setAlpha(s.alpha);
    }
    release(true);
}

void UIPercentDrivenInteractiveTransition::release(bool cancelled) {
    if (held_->released) return;
    held_->released = true;
    held_->context.reset();
    // Finishing has the rest of the way to go, cancelling the part already covered. With a
    // duration of 0.4 at 0.25, finish waits 0.3 seconds and cancel 0.1; a completion speed of 2
    // halves both.
    const double fraction = cancelled ? percent_ : 1 - percent_;
    const double remaining = held_->duration * fraction / completionSpeed_;
    auto completions = std::move(held_->capture.completions);
    held_->capture.completions.clear();
    if (completions.empty()) return;  // the transition was started some other way
    kv::uikit::afterAnimation(remaining, [completions = std::move(completions)] {
        // Completions get true after a cancel too; the context carries the outcome. The lambda
        // owns them and does not use this object.
        for (const auto& c : completions) c(true);
    });
}
