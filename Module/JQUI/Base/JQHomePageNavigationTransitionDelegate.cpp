/*
 * Chooses the animator classes for the root navigation controller and looks up the first screen
 * inside a container. Set-up runs the base initialiser, stores the three classes and then makes
 * the dimming view. The animators use that view without testing for null, so it has to exist
 * before a transition starts.
 */
#include "JQUI/Base/JQHomePageNavigationTransitionDelegate.h"

#include "JQUI/Base/JQPageTransition.h"
#include "JQUI/Base/JQPopHitAnimator.h"
#include "JQUI/Base/JQPopInteractiveAnimator.h"
#include "JQUI/Base/JQPushAnimator.h"
#include "LWRouter/LWControllerRouter.h"

OBJC_REGISTER(JQHomePageNavigationTransitionDelegate);

void JQHomePageNavigationTransitionDelegate::initWithParentViewControllerGestureHandler(
    const std::shared_ptr<UINavigationController>& navigationController, objc::Class* handlerClass) {
    LWNavigationCustomTransitionDelegate::initWithParentViewControllerGestureHandler(navigationController, handlerClass);
    setPopHitTransitionClass(JQPopHitAnimator::class_());
    setPushTransitionClass(JQPushAnimator::class_());
    setInteractiveTransitionClass(JQPopInteractiveAnimator::class_());
    JQMakeSharedTransitionDimmingView();
}

std::shared_ptr<UIViewController> JQHomePageNavigationTransitionDelegate::getRootVCFrom(
    const std::shared_ptr<UIViewController>& container) {
    // A controller that is not a container makes the cast null; that, a missing inner navigation
    // controller and an empty stack give nullptr alike.
    auto wrapper = std::dynamic_pointer_cast<LWContainerViewController>(container);
    if (!wrapper || !wrapper->rootNavigationController()) return nullptr;
    const auto& stack = wrapper->rootNavigationController()->viewControllers();
    return stack.empty() ? nullptr : stack.front();
}
