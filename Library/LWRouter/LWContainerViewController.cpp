/*
 * Builds a container around a page and keeps the page's navigation controller filling it. The
 * factory sets rootNavigationController_, which both view callbacks dereference, so a container
 * must come from there before its view loads.
 */
#include "LWRouter/LWContainerViewController.h"

#include <string>

OBJC_REGISTER(LWContainerViewController);

std::shared_ptr<LWContainerViewController> LWContainerViewController::initWithRootViewController(
    const std::shared_ptr<UIViewController>& root, objc::Class* navigationDelegateClass) {
    auto container = std::make_shared<LWContainerViewController>();
    container->rootNavigationController_ = LWNavigationController::initWithRootViewController(root, navigationDelegateClass);
    container->addChildViewController(container->rootNavigationController_);
    container->rootNavigationController_->didMoveToParentViewController(container);
    // A root that doesn't adopt the protocol casts to null and is skipped. The adopter holds the
    // container weakly, so the back link forms no ownership cycle.
    if (auto adopter = std::dynamic_pointer_cast<LWContainerViewControllerProtocol>(root)) adopter->setContainerController(container);
    return container;
}

void LWContainerViewController::viewDidLoad() { view()->addSubview(rootNavigationController_->view()); }

namespace {
// Leading number of a dotted version ("10.3" -> 10.3), compared numerically.
double versionNumber(const std::string& version) {
    try {
        // Parsing stops at a second dot, so "10.3.1" gives 10.3.
        return std::stod(version);
    } catch (...) {
        // Zero fails the version test below, so unparsable text skips the frame correction.
        return 0;
    }
}
}  // namespace

void LWContainerViewController::viewWillLayoutSubviews() {
    // Systems 10.x shift the page down under a double-height (call) status bar.
    const double version = versionNumber(UIDevice::currentDevice()->systemVersion());
    if (version > 9.0 && version < 11.0 && UIApplication::statusBarFrame().size.height == 40) {
        CGRect frame = view()->frame();
        // Once y is 0, later layout passes leave the frame alone.
        if (frame.origin.y == 20) {
            frame.origin.y = 0;
            view()->setFrame(frame);
        }
    }
    rootNavigationController_->view()->setFrame(view()->bounds());
}

