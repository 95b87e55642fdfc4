// Walking and editing the tree of view controllers: presentation chains,
// navigation stacks, tab bars and child controllers.
#pragma once

#include <functional>
#include <memory>

#include "UIKit/UIKit.h"

// Per container kind: a navigation controller's current child is its top, a
// tab bar controller's its selected controller, any other's its last child.
bool lw_isChileViewControllerVisible(const std::shared_ptr<UIViewController>& parent,
                                     const std::shared_ptr<UIViewController>& child);
bool lw_canMakeViewControllerVisible(const std::shared_ptr<UIViewController>& parent,
                                     const std::shared_ptr<UIViewController>& child);
void lw_makeViewControllerVisible(const std::shared_ptr<UIViewController>& parent,
                                  const std::shared_ptr<UIViewController>& child, bool animated);
std::shared_ptr<UIViewController> lw_currentChildViewController(const std::shared_ptr<UIViewController>& controller);

// The root controller of the application's first window.
std::shared_ptr<UIViewController> lw_applicationRootViewController();
// From the application root, the last controller of its presentation chain.
std::shared_ptr<UIViewController> lw_topMostController();
// The receiver when of that class (or a subclass), else the first hit depth first.
std::shared_ptr<UIViewController> lw_findInstanceAtChildrenByClass(const std::shared_ptr<UIViewController>& controller,
                                                                   objc::Class* cls);
bool lw_isControllerInPresentedControllerChain(const std::shared_ptr<UIViewController>& controller);
void lw_removeFromPresentedControllerChain(const std::shared_ptr<UIViewController>& controller,
                                           const std::function<void(bool removed)>& completion);
bool lw_canClearToTopUseAnimation(const std::shared_ptr<UIViewController>& controller);
// The outermost ancestor through parentViewController.
std::shared_ptr<UIViewController> lw_rootViewController(const std::shared_ptr<UIViewController>& controller);

// The deepest navigation controller on the visible path from `controller`.
std::shared_ptr<UINavigationController> lw_innerMostNavigationController(
    const std::shared_ptr<UIViewController>& controller);
// The deepest one on the visible path whose bar has that hidden state.
std::shared_ptr<UINavigationController> lw_innerMostNavigationControllerWithNavigationBarHidden(
    const std::shared_ptr<UIViewController>& controller, bool hidden);

// Whether the controller is on the path the key window shows.
bool lw_isInControllerTreeVisiblePath(const std::shared_ptr<UIViewController>& controller);

// The first controller of that class in the trees of the key window's
// presentation chain, or nullptr.
std::shared_ptr<UIViewController> lw_findInstanceInPresentedControllerTree(objc::Class* cls);

// One instance per class for the process.
std::shared_ptr<UIViewController> lw_getSingleInstance(objc::Class* cls);
void lw_setSingleInstance(objc::Class* cls, std::shared_ptr<UIViewController> controller);

// Takes the controller out of its navigation stack (not animated).
void lw_removeFromNavigationController(const std::shared_ptr<UIViewController>& controller);

// Takes the controller out of the tree: dismissed when presented, popped out
// of its navigation stack, or removed from its parent. completion(removed).
void lw_removeFromControllerTree(const std::shared_ptr<UIViewController>& controller,
                                 const std::function<void(bool removed)>& completion);

// Makes the controller visible where it is: dismisses what it presents and
// switches its containers to it. Answers whether it was made visible.
bool lw_clearToTop(const std::shared_ptr<UIViewController>& controller, bool animated);

// The back action of every page: pop its stack, else its container's stack,
// else dismiss it. Answers whether a step was taken.
bool lw_back(const std::shared_ptr<UIViewController>& controller);
