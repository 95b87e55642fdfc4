// The default navigation delegate of LWNavigationController: picks the push
// and pop animators by class (custom pop animators by default) and runs the
// back-swipe through an LWPercentDrivenInteractiveTransition. Other
// navigation controllers reuse it as a base class and install their own
// animator classes through its setters.
#pragma once

#include <memory>

#include "LWRouter/LWNavigationDelegateInitProtocol.h"
#include "LWRouter/LWNavigationPanGestureHandler.h"
#include "LWRouter/LWNavigationTransitionClassGlobals.h"
#include "UIKit/UIKit.h"

// Connects a navigation controller to the back-swipe. The handler reports the swipe through the
// pan callbacks, while UIKit asks the two navigationController methods for an animator and then
// for an interaction controller. UIKit asks for the second only after it was given an animator, so
// a null animator leaves the transition to the platform. The delegate owns its handler and
// interaction controller but holds the navigation controller weakly, and the handler refers back
// weakly too, so these links form no ownership cycle.
class LWNavigationCustomTransitionDelegate
    : public LWNavigationTransitionClassGlobals<LWNavigationCustomTransitionDelegate, NSObject>,
      public UIGestureRecognizerDelegate,
      public LWNavigationGestureHandlerDelegate,
      public UINavigationControllerDelegate,
      public LWNavigationDelegateInitProtocol {
    OBJC_CLASS(LWNavigationCustomTransitionDelegate, NSObject)
public:
    LWNavigationCustomTransitionDelegate() = default;

    // Handler class nullptr: LWNavigationPanGestureHandler.
    void initWithParentViewController(const std::shared_ptr<UINavigationController>& navigationController) override {
        initWithParentViewControllerGestureHandler(navigationController, nullptr);
    }
    // Both ways of initialising end here, since initWithParentViewController forwards with a null
    // class; a subclass that overrides this one method covers both.
    virtual void initWithParentViewControllerGestureHandler(
        const std::shared_ptr<UINavigationController>& navigationController, objc::Class* handlerClass);
    void navigationViewDidLoad() override;

    objc::Class* popHitTransitionClass() const { return popHitTransitionClass_; }
    void setPopHitTransitionClass(objc::Class* cls);
    objc::Class* popInteractiveTransitionClass() const { return popInteractiveTransitionClass_; }
    void setPopInteractiveTransitionClass(objc::Class* cls);
    objc::Class* pushTransitionClass() const { return pushTransitionClass_; }
    void setPushTransitionClass(objc::Class* cls);
    objc::Class* interactiveTransitionClass() const { return interactiveTransitionClass_; }
    void setInteractiveTransitionClass(objc::Class* cls);

    float maxAllowedSlideDistanceToLeftEdge() const;
    void setMaxAllowedSlideDistanceToLeftEdge(float distance);

    // Null once the navigation controller is gone, so test the result before use.
    std::shared_ptr<UINavigationController> navigationViewController() const { return navigationViewController_.lock(); }
    const std::shared_ptr<LWNavigationPanGestureHandler>& gestureHandler() const { return gestureHandler_; }
    const std::shared_ptr<UIPercentDrivenInteractiveTransition>& interactionController() const { return interactionController_; }

    void navigationControllerPanGestureBegin(UINavigationController*, UIPanGestureRecognizer*) override;
    void navigationControllerPanGestureChanged(UINavigationController*, UIPanGestureRecognizer*) override;
    void navigationControllerPanGestureEndedIsCanceled(UINavigationController*, UIPanGestureRecognizer*,
                                                       bool canceled) override;

    std::shared_ptr<UIViewControllerAnimatedTransitioning>
    navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        UINavigationController* navigationController, UINavigationControllerOperation operation,
        const std::shared_ptr<UIViewController>& from, const std::shared_ptr<UIViewController>& to) override;
    std::shared_ptr<UIViewControllerInteractiveTransitioning> navigationControllerInteractionControllerForAnimationController(
        UINavigationController* navigationController,
        const std::shared_ptr<UIViewControllerAnimatedTransitioning>& animationController) override;

protected:
    // Lets a subclass pair itself with another handler; LWNavigationSystemTransitionDelegate
    // returns LWNavigationSystemPanGestureHandler.
    virtual objc::Class* defaultHandlerClass() const;
    // Begin of a swipe: makes the interaction controller; the custom
    // delegate then pops.
    virtual void beginInteraction(UINavigationController* navigationController);
    // Const, so it cannot store what it makes: the caller has to put the result in
    // interactionController_.
    std::shared_ptr<UIPercentDrivenInteractiveTransition> makeInteractionController() const;

    // These four are per-instance choices, and a class in the process-wide slots wins over them.
    objc::Class* popHitTransitionClass_ = nullptr;
    objc::Class* popInteractiveTransitionClass_ = nullptr;
    objc::Class* pushTransitionClass_ = nullptr;
    objc::Class* interactiveTransitionClass_ = nullptr;
    std::weak_ptr<UINavigationController> navigationViewController_;
    // A recogniser holds its target weakly, so this reference is what the delegate contributes to
    // keeping the handler alive.
    std::shared_ptr<LWNavigationPanGestureHandler> gestureHandler_;
    // LWNavigationSystemTransitionDelegate::beginInteraction makes a new one only while this is
    // null, so a controller still held here is used again.
    std::shared_ptr<UIPercentDrivenInteractiveTransition> interactionController_;
    std::shared_ptr<UIViewControllerAnimatedTransitioning> hitPopAnimator_;
    std::shared_ptr<UIViewControllerAnimatedTransitioning> interactionPopAnimator_;
    std::shared_ptr<UIViewControllerAnimatedTransitioning> pushAnimator_;
};
