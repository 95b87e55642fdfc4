// Controller transitions: the context a transition runs in, animator and
// interaction-controller protocols, the percent-driven interactive
// transition, and the coordinator controllers see during a transition.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UIKit/UIView.h"

class UIViewController;

enum class UIModalPresentationStyle {
    FullScreen = 0,
    PageSheet = 1,
    FormSheet = 2,
    CurrentContext = 3,
    Custom = 4,
    OverFullScreen = 5,
    OverCurrentContext = 6,
    Popover = 7,
    None = -1,
    Automatic = -2,
};

inline const char* const UITransitionContextFromViewControllerKey = "UITransitionContextFromViewControllerKey";
inline const char* const UITransitionContextToViewControllerKey = "UITransitionContextToViewControllerKey";
inline const char* const UITransitionContextFromViewKey = "UITransitionContextFromViewKey";
inline const char* const UITransitionContextToViewKey = "UITransitionContextToViewKey";

class UIViewControllerAnimatedTransitioning;

// What a transition runs in: the container view, the two controllers and
// their views, and the calls that end it.
class UIViewControllerContextTransitioning {
public:
    virtual ~UIViewControllerContextTransitioning() = default;
    virtual std::shared_ptr<UIView> containerView() const = 0;
    virtual bool isAnimated() const = 0;
    virtual bool isInteractive() const = 0;
    virtual bool transitionWasCancelled() const = 0;
    virtual UIModalPresentationStyle presentationStyle() const = 0;
    virtual void updateInteractiveTransition(CGFloat percentComplete) = 0;
    virtual void finishInteractiveTransition() = 0;
    virtual void cancelInteractiveTransition() = 0;
    virtual void pauseInteractiveTransition() = 0;
    // Ends the transition: true when it completed, false when cancelled.
    virtual void completeTransition(bool didComplete) = 0;
    virtual std::shared_ptr<UIViewController> viewControllerForKey(const std::string& key) const = 0;
    virtual std::shared_ptr<UIView> viewForKey(const std::string& key) const = 0;
    virtual CGAffineTransform targetTransform() const = 0;
    virtual CGRect initialFrameForViewController(const UIViewController* controller) const = 0;
    virtual CGRect finalFrameForViewController(const UIViewController* controller) const = 0;
};
using UIViewControllerContextTransitioningPtr = std::shared_ptr<UIViewControllerContextTransitioning>;

class UIViewControllerAnimatedTransitioning {
public:
    virtual ~UIViewControllerAnimatedTransitioning() = default;
    virtual double transitionDuration(const UIViewControllerContextTransitioningPtr& context) = 0;
    // Puts the to view into the container and animates; calls the context's
    // completeTransition when done.
    virtual void animateTransition(const UIViewControllerContextTransitioningPtr& context) = 0;
    virtual void animationEnded(bool transitionCompleted) {}
};

class UIViewControllerInteractiveTransitioning {
public:
    virtual ~UIViewControllerInteractiveTransitioning() = default;
    virtual void startInteractiveTransition(const UIViewControllerContextTransitioningPtr& context) = 0;
    virtual CGFloat completionSpeed() const { return 1; }
    virtual UIViewAnimationCurve completionCurve() const { return UIViewAnimationCurve::EaseInOut; }
    virtual bool wantsInteractiveStart() const { return true; }
};

// Drives a transition's animator by a fraction: start runs the animator with
// its animations held (their values are set; their completions wait), update
// records the fraction, finish lets the held completions run after the rest
// of the duration, cancel puts the views' frames, transforms and alpha back
// and then runs them with the context marked cancelled.
//
// The container hands the transition its context before starting it, so a
// subclass that starts the transition its own way and forwards update,
// finish and cancel here still reports them to the context.
class UIPercentDrivenInteractiveTransition : public NSObject, public UIViewControllerInteractiveTransitioning {
    OBJC_CLASS(UIPercentDrivenInteractiveTransition, NSObject)
public:
    UIPercentDrivenInteractiveTransition();
    ~UIPercentDrivenInteractiveTransition() override;

