// The container the router wraps a page in (instance mode "wrap container"
// and the navigation launch modes): a plain controller holding its own
// LWNavigationController with the page as root. A page adopting
// LWContainerViewControllerProtocol learns its container.
#pragma once

#include <memory>

#include "LWRouter/LWNavigationController.h"
#include "UIKit/UIKit.h"

class LWContainerViewController;

class LWContainerViewControllerProtocol {
public:
    virtual ~LWContainerViewControllerProtocol() = default;
    std::shared_ptr<LWContainerViewController> containerController() const { return containerController_.lock(); }
    void setContainerController(const std::shared_ptr<LWContainerViewController>& c) { containerController_ = c; }

private:
    std::weak_ptr<LWContainerViewController> containerController_;
};

class LWContainerViewController : public UIViewController {
    OBJC_CLASS(LWContainerViewController, UIViewController)
public:
    LWContainerViewController() = default;
    static std::shared_ptr<LWContainerViewController> initWithRootViewController(
        const std::shared_ptr<UIViewController>& root, objc::Class* navigationDelegateClass = nullptr);
    const std::shared_ptr<LWNavigationController>& rootNavigationController() const { return rootNavigationController_; }
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    std::shared_ptr<LWNavigationController> rootNavigationController_;
};
