// The tab bar controller: one child per tab, the selected one's view above
// the tab bar; tabs change by a tap on the bar (asking the delegate) or by
// setting the selection (not asking).
#pragma once

#include <memory>
#include <vector>

#include "Foundation/NSString.h"
#include "UIKit/UITabBar.h"
#include "UIKit/UIViewController.h"

class UITabBarController;

class UITabBarControllerDelegate {
public:
    virtual ~UITabBarControllerDelegate() = default;
    // (The selectors start with "tabBarController:", so the names join their keywords.)
    virtual bool tabBarControllerShouldSelectViewController(UITabBarController* tabBarController,
                                                            const std::shared_ptr<UIViewController>& controller) {
        return true;
    }
    virtual void tabBarControllerDidSelectViewController(UITabBarController* tabBarController,
                                                         const std::shared_ptr<UIViewController>& controller) {}
};

class UITabBarController : public UIViewController {
    OBJC_CLASS(UITabBarController, UIViewController)
public:
    UITabBarController();
    ~UITabBarController() override;

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return controllers_; }
    // The selection stays on the same index when it still exists, else the first tab.
    virtual void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated = false);
    // NSNotFound without tabs.
    size_t selectedIndex() const { return selectedIndex_; }
    // Switches tabs without asking the delegate; out-of-range indexes are ignored.
    virtual void setSelectedIndex(size_t index);
    std::shared_ptr<UIViewController> selectedViewController() const;
    virtual void setSelectedViewController(const std::shared_ptr<UIViewController>& controller);

    const std::shared_ptr<UITabBar>& tabBar() const;

    std::shared_ptr<UITabBarControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UITabBarControllerDelegate>& delegate) { delegate_ = delegate; }

    void loadView() override;
    void viewDidLoad() override;
    std::shared_ptr<UIViewController> childViewControllerForStatusBarStyle() const override { return selectedViewController(); }
    std::vector<std::shared_ptr<UIViewController>> kvChildViewControllersForAppearance() const override;
    bool kvManagesAppearanceOfChild(const UIViewController* child) const override { return true; }
    UIEdgeInsets kvInsetsCoveredForChild(const UIViewController* child) const override;

    // A tap on a tab: asks the delegate, selects (a second tap on the
    // selected navigation controller pops it to its root), tells the delegate.
    void kvTabTappedAtIndex(size_t index);
    // Hides the bar while the selected navigation stack holds a controller
    // that hides the bottom bar when pushed.
    void kvUpdateTabBarVisibility();

private:
    void installSelectedView();
    void layoutContent();
    bool isOnScreen() const;

    std::vector<std::shared_ptr<UIViewController>> controllers_;
    size_t selectedIndex_ = NSNotFound;
    mutable std::shared_ptr<UITabBar> tabBar_;
    std::weak_ptr<UITabBarControllerDelegate> delegate_;
};
