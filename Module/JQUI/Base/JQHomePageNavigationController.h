// The window's root navigation controller, with the app's page transitions
// (JQPageTransition.h): a swipe from the left edge (within 15 % of the
// screen width) pops interactively.
#pragma once

#include <memory>

#include "JQUI/Base/JQHomePageNavigationTransitionDelegate.h"
#include "UIKit/UIKit.h"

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
