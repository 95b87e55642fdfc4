// View controllers: a view loaded on demand, the appearance lifecycle,
// containment of child controllers, modal presentation, and the items that
// navigation and tab bar controllers show for them.
//
// Appearance callbacks go out in the platform's order:
//  - push, pop, tab switch, root change: the old controller's
//    viewWillDisappear, the new one's viewWillAppear, (layout), then the old
//    one's viewDidDisappear and the new one's viewDidAppear;
//  - full-screen presentation: presenter viewWillDisappear, presented
//    viewWillAppear, presented viewDidAppear, presenter viewDidDisappear;
//  - dismissal: presented viewWillDisappear, presenter viewWillAppear,
//    presented viewDidDisappear, presenter viewDidAppear;
//  - a parent's callback comes first, then its children's (the visible
//    child of a container, the children of a plain controller whose views
//    are in its view).
// Non-animated transitions run to their end before the call returns;
// animated ones end on the run loop after their duration (KVClock).
//
// viewDidLoad and the four appearance callbacks are sent through the method
// table ("viewDidLoad", "viewWillAppear:", ...), so they can be replaced at
// run time; subclasses override the virtual members and call the base.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UIKit/UIModalPresentationStyle.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewControllerTransitionCoordinator.h"

class UINavigationController;
class UITabBarController;
class UINavigationItem;
class UITabBarItem;

enum class UIModalTransitionStyle { CoverVertical = 0, FlipHorizontal, CrossDissolve, PartialCurl };
enum class UIStatusBarStyle { Default = 0, LightContent = 1, DarkContent = 3 };

using UIInterfaceOrientationMask = unsigned;
inline constexpr UIInterfaceOrientationMask UIInterfaceOrientationMaskPortrait = 1u << 1;
inline constexpr UIInterfaceOrientationMask UIInterfaceOrientationMaskLandscapeLeft = 1u << 4;
inline constexpr UIInterfaceOrientationMask UIInterfaceOrientationMaskLandscapeRight = 1u << 3;
inline constexpr UIInterfaceOrientationMask UIInterfaceOrientationMaskPortraitUpsideDown = 1u << 2;
inline constexpr UIInterfaceOrientationMask UIInterfaceOrientationMaskAllButUpsideDown = (1u << 1) | (1u << 3) | (1u << 4);
inline constexpr UIInterfaceOrientationMask UIInterfaceOrientationMaskAll = 0x1Eu;

// Signatures of the lifecycle methods in the method table.
using UIViewControllerDidLoadSig = void();
using UIViewControllerAppearanceSig = void(bool animated);

class UIViewController : public UIResponder {
    OBJC_CLASS(UIViewController, UIResponder)
public:
    UIViewController();
    ~UIViewController() override;

    // ------------------------------------------------------------ the view
    // The root view, loaded on first use (loadView, then viewDidLoad).
    const std::shared_ptr<UIView>& view();
    std::shared_ptr<UIView> viewIfLoaded() const { return view_; }
    void setView(std::shared_ptr<UIView> view);
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded() { (void)view(); }
    // Makes the view; the default is a plain view filling the screen.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    // Around the root view's layoutSubviews.
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    // The view's safe-area insets changed since its last layout; it is
    // laid out again.
    virtual void viewSafeAreaInsetsDidChange() {}
    virtual void didReceiveMemoryWarning() {}

