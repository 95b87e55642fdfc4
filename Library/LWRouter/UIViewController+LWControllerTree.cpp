/*
 * Answers questions about a tree of view controllers and edits it: which child a container shows,
 * which controller is on top, how to remove a page, bring it into view or step back from it. Small
 * helpers tell navigation, tab and plain parents apart; larger operations apply them level by
 * level, down through current children or up through parentViewController. Presentation is
 * followed separately, through presentedViewController. The only state kept here is a
 * mutex-guarded map from class to controller.
 */
#include "LWRouter/UIViewController+LWControllerTree.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "LWRouter/LWControllerRouter.h"

using VC = std::shared_ptr<UIViewController>;

namespace {
// Compares by object identity; -1 stands for absent, so callers must test the sign before casting
// to size_t.
int indexIn(const std::vector<VC>& list, const VC& child) {
    auto it = std::find(list.begin(), list.end(), child);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}
}  // namespace

bool lw_isChileViewControllerVisible(const VC& parent, const VC& child) {
    if (!parent || !child) return false;
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(parent)) return nav->topViewController() == child;
    if (auto tab = std::dynamic_pointer_cast<UITabBarController>(parent)) {
        int index = indexIn(tab->viewControllers(), child);
        return index >= 0 && static_cast<size_t>(index) == tab->selectedIndex();
    }
    // A plain parent counts a child as visible only when it is the sole one: with children [a, b]
    // neither is, although lw_currentChildViewController answers b.
    const auto& children = parent->childViewControllers();
    return children.size() == 1 && children.front() == child;
}

// Looser than the visibility test: any place in a navigation stack or any tab will do, since
// lw_makeViewControllerVisible can switch to it. Plain parents cannot be switched, so there the
// child must already be the sole one.
bool lw_canMakeViewControllerVisible(const VC& parent, const VC& child) {
    if (!parent || !child) return false;
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(parent)) return indexIn(nav->viewControllers(), child) >= 0;
    if (auto tab = std::dynamic_pointer_cast<UITabBarController>(parent)) return indexIn(tab->viewControllers(), child) >= 0;
    return lw_isChileViewControllerVisible(parent, child);
}

void lw_makeViewControllerVisible(const VC& parent, const VC& child, bool animated) {
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(parent)) {
        if (nav->topViewController() == child) return;
        // Pops a copy down to the child, so [a, b, c] with child a becomes [a]. A child that is
        // not in the stack empties the copy, and the controller's own stack is then left alone.
        auto stack = nav->viewControllers();
        while (!stack.empty() && stack.back() != child) stack.pop_back();
        if (!stack.empty()) nav->setViewControllers(std::move(stack), animated);
    } else if (auto tab = std::dynamic_pointer_cast<UITabBarController>(parent)) {
        int index = indexIn(tab->viewControllers(), child);
        if (index >= 0) tab->setSelectedIndex(static_cast<size_t>(index));
    }
}

VC lw_currentChildViewController(const VC& controller) {
    if (!controller) return nullptr;
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(controller)) return nav->topViewController();
    if (auto tab = std::dynamic_pointer_cast<UITabBarController>(controller)) return tab->selectedViewController();
    const auto& children = controller->childViewControllers();
    return children.empty() ? nullptr : children.back();
}

VC lw_applicationRootViewController() {
    auto windows = UIApplication::windows();
    if (windows.empty()) {
        auto key = UIApplication::keyWindow();
        return key ? key->rootViewController() : nullptr;
    }
    return windows.front()->rootViewController();
}

VC lw_topMostController() {
    auto current = lw_applicationRootViewController();
    while (current && current->presentedViewController()) current = current->presentedViewController();
    return current;
}

VC lw_findInstanceAtChildrenByClass(const VC& controller, objc::Class* cls) {
    if (!controller || !cls) return nullptr;
    if (controller->isa()->isSubclassOfClass(cls)) return controller;
    // A navigation controller is searched through its whole stack, covered pages included; tab bar
    // and other controllers through childViewControllers.
    const auto& children = [&]() -> const std::vector<VC>& {
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(controller)) return nav->viewControllers();
        return controller->childViewControllers();
    }();
    for (const auto& child : children)
        if (auto hit = lw_findInstanceAtChildrenByClass(child, cls)) return hit;
    return nullptr;
}

