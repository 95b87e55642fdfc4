/*
 * Reuses the custom delegate with the system handler and without animator classes, which leaves
 * pushes and pops to the platform by default.
 */
#include "LWRouter/LWNavigationSystemTransitionDelegate.h"

#include "LWRouter/LWNavigationSystemPanGestureHandler.h"

OBJC_REGISTER(LWNavigationSystemTransitionDelegate);

objc::Class* LWNavigationSystemTransitionDelegate::defaultHandlerClass() const {
    return LWNavigationSystemPanGestureHandler::class_();
}

void LWNavigationSystemTransitionDelegate::initWithParentViewControllerGestureHandler(
    const std::shared_ptr<UINavigationController>& navigationController, objc::Class* handlerClass) {
    LWNavigationCustomTransitionDelegate::initWithParentViewControllerGestureHandler(navigationController, handlerClass);
    // Has to follow the base call, so that no class set during the base initialisation survives.
    popHitTransitionClass_ = nullptr;
    popInteractiveTransitionClass_ = nullptr;
    pushTransitionClass_ = nullptr;
    interactiveTransitionClass_ = nullptr;
}

// Does not pop: the handler passes the same begin event to the platform's target, and popping here
// as well would ask for a second pop.
void LWNavigationSystemTransitionDelegate::beginInteraction(UINavigationController*) {
    // The platform's own pop runs the swipe; an interaction controller only
    // when a class is configured.
    if (!interactionController_) interactionController_ = makeInteractionController();
}
