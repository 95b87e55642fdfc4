// The navigation controller of routed pages. Its navigation delegate is made
// from a class and picks the push and pop animators; by default it is the
// custom transition delegate, whose back-swipe (a pan over the whole
// navigation view) pops the top page interactively, following the finger,
// with a drop shadow on the page that slides away and a small parallax
// movement of the page below.
//
// The delegates, the back-swipe handler and the page hooks
// (LWNavigationBackPanGestureProtocol) each have their own header; they come
// with this one, as users of the controller set them up together.
#pragma once

#include <memory>

#include "LWRouter/LWNavigationBackPanGestureProtocol.h"
#include "LWRouter/LWNavigationCustomTransitionDelegate.h"
#include "LWRouter/LWNavigationPanGestureHandler.h"
#include "LWRouter/LWNavigationSystemTransitionDelegate.h"
#include "UIKit/UIKit.h"

class LWNavigationController : public UINavigationController {
    OBJC_CLASS(LWNavigationController, UINavigationController)
public:
    LWNavigationController() = default;
    // The navigation delegate is made from `delegateClass` (nullptr: the
    // custom transition delegate) as soon as the controller is owned by a
    // shared pointer and first needs it (its view loads, or it is asked for).
    explicit LWNavigationController(const std::shared_ptr<UIViewController>& rootViewController,
                                    objc::Class* delegateClass = nullptr);
    // Makes the controller and its navigation delegate at once.
    static std::shared_ptr<LWNavigationController> initWithRootViewController(
        const std::shared_ptr<UIViewController>& rootViewController, objc::Class* delegateClass = nullptr);

    // Held strongly and installed as the platform delegate.
    std::shared_ptr<UINavigationControllerDelegate> navigationDelegate();
    void setNavigationDelegate(const std::shared_ptr<UINavigationControllerDelegate>& delegate);

    void viewDidLoad() override;

private:
    void makeNavigationDelegateIfNeeded();
    objc::Class* delegateClass_ = nullptr;
    std::shared_ptr<UINavigationControllerDelegate> navigationDelegate_;
    bool makingDelegate_ = false;
};