namespace {
// Walks the current children to the end and lets each later hit replace the earlier one, so the
// deepest wins. A navigation controller at the start is taken without asking counts, and stays the
// answer when nothing deeper qualifies.
template <class Pred>
std::shared_ptr<UINavigationController> innerMost(const VC& controller, Pred counts) {
    std::shared_ptr<UINavigationController> found;
    for (auto current = controller; current; current = lw_currentChildViewController(current)) {
        auto nav = std::dynamic_pointer_cast<UINavigationController>(current);
        if (nav && (current == controller || counts(*nav))) found = nav;
    }
    return found;
}
}  // namespace

std::shared_ptr<UINavigationController> lw_innerMostNavigationController(const VC& controller) {
    return innerMost(controller, [](const UINavigationController&) { return true; });
}

std::shared_ptr<UINavigationController> lw_innerMostNavigationControllerWithNavigationBarHidden(const VC& controller,
                                                                                                bool hidden) {
    return innerMost(controller, [hidden](const UINavigationController& nav) { return nav.isNavigationBarHidden() == hidden; });
}

// Only the members of the chain themselves match; a page inside a presented navigation controller
// does not, which is why lw_removeFromControllerTree asks again for the parent.
bool lw_isControllerInPresentedControllerChain(const VC& controller) {
    if (!controller) return false;
    auto key = UIApplication::keyWindow();
    for (auto current = key ? key->rootViewController() : nullptr; current; current = current->presentedViewController())
        if (current == controller) return true;
    return false;
}

bool lw_isInControllerTreeVisiblePath(const VC& controller) {
    if (!controller) return false;
    for (auto current = lw_topMostController(); current; current = lw_currentChildViewController(current))
        if (current == controller) return true;
    return false;
}

VC lw_findInstanceInPresentedControllerTree(objc::Class* cls) {
    auto key = UIApplication::keyWindow();
    for (auto current = key ? key->rootViewController() : nullptr; current; current = current->presentedViewController())
        if (auto hit = lw_findInstanceAtChildrenByClass(current, cls)) return hit;
    return nullptr;
}

namespace {
std::mutex singleInstancesMutex;
// The map holds strong references: a registered controller is kept alive until it is replaced or
// unset with null. Callers take singleInstancesMutex before touching it.
std::map<objc::Class*, VC>& singleInstances() {
    static std::map<objc::Class*, VC> instances;
    return instances;
}
}  // namespace

VC lw_getSingleInstance(objc::Class* cls) {
    std::lock_guard lock(singleInstancesMutex);
    auto it = singleInstances().find(cls);
    return it == singleInstances().end() ? nullptr : it->second;
}

void lw_setSingleInstance(objc::Class* cls, VC controller) {
    std::lock_guard lock(singleInstancesMutex);
    if (controller) singleInstances()[cls] = std::move(controller);
    else singleInstances().erase(cls);
}

void lw_removeFromNavigationController(const VC& controller) {
    auto nav = controller ? controller->navigationController() : nullptr;
    if (!nav) return;
    // Edits a copy and hands it back whole, so a controller in the middle of the stack can go
    // while those above it stay.
    auto stack = nav->viewControllers();
    stack.erase(std::remove(stack.begin(), stack.end(), controller), stack.end());
    nav->setViewControllers(std::move(stack), false);
}

