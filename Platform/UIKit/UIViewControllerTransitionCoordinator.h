// The coordinator the controllers of a running transition see.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Runtime.h"
#include "UIKit/KVPassKey.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewControllerContextTransitioning.h"

class UIViewController;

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
    // The context's progress and the end of its interaction.
    void kvSetPercent(KVTransitionContextKey, CGFloat p) { percent_ = p; }
    void kvInteractionEnded(KVTransitionContextKey);
    void kvTransitionEnded();
    // Asked by controllers looking for the transition under way.
    bool kvHasEnded(UIViewControllerKey) const { return ended_; }

private:
    std::weak_ptr<UIViewControllerContextTransitioning> context_;
    double duration_;
    CGFloat percent_ = 0;
    bool ended_ = false;
    std::vector<UIViewControllerTransitionCoordinatorBlock> completions_;
    std::vector<UIViewControllerTransitionCoordinatorBlock> interactionObservers_;
};