    // ------------------------------------------------------------ appearance
    enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };
    AppearanceState kvAppearanceState() const { return appearance_; }
    // Starts an appearance change: viewWillAppear / viewWillDisappear, then
    // the same for the children that follow this controller. Repeated or
    // contradicting calls are ignored as the platform ignores them.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    // Ends it: viewDidAppear / viewDidDisappear, then the children's.
    void endAppearanceTransition();
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    bool isMovingToParentViewController() const { return movingToParent_; }
    bool isMovingFromParentViewController() const { return movingFromParent_; }

    // ------------------------------------------------------------ containment
    const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return children_; }
    // Adds a child (calls its willMoveToParentViewController; the caller
    // adds its view and calls didMoveToParentViewController).
    virtual void addChildViewController(const std::shared_ptr<UIViewController>& child);
    // Removes from the parent (the caller calls willMoveToParentViewController
    // first; didMoveToParentViewController(nullptr) comes from here).
    virtual void removeFromParentViewController();
    virtual void willMoveToParentViewController(const std::shared_ptr<UIViewController>& parent) {}
    virtual void didMoveToParentViewController(const std::shared_ptr<UIViewController>& parent) {}
    std::shared_ptr<UIViewController> parentViewController() const { return KVSharedFromRaw(parent_); }
    UIViewController* kvParentRaw() const { return parent_; }
    // The nearest ancestor that is a navigation / tab bar controller.
    std::shared_ptr<UINavigationController> navigationController() const;
    std::shared_ptr<UITabBarController> tabBarController() const;

    // ------------------------------------------------------------ presentation
    // Presents from the outermost ancestor of the receiver. Refused (logged;
    // the completion is not called) when that one already presents a
    // controller or its view is not in a window, and for a controller that
    // is already presented or has a parent.
    virtual void presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                                       std::function<void()> completion = {});
    // Dismisses what the receiver (or its outermost ancestor) presents, with
    // everything above it; a controller that presents nothing dismisses
    // itself through its presenter. The completion runs when it is done.
    virtual void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    std::shared_ptr<UIViewController> presentedViewController() const;
    std::shared_ptr<UIViewController> presentingViewController() const;
    UIModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
    void setModalPresentationStyle(UIModalPresentationStyle style) { modalPresentationStyle_ = style; }
    UIModalTransitionStyle modalTransitionStyle() const { return modalTransitionStyle_; }
    void setModalTransitionStyle(UIModalTransitionStyle style) { modalTransitionStyle_ = style; }
    // The coordinator of the transition this controller (or an ancestor)
    // takes part in, or nullptr.
    std::shared_ptr<UIViewControllerTransitionCoordinator> transitionCoordinator() const;

    // ------------------------------------------------------------ items
    // Setting the title also titles the navigation item and the tab bar item.
    const std::string& title() const { return title_; }
    virtual void setTitle(std::string title);
    const std::shared_ptr<UINavigationItem>& navigationItem() const;
    std::shared_ptr<UITabBarItem> tabBarItem() const;
    void setTabBarItem(std::shared_ptr<UITabBarItem> item) { tabBarItem_ = std::move(item); }
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }
    UIEdgeInsets additionalSafeAreaInsets() const { return additionalSafeAreaInsets_; }
    void setAdditionalSafeAreaInsets(UIEdgeInsets insets);
    unsigned edgesForExtendedLayout() const { return edgesForExtendedLayout_; }
    void setEdgesForExtendedLayout(unsigned edges) { edgesForExtendedLayout_ = edges; }
    bool automaticallyAdjustsScrollViewInsets() const { return automaticallyAdjustsScrollViewInsets_; }
    void setAutomaticallyAdjustsScrollViewInsets(bool v) { automaticallyAdjustsScrollViewInsets_ = v; }

    // ------------------------------------------------------------ status bar
    virtual UIStatusBarStyle preferredStatusBarStyle() const { return UIStatusBarStyle::Default; }
    virtual bool prefersStatusBarHidden() const { return false; }
    virtual std::shared_ptr<UIViewController> childViewControllerForStatusBarStyle() const { return nullptr; }
    virtual std::shared_ptr<UIViewController> childViewControllerForStatusBarHidden() const { return nullptr; }
    // Asks the application to read the status bar preferences again.
    void setNeedsStatusBarAppearanceUpdate();
    virtual bool shouldAutorotate() const { return true; }
    virtual UIInterfaceOrientationMask supportedInterfaceOrientations() const {
        return UIInterfaceOrientationMaskAllButUpsideDown;
    }
    virtual UIInterfaceOrientation preferredInterfaceOrientationForPresentation() const {
        return UIInterfaceOrientation::Portrait;
    }

    std::shared_ptr<UIResponder> nextResponder() const override;

    // ------------------------------------------------------------ internals
    // Children whose appearance follows this controller's.
    virtual std::vector<std::shared_ptr<UIViewController>> kvChildViewControllersForAppearance() const;
    // Containers that run their children's appearance themselves answer true.
    virtual bool kvManagesAppearanceOfChild(const UIViewController* child) const { return false; }
    // The insets a container's bars cover over the child's root view.
    virtual UIEdgeInsets kvInsetsCoveredForChild(const UIViewController* child) const { return UIEdgeInsetsZero; }
    // Called by the root view when it enters or leaves a window.
    void kvViewDidMoveToWindow(UIViewKey);
    // Set by the navigation controller around its push and pop transitions.
    void kvSetTransitionCoordinator(UINavigationControllerKey, std::shared_ptr<UIViewControllerTransitionCoordinator> c) {
        coordinator_ = std::move(c);
    }
    void kvSetMovingToParent(UINavigationControllerKey, bool v) { movingToParent_ = v; }
    void kvSetMovingFromParent(UINavigationControllerKey, bool v) { movingFromParent_ = v; }
    // Sent through the method table.
    void kvSendViewDidLoad();
    void kvSendViewWillAppear(bool animated);
    void kvSendViewDidAppear(bool animated);
    void kvSendViewWillDisappear(bool animated);
    void kvSendViewDidDisappear(bool animated);