void lw_removeFromPresentedControllerChain(const VC& controller, const std::function<void(bool removed)>& completion) {
    auto done = [&completion](bool removed) {
        if (completion) completion(removed);
    };
    if (!controller) return done(false);
    auto presenter = controller->presentingViewController();
    auto presented = controller->presentedViewController();
    // In a chain A, B, C, removing B dismisses C from B, then B from A, and lets A present C. A
    // has to be free before it can present again, and the local presented keeps C alive in
    // between.
    if (presenter && presented) {
        controller->dismissViewControllerAnimated(false);
        presenter->dismissViewControllerAnimated(false);
        presenter->presentViewController(presented, false);
    } else if (presenter) {
        presenter->dismissViewControllerAnimated(false);
    } else if (presented) {
        controller->dismissViewControllerAnimated(false);
    }
    done(true);
}

void lw_removeFromControllerTree(const VC& controller, const std::function<void(bool removed)>& completion) {
    auto done = [&completion](bool removed) {
        if (completion) completion(removed);
    };
    if (!controller) return done(false);
    // A page in a container is removed by removing the container, and only when the container's
    // stack holds a single page; with more pages the answer is false and nothing changes.
    if (auto adopter = std::dynamic_pointer_cast<LWContainerViewControllerProtocol>(controller)) {
        if (auto container = adopter->containerController()) {
            if (container->rootNavigationController()->viewControllers().size() == 1)
                return lw_removeFromControllerTree(container, completion);
            return done(false);
        }
    }
    if (lw_isControllerInPresentedControllerChain(controller)) return lw_removeFromPresentedControllerChain(controller, completion);
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(controller->parentViewController())) {
        // The last page of a navigation controller is not taken out, as that would leave the stack
        // empty. Instead the whole navigation controller goes when it is itself in the
        // presentation chain.
        if (nav->viewControllers().size() >= 2) {
            lw_removeFromNavigationController(controller);
            return done(true);
        }
        if (lw_isControllerInPresentedControllerChain(nav)) return lw_removeFromPresentedControllerChain(nav, completion);
    }
    done(false);
}

// Counts the changes needed: one for a presented controller, one per ancestor that does not show
// its child. Only a count of 1 allows animation; a page that presents a sheet and sits behind
// another tab counts 2, one already in view 0, and both give false. The controller must not be
// null.
bool lw_canClearToTopUseAnimation(const VC& controller) {
    int count = controller->presentedViewController() ? 1 : 0;
    for (auto child = controller, parent = controller->parentViewController(); parent;
         child = parent, parent = parent->parentViewController())
        if (!lw_isChileViewControllerVisible(parent, child)) ++count;
    return count == 1;
}

bool lw_clearToTop(const VC& controller, bool animated) {
    if (!controller) return false;
    // Decided before the dismissal, which would change the count.
    const bool animate = animated && lw_canClearToTopUseAnimation(controller);
    if (controller->presentedViewController()) controller->dismissViewControllerAnimated(animate);
    // Every level is checked before any container is switched, so a false answer leaves stacks and
    // tabs as they were; the dismissal above has already been requested by then.
    for (auto child = controller, parent = controller->parentViewController(); parent;
         child = parent, parent = parent->parentViewController())
        if (!lw_canMakeViewControllerVisible(parent, child)) return false;
    for (auto child = controller, parent = controller->parentViewController(); parent;
         child = parent, parent = parent->parentViewController())
        lw_makeViewControllerVisible(parent, child, animate);
    return true;
}

VC lw_rootViewController(const VC& controller) {
    auto current = controller;
    while (current && current->parentViewController()) current = current->parentViewController();
    return current;
}

bool lw_back(const VC& controller) {
    if (!controller) return false;
    if (auto nav = controller->navigationController(); nav && nav->viewControllers().size() >= 2) {
        nav->popViewControllerAnimated(true);
        return true;
    }
    if (auto adopter = std::dynamic_pointer_cast<LWContainerViewControllerProtocol>(controller)) {
        if (auto container = adopter->containerController()) {
            if (auto outer = container->navigationController(); outer && outer->viewControllers().size() >= 2) {
                outer->popViewControllerAnimated(true);
                return true;
            }
        }
    }
    if (auto presenter = controller->presentingViewController()) {
        presenter->dismissViewControllerAnimated(true, [] {});
        return true;
    }
    return false;
}
