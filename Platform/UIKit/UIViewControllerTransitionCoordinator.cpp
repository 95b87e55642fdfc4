/*
 * Gives the controllers of a running transition a view onto its context and runs the blocks they
 * hang on it. Queries lock the weakly held context on each call and fall back to false or nullptr
 * once it is gone. Completions and interaction observers wait in two separate lists. The
 * transition's owner empties these through kvTransitionEnded and kvInteractionEnded, and the
 * former also closes the coordinator to new blocks.
 */
#include "UIKit/UIViewControllerTransitionCoordinator.h"

#include "UIKit/UIViewController.h"

OBJC_REGISTER(UIViewControllerTransitionCoordinator);

UIViewControllerTransitionCoordinator::UIViewControllerTransitionCoordinator(
    std::weak_ptr<UIViewControllerContextTransitioning> context, double duration)
    : context_(std::move(context)), duration_(duration) {}

bool UIViewControllerTransitionCoordinator::isAnimated() const {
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
    // After the end neither block is run or stored.
    if (ended_) return false;
    if (animation) animation(*this);
    if (completion) completions_.push_back(std::move(completion));
    return true;
}

void UIViewControllerTransitionCoordinator::notifyWhenInteractionChangesUsingBlock(
    UIViewControllerTransitionCoordinatorBlock block) {
    if (block && !ended_) interactionObservers_.push_back(std::move(block));
}

void UIViewControllerTransitionCoordinator::kvInteractionEnded(KVTransitionContextKey) {
    auto keep = shared_from_this();
    // Moving the list out first lets an observer register another block without disturbing this
    // loop; the new one waits for the next call.
    auto observers = std::move(interactionObservers_);
    interactionObservers_.clear();
    for (auto& o : observers) o(*this);
}

void UIViewControllerTransitionCoordinator::kvTransitionEnded() {
    if (ended_) return;
    // Set before the completions run, so one that calls animateAlongsideTransition gets false
    // instead of queueing more work.
    ended_ = true;
    auto keep = shared_from_this();
    auto completions = std::move(completions_);
    completions_.clear();
    for (auto& c : completions) c(*this);
}
