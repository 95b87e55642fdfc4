// The alternative navigation delegate: no animator classes by default, so
// the platform animates every push and pop, the back-swipe included. Its
// process-wide classes are its own (none set by default).
#pragma once

#include <memory>

#include "LWRouter/LWNavigationCustomTransitionDelegate.h"
#include "LWRouter/LWNavigationTransitionClassGlobals.h"
#include "UIKit/UIKit.h"

class LWNavigationSystemTransitionDelegate
    : public LWNavigationTransitionClassGlobals<LWNavigationSystemTransitionDelegate, LWNavigationCustomTransitionDelegate> {
    OBJC_CLASS(LWNavigationSystemTransitionDelegate, LWNavigationCustomTransitionDelegate)
public:
    void initWithParentViewControllerGestureHandler(const std::shared_ptr<UINavigationController>& navigationController,
                                                    objc::Class* handlerClass) override;

protected:
    objc::Class* defaultHandlerClass() const override;
    void beginInteraction(UINavigationController* navigationController) override;
};