private:
    struct Presentation;
    // The outermost ancestor through parentViewController (the receiver when none).
    std::shared_ptr<UIViewController> rootAncestor() const;
    // Ends a running presentation or dismissal of this presenter at once.
    void finishPresentationTransition();
    void forwardAppearance(bool begin);
    void runDismissal(bool animated, std::function<void()> completion);

    std::shared_ptr<UIView> view_;
    bool loadingView_ = false;
    AppearanceState appearance_ = AppearanceState::Disappeared;
    bool appearanceAnimated_ = false;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    bool movingToParent_ = false;
    bool movingFromParent_ = false;
    std::vector<std::shared_ptr<UIViewController>> children_;
    UIViewController* parent_ = nullptr;  // cleared by the parent's destructor
    std::shared_ptr<UIViewController> presented_;
    std::weak_ptr<UIViewController> presenting_;
    std::shared_ptr<Presentation> presentation_;  // the running presentation / dismissal
    // Where this presenter's view was when a full-screen presentation took
    // it off screen (it goes back there on dismissal).
    bool coveredByPresentation_ = false;
    std::weak_ptr<UIView> coveredViewSuperview_;
    UIModalPresentationStyle modalPresentationStyle_ = UIModalPresentationStyle::Automatic;
    UIModalTransitionStyle modalTransitionStyle_ = UIModalTransitionStyle::CoverVertical;
    std::shared_ptr<UIViewControllerTransitionCoordinator> coordinator_;
    std::string title_;
    mutable std::shared_ptr<UINavigationItem> navigationItem_;
    mutable std::shared_ptr<UITabBarItem> tabBarItem_;
    bool hidesBottomBarWhenPushed_ = false;
    UIEdgeInsets additionalSafeAreaInsets_{};
    unsigned edgesForExtendedLayout_ = 0xF;
    bool automaticallyAdjustsScrollViewInsets_ = true;
};

// Durations of the platform's own transitions (seconds of KVClock).
inline constexpr double UINavigationControllerHideShowBarDuration = 0.2;
inline constexpr double KVPushPopTransitionDuration = 0.35;
inline constexpr double KVModalTransitionDuration = 0.4;

// The style a presentation resolves to: Automatic is a page sheet from
// system version 13 on, full screen before.
UIModalPresentationStyle KVResolvedPresentationStyle(UIModalPresentationStyle style);
// Whether that style takes the presenter off screen.
bool KVPresentationCoversPresenter(UIModalPresentationStyle style);