    double duration() const;
    CGFloat percentComplete() const { return percent_; }
    CGFloat completionSpeed() const override { return completionSpeed_; }
    void setCompletionSpeed(CGFloat speed) { completionSpeed_ = speed > 0 ? speed : 1; }
    UIViewAnimationCurve completionCurve() const override { return completionCurve_; }
    void setCompletionCurve(UIViewAnimationCurve curve) { completionCurve_ = curve; }

    void startInteractiveTransition(const UIViewControllerContextTransitioningPtr& context) override;
    virtual void updateInteractiveTransition(CGFloat percentComplete);
    virtual void cancelInteractiveTransition();
    virtual void finishInteractiveTransition();
    virtual void pauseInteractiveTransition() {}

    // Called by the container with the context, before startInteractiveTransition.
    void kvAttachContext(const UIViewControllerContextTransitioningPtr& context);

    // The context of the transition under way: attached by the container (or
    // by a subclass's start), dropped once it is finished or cancelled.
    UIViewControllerContextTransitioningPtr transitionContext() const;

private:
    struct Held;
    std::unique_ptr<Held> held_;
    CGFloat percent_ = 0;
    CGFloat completionSpeed_ = 1;
    UIViewAnimationCurve completionCurve_ = UIViewAnimationCurve::EaseInOut;
    void release(bool cancelled);
};

class UIViewControllerTransitionCoordinator;
using UIViewControllerTransitionCoordinatorBlock = std::function<void(UIViewControllerTransitionCoordinator&)>;

// What the controllers of a running transition see (transitionCoordinator).
class UIViewControllerTransitionCoordinator : public NSObject {
    OBJC_CLASS(UIViewControllerTransitionCoordinator, NSObject)
public:
    explicit UIViewControllerTransitionCoordinator(std::weak_ptr<UIViewControllerContextTransitioning> context,
                                                   double duration);
    bool isAnimated() const;
    bool isInteractive() const;
    bool isCancelled() const;
    double transitionDuration() const { return duration_; }
    CGFloat percentComplete() const { return percent_; }
    std::shared_ptr<UIViewController> viewControllerForKey(const std::string& key) const;
    std::shared_ptr<UIView> viewForKey(const std::string& key) const;
    std::shared_ptr<UIView> containerView() const;

    // The animation runs now (its values set at once); the completion runs
    // when the transition ends. False when the transition has ended.
    bool animateAlongsideTransition(const UIViewControllerTransitionCoordinatorBlock& animation,
                                    UIViewControllerTransitionCoordinatorBlock completion);
    // Called when an interactive transition is released (finished or cancelled).
    void notifyWhenInteractionChangesUsingBlock(UIViewControllerTransitionCoordinatorBlock block);

    // --- the transition's owner drives these
    void kvSetPercent(CGFloat p) { percent_ = p; }
    void kvInteractionEnded();
    void kvTransitionEnded();
    bool kvHasEnded() const { return ended_; }

private:
    std::weak_ptr<UIViewControllerContextTransitioning> context_;
    double duration_;
    CGFloat percent_ = 0;
    bool ended_ = false;
    std::vector<UIViewControllerTransitionCoordinatorBlock> completions_;
    std::vector<UIViewControllerTransitionCoordinatorBlock> interactionObservers_;
};

// The context the platform's containers make for their transitions.
class KVTransitionContext : public NSObject, public UIViewControllerContextTransitioning {
    OBJC_CLASS(KVTransitionContext, NSObject)
public:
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
    void pauseInteractiveTransition() override {}
    void completeTransition(bool didComplete) override;
    std::shared_ptr<UIViewController> viewControllerForKey(const std::string& key) const override;
    std::shared_ptr<UIView> viewForKey(const std::string& key) const override;
    CGAffineTransform targetTransform() const override { return CGAffineTransformIdentity; }
    CGRect initialFrameForViewController(const UIViewController* controller) const override;
    CGRect finalFrameForViewController(const UIViewController* controller) const override;

    CGFloat percentComplete() const { return percent_; }
    bool isCompleted() const { return completed_; }
    void setInteractive(bool interactive) { setup_.interactive = interactive; }
    // The animator driving the transition (the percent-driven transition
    // runs it).
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animator;
    std::shared_ptr<UIViewControllerTransitionCoordinator> coordinator;

private:
    Setup setup_;
    CGFloat percent_ = 0;
    bool cancelled_ = false;
    bool completed_ = false;
};
