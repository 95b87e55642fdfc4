// The transition delegate of the window's root navigation controller: it
// gives pushes and pops the app's page transitions (JQPushAnimator,
// JQPopHitAnimator, JQPopInteractiveAnimator) and makes the shared dimming
// view.
#pragma once

#include <memory>

#include "LWRouter/LWNavigationController.h"
#include "UIKit/UIKit.h"

class JQHomePageNavigationTransitionDelegate : public LWNavigationCustomTransitionDelegate {
    OBJC_CLASS(JQHomePageNavigationTransitionDelegate, LWNavigationCustomTransitionDelegate)
public:
    void initWithParentViewControllerGestureHandler(const std::shared_ptr<UINavigationController>& navigationController,
                                                    objc::Class* handlerClass) override;
    // The first controller of the container's own navigation stack.
    static std::shared_ptr<UIViewController> getRootVCFrom(const std::shared_ptr<UIViewController>& container);
};
