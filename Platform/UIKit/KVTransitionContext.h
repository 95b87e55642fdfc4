// The transition context of the platform's own containers.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Runtime/Runtime.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewControllerAnimatedTransitioning.h"
#include "UIKit/UIViewControllerContextTransitioning.h"
#include "UIKit/UIViewControllerTransitionCoordinator.h"

class UIViewController;

// The context the platform's containers make for their transitions.
class KVTransitionContext : public NSObject, public UIViewControllerContextTransitioning {
    OBJC_CLASS(KVTransitionContext, NSObject)
public:
    // Everything the owner decides up front. Either controller may be null: the lookups by key
    // then give null for it, and a null completion is skipped.
    struct Setup {
        std::shared_ptr<UIView> container;
        std::shared_ptr<UIViewController> from;
        std::shared_ptr<UIViewController> to;
        CGRect fromInitialFrame{};
        CGRect fromFinalFrame{};
        CGRect toInitialFrame{};
        CGRect toFinalFrame{};
        bool animated = false;
        bool interactive = false;
        UIModalPresentationStyle style = UIModalPresentationStyle::FullScreen;
        // The owner's end of the transition (true: completed).
        std::function<void(bool)> completion;
    };
    explicit KVTransitionContext(Setup setup);

    std::shared_ptr<UIView> containerView() const override { return setup_.container; }
    bool isAnimated() const override { return setup_.animated; }
    bool isInteractive() const override { return setup_.interactive; }
    bool transitionWasCancelled() const override { return cancelled_; }
    UIModalPresentationStyle presentationStyle() const override { return setup_.style; }
    void updateInteractiveTransition(CGFloat percentComplete) override;
    void finishInteractiveTransition() override;
    void cancelInteractiveTransition() override;
    // Pausing changes nothing here: percent_ and the coordinator stay as the last update left
    // them.
    void pauseInteractiveTransition() override {}
    void completeTransition(bool didComplete) override;
    std::shared_ptr<UIViewController> viewControllerForKey(const std::string& key) const override;
    std::shared_ptr<UIView> viewForKey(const std::string& key) const override;
    CGAffineTransform targetTransform() const override { return CGAffineTransformIdentity; }
    CGRect initialFrameForViewController(const UIViewController* controller) const override;
    CGRect finalFrameForViewController(const UIViewController* controller) const override;

    CGFloat percentComplete() const { return percent_; }
    bool isCompleted() const { return completed_; }
    // Changes only what isInteractive answers from now on; progress and outcome are untouched.
    void setInteractive(bool interactive) { setup_.interactive = interactive; }
    // The animator driving the transition (the percent-driven transition
    // runs it).
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animator;
    // May be null: progress and cancellation are still recorded here, but nobody is told of them.
    std::shared_ptr<UIViewControllerTransitionCoordinator> coordinator;

private:
    Setup setup_;
    // Kept within 0 to 1, so an update of 1.3 is stored as 1. Finishing or cancelling does not
    // move it: a drag cancelled at 0.4 still reports 0.4.
    CGFloat percent_ = 0;
    // The last call wins: a finish after a cancel clears it. It is not consulted by
    // completeTransition, so the caller has to pass a matching didComplete.
    bool cancelled_ = false;
    // Goes from false to true once and is not reset, so each transition needs a context of its
    // own.
    bool completed_ = false;
};
