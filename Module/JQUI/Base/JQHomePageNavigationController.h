// The window's root navigation controller and the app's page transitions: a
// push slides the new page in from the right over a shrinking, darkening old
// page; a pop slides the page out to the right; a swipe from the left edge
// (within 15 % of the screen width) pops interactively.
#pragma once

#include <memory>

#include "LWRouter/LWNavigationController.h"
#include "UIKit/UIKit.h"

class JQHomePageNavigationTransitionDelegate;

inline constexpr double JQPageTransitionDuration = 0.4;
inline constexpr CGFloat JQPageBehindScale = 0.95;

// The optional hook of the top screen run before every pop.
inline constexpr const char* JQNeedRecordActionSelector = "needRecordAction";

class JQHomePageNavigationController : public UINavigationController {
    OBJC_CLASS(JQHomePageNavigationController, UINavigationController)
public:
    // Without a root: the platform's transitions.
    JQHomePageNavigationController() = default;
    // The only way to get the app's transitions (runs doInit).
    static std::shared_ptr<JQHomePageNavigationController> initWithRootViewController(
        const std::shared_ptr<UIViewController>& root);
    using UINavigationController::UINavigationController;

    void doInit();
    const std::shared_ptr<JQHomePageNavigationTransitionDelegate>& transitionDelegate() const { return transitionDelegate_; }
    void setTransitionDelegate(std::shared_ptr<JQHomePageNavigationTransitionDelegate> d) { transitionDelegate_ = std::move(d); }

    // Runs the top screen's needRecordAction hook, then pops.
    std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated) override;
    // Puts the back-swipe on the view once it exists.
    void viewDidLoad() override;

private:
    std::shared_ptr<JQHomePageNavigationTransitionDelegate> transitionDelegate_;
};

class JQHomePageNavigationTransitionDelegate : public LWNavigationCustomTransitionDelegate {
    OBJC_CLASS(JQHomePageNavigationTransitionDelegate, LWNavigationCustomTransitionDelegate)
public:
    void initWithParentViewControllerGestureHandler(const std::shared_ptr<UINavigationController>& navigationController,
                                                    objc::Class* handlerClass) override;
    // The first controller of the container's own navigation stack.
    static std::shared_ptr<UIViewController> getRootVCFrom(const std::shared_ptr<UIViewController>& container);
};

class JQNavigationPanGestureHandler : public LWNavigationPanGestureHandler {
    OBJC_CLASS(JQNavigationPanGestureHandler, LWNavigationPanGestureHandler)
};

// The one dimming view of the process (black at 0.5, no interaction); made
// by the first transition delegate.
std::shared_ptr<UIView> JQSharedTransitionDimmingView();

// The page shadow: opacity 0.3, corner radius 4, zero offset, radius 4, path
// = the rectangle of `pathBounds`.
void JQApplyPageShadow(UIView& view, CGRect pathBounds);

class JQPushAnimator : public NSObject, public UIViewControllerAnimatedTransitioning {
    OBJC_CLASS(JQPushAnimator, NSObject)
public:
    double transitionDuration(const UIViewControllerContextTransitioningPtr&) override { return JQPageTransitionDuration; }
    void animateTransition(const UIViewControllerContextTransitioningPtr& context) override;
};

class JQPopHitAnimator : public NSObject, public UIViewControllerAnimatedTransitioning {
    OBJC_CLASS(JQPopHitAnimator, NSObject)
public:
    double transitionDuration(const UIViewControllerContextTransitioningPtr&) override { return JQPageTransitionDuration; }
    void animateTransition(const UIViewControllerContextTransitioningPtr& context) override;
};

class JQPopInteractiveAnimator : public UIPercentDrivenInteractiveTransition {
    OBJC_CLASS(JQPopInteractiveAnimator, UIPercentDrivenInteractiveTransition)
public:
    double animationDuration() const { return JQPageTransitionDuration; }
    void startInteractiveTransition(const UIViewControllerContextTransitioningPtr& context) override;
    void updateInteractiveTransition(CGFloat percentComplete) override;
    void finishInteractiveTransition() override;
    void cancelInteractiveTransition() override;

};

// A plain navigation controller; no screen uses it.
class JQNavigationController : public UINavigationController {
    OBJC_CLASS(JQNavigationController, UINavigationController)
public:
    using UINavigationController::UINavigationController;
};
