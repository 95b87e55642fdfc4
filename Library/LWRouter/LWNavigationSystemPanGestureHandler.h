// A back-swipe that keeps the platform's own interactive pop: every gesture
// event is handled as by the base handler and then passed to the built-in
// back-swipe's target.
#pragma once

#include <memory>

#include "LWRouter/LWNavigationPanGestureHandler.h"
#include "UIKit/UIKit.h"

class LWNavigationSystemPanGestureHandler : public LWNavigationPanGestureHandler {
    OBJC_CLASS(LWNavigationSystemPanGestureHandler, LWNavigationPanGestureHandler)
public:
    void setUp(const std::shared_ptr<UINavigationController>& navigationController,
               const std::shared_ptr<LWNavigationGestureHandlerDelegate>& delegate) override;
    void panGestureHandlerReceive(UIPanGestureRecognizer* recognizer) override;
    id systemTarget() const { return systemTarget_; }
    const SEL& systemSelector() const { return systemSelector_; }

private:
    id systemTarget_;
    SEL systemSelector_;
};
