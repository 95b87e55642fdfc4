/*
 * Disables the built-in back-swipe recogniser but borrows its target, so the handler's own pan
 * drives the platform's interactive pop.
 */
#include "LWRouter/LWNavigationSystemPanGestureHandler.h"

#include "UIKit/KVTargetAction.h"

OBJC_REGISTER(LWNavigationSystemPanGestureHandler);

void LWNavigationSystemPanGestureHandler::setUp(const std::shared_ptr<UINavigationController>& navigationController,
                                                const std::shared_ptr<LWNavigationGestureHandlerDelegate>& delegate) {
    LWNavigationPanGestureHandler::setUp(navigationController, delegate);
    if (!navigationController) return;
    const auto& builtIn = navigationController->interactivePopGestureRecognizer();
    builtIn->setEnabled(false);
    auto targets = builtIn->targets();
    // Stays null if the built-in recogniser has no target or its target is gone; events then get
    // only the base handling.
    if (!targets.empty()) systemTarget_ = targets.front().target.lock();
    systemSelector_ = "handleNavigationTransition:";
}

void LWNavigationSystemPanGestureHandler::panGestureHandlerReceive(UIPanGestureRecognizer* recognizer) {
    auto keep = shared_from_this();
    // The base runs first, so the navigation delegate hears of the begin before the platform's
    // target acts on it.
    LWNavigationPanGestureHandler::panGestureHandlerReceive(recognizer);
    if (systemTarget_ && systemTarget_->respondsToSelector(systemSelector_)) {
        id sender = std::static_pointer_cast<NSObject>(recognizer->shared_from_this());
        objc::send<UIActionSig>(systemTarget_, systemSelector_, sender);
    }
}
