// The navigation controller: a stack of controllers under a navigation bar,
// with push and pop transitions (the platform's own slide, or a delegate's
// animator, interactive through a percent-driven transition) and the
// back-swipe from the left edge.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "UIKit/UIScreenEdgePanGestureRecognizer.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIViewControllerAnimatedTransitioning.h"
#include "UIKit/UIViewControllerInteractiveTransitioning.h"

class UINavigationController;
class UIPercentDrivenInteractiveTransition;

enum class UINavigationControllerOperation { None = 0, Push = 1, Pop = 2 };

// The delegate's optional methods; the defaults are the platform's answers
// for a delegate that does not implement them. (All selectors start with
// "navigationController:", so the names join their keywords.)
class UINavigationControllerDelegate {
public:
    virtual ~UINavigationControllerDelegate() = default;
    virtual void navigationControllerWillShowViewControllerAnimated(UINavigationController* navigationController,
                                                                    const std::shared_ptr<UIViewController>& controller,
                                                                    bool animated) {}
    virtual void navigationControllerDidShowViewControllerAnimated(UINavigationController* navigationController,
                                                                   const std::shared_ptr<UIViewController>& controller,
                                                                   bool animated) {}
    // nullptr: the platform's own transition.
    virtual std::shared_ptr<UIViewControllerAnimatedTransitioning>
    navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        UINavigationController* navigationController, UINavigationControllerOperation operation,
        const std::shared_ptr<UIViewController>& from, const std::shared_ptr<UIViewController>& to);
    // nullptr: the transition is not interactive.
    virtual std::shared_ptr<UIViewControllerInteractiveTransitioning>
    navigationControllerInteractionControllerForAnimationController(
        UINavigationController* navigationController,
        const std::shared_ptr<UIViewControllerAnimatedTransitioning>& animationController) {
        return nullptr;
    }
};

class UINavigationController : public UIViewController {
    OBJC_CLASS(UINavigationController, UIViewController)
public:
    UINavigationController();
    explicit UINavigationController(const std::shared_ptr<UIViewController>& rootViewController);
    ~UINavigationController() override;

    // The stack, root first. During a transition it already shows the new
    // stack (a cancelled interactive pop puts the popped controller back).
    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return stack_; }
    virtual void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated = false);
    std::shared_ptr<UIViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    // The top controller, or what it presents.
    std::shared_ptr<UIViewController> visibleViewController() const;

    // A controller already in a stack or in another container is refused.
    virtual void pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated);
    // Answers the popped controller; nullptr with one controller or less.
    virtual std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
    virtual std::vector<std::shared_ptr<UIViewController>> popToViewController(
        const std::shared_ptr<UIViewController>& controller, bool animated);
    virtual std::vector<std::shared_ptr<UIViewController>> popToRootViewControllerAnimated(bool animated);

    const std::shared_ptr<UINavigationBar>& navigationBar() const;
    bool isNavigationBarHidden() const { return navigationBarHidden_; }
    void setNavigationBarHidden(bool hidden) { setNavigationBarHidden(hidden, false); }
    virtual void setNavigationBarHidden(bool hidden, bool animated);

    std::shared_ptr<UINavigationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UINavigationControllerDelegate>& delegate) { delegate_ = delegate; }

    // The back-swipe from the left edge (a screen-edge pan on the view). It
    // runs the platform's interactive pop, finishing when released past half
    // of the width, unless the delegate supplies its own animations.
    const std::shared_ptr<UIScreenEdgePanGestureRecognizer>& interactivePopGestureRecognizer() const;

    // True while a push or pop transition runs.
    bool kvIsTransitioning() const { return transition_ != nullptr; }
    // Ends a running transition now (as completed).
    void kvFinishTransitionNow();

    void loadView() override;
    void viewDidLoad() override;
    // Tell the delegate about the top controller when the stack first shows
    // (or shows again with another top than it last showed).
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    std::shared_ptr<UIViewController> childViewControllerForStatusBarStyle() const override { return nullptr; }
    std::vector<std::shared_ptr<UIViewController>> kvChildViewControllersForAppearance() const override;
    bool kvManagesAppearanceOfChild(const UIViewController* child) const override { return true; }
    UIEdgeInsets kvInsetsCoveredForChild(const UIViewController* child) const override;
    // The view the stack's views live in (below the bar).
    std::shared_ptr<UIView> kvContainerView();

private:
    struct Transition;
    void installTopViewIfIdle();
    void layoutBar();
    void updateBarItems();
    void startTransition(std::shared_ptr<UIViewController> from, std::shared_ptr<UIViewController> to,
                         UINavigationControllerOperation operation, bool animated,
                         std::vector<std::shared_ptr<UIViewController>> removed, bool interactiveFromEdge);
    void finishTransition(const std::shared_ptr<Transition>& transition, bool completed);
    bool isOnScreen() const;
    void handleEdgePan(UIGestureRecognizer& recognizer);
    bool delegateCustomizesPop();
    void updateTabBarVisibility();

    std::vector<std::shared_ptr<UIViewController>> stack_;
    std::weak_ptr<UINavigationControllerDelegate> delegate_;
    mutable std::shared_ptr<UINavigationBar> navigationBar_;
    std::shared_ptr<UIView> container_;
    mutable std::shared_ptr<UIScreenEdgePanGestureRecognizer> popRecognizer_;
    std::shared_ptr<NSObject> popHandler_;  // the built-in back-swipe's target and delegate
    std::shared_ptr<UIPercentDrivenInteractiveTransition> edgeInteraction_;
    std::shared_ptr<Transition> transition_;
    std::weak_ptr<UIViewController> lastShown_;
    bool navigationBarHidden_ = false;
    bool pendingEdgePop_ = false;
};
