/*
 * Makes the navigation delegate late, because it is given a shared pointer to the controller,
 * which does not exist during construction. The factory, the getter and viewDidLoad all lead to
 * makeNavigationDelegateIfNeeded, which does nothing once a delegate is held.
 */
#include "LWRouter/LWNavigationController.h"

#include "LWRouter/LWNavigationCustomTransitionDelegate.h"
#include "LWRouter/LWNavigationDelegateInitProtocol.h"

OBJC_REGISTER(LWNavigationController);

LWNavigationController::LWNavigationController(const std::shared_ptr<UIViewController>& rootViewController,
                                               objc::Class* delegateClass)
    : UINavigationController(rootViewController), delegateClass_(delegateClass) {}

std::shared_ptr<LWNavigationController> LWNavigationController::initWithRootViewController(
    const std::shared_ptr<UIViewController>& rootViewController, objc::Class* delegateClass) {
    auto nav = std::make_shared<LWNavigationController>(rootViewController, delegateClass);
    nav->makeNavigationDelegateIfNeeded();
    return nav;
}

void LWNavigationController::makeNavigationDelegateIfNeeded() {
    // makingDelegate_ stops recursion: a delegate that asks the controller for
    // navigationDelegate() during its own setup gets null instead of starting a second one.
    if (navigationDelegate_ || makingDelegate_) return;
    auto self = std::dynamic_pointer_cast<LWNavigationController>(weak_from_this().lock());
    if (!self) return;  // still being constructed
    makingDelegate_ = true;
    auto make = [&](objc::Class* cls) -> id { return cls ? cls->createInstance() : nullptr; };
    id object = make(delegateClass_);
    // Covers a null class, a failed creation and a class that is not a navigation delegate.
    if (!std::dynamic_pointer_cast<UINavigationControllerDelegate>(object))
        object = make(LWNavigationCustomTransitionDelegate::class_());
    // Setup precedes installation, so the delegate knows its controller before it receives
    // navigation callbacks or navigationViewDidLoad.
    if (auto init = std::dynamic_pointer_cast<LWNavigationDelegateInitProtocol>(object))
        init->initWithParentViewController(self);
    makingDelegate_ = false;
    setNavigationDelegate(std::dynamic_pointer_cast<UINavigationControllerDelegate>(object));
}

std::shared_ptr<UINavigationControllerDelegate> LWNavigationController::navigationDelegate() {
    makeNavigationDelegateIfNeeded();
    return navigationDelegate_;
}

void LWNavigationController::setNavigationDelegate(const std::shared_ptr<UINavigationControllerDelegate>& delegate) {
    navigationDelegate_ = delegate;
    setDelegate(delegate);
    // A delegate installed after the view has loaded would otherwise miss the notice that
    // viewDidLoad gives.
    if (isViewLoaded())
        if (auto init = std::dynamic_pointer_cast<LWNavigationDelegateInitProtocol>(delegate)) init->navigationViewDidLoad();
}

void LWNavigationController::viewDidLoad() {
    UINavigationController::viewDidLoad();
    makeNavigationDelegateIfNeeded();
    if (auto init = std::dynamic_pointer_cast<LWNavigationDelegateInitProtocol>(navigationDelegate_))
        init->navigationViewDidLoad();
}
