/*
 * Keeps the set of visible windows and the key window, and ties each root controller's appearance
 * calls to its window being shown or hidden. One registry, holding weak references, is shared by
 * all windows: setHidden adds and removes entries, makeKeyWindow moves the key, and the
 * UIApplication queries at the end read both. Showing, hiding and swapping roots follow the same
 * pattern of beginning the appearance transition, changing the view tree, then ending it. Windows
 * must be owned by a shared_ptr before they are shown or made key.
 */
#include "UIKit/UIWindow.h"

#include <algorithm>

#include "UIKit/UIApplication.h"
#include "UIKit/UIKitInternal.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"

OBJC_REGISTER(UIWindow);

namespace {

struct Registry {
    std::vector<std::weak_ptr<UIWindow>> visible;
    std::weak_ptr<UIWindow> key;
    // Counts showings, not windows, so a window hidden and shown again gets a higher number.
    uint64_t order = 0;
};

Registry& registry() {
    static Registry r;
    return r;
}

void prune() {
    auto& list = registry().visible;
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }), list.end());
}

}  // namespace

UIWindow::UIWindow() : UIWindow(UIScreen::mainScreen()->bounds()) {}

UIWindow::UIWindow(CGRect frame) : UIView(frame) {
    // Goes straight to the layer because setHidden calls shared_from_this, which needs an owner
    // that does not exist during construction.
    layer()->setHidden(true);
}

UIWindow::~UIWindow() = default;

std::shared_ptr<UIWindow> UIWindow::window() const {
    return KVSharedFromRaw(this);
}

void UIWindow::setRootViewController(const std::shared_ptr<UIViewController>& controller) {
    if (controller == rootViewController_) return;
    auto old = rootViewController_;
    const bool onScreen = !isHidden();
    if (old) {
        // What the old root presents goes away with it.
        if (auto presented = old->presentedViewController()) {
            for (auto p = presented; p; p = p->presentedViewController()) {
                if (auto v = p->viewIfLoaded()) v->removeFromSuperview();
            }
        }
        // A root that has already disappeared gets no second pair of disappearance calls.
        const bool appeared = old->kvAppearanceState() != UIViewController::AppearanceState::Disappeared;
        if (onScreen && appeared) old->beginAppearanceTransition(false, false);
        // Uses viewIfLoaded so that a view is not loaded just to be removed, and leaves it alone
        // if it has since moved to another parent.
        if (auto v = old->viewIfLoaded(); v && v->superview().get() == this) v->removeFromSuperview();
        if (onScreen && appeared) old->endAppearanceTransition();
    }
    rootViewController_ = controller;
    if (!controller) return;
    const auto& view = controller->view();
    view->setFrame(bounds());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    if (onScreen) controller->beginAppearanceTransition(true, false);
    // Index 0 puts the root view behind subviews added directly to the window.
    insertSubviewAtIndex(view, 0);
    if (onScreen) {
        // Laid out before the transition ends, so the controller finds its final geometry when it
        // is told it has appeared.
        layoutIfNeeded();
        controller->endAppearanceTransition();
    }
}

// The old key window resigns while it is still registered as key, and this one is registered
// before becomeKeyWindow, so isKeyWindow() is true inside both hooks.
void UIWindow::makeKeyWindow() {
    auto self = std::static_pointer_cast<UIWindow>(shared_from_this());
    auto& r = registry();
    auto old = r.key.lock();
    if (old == self) return;
    if (old) old->resignKeyWindow();
    r.key = self;
    becomeKeyWindow();
}

bool UIWindow::isKeyWindow() const { return registry().key.lock().get() == this; }

void UIWindow::makeKeyAndVisible() {
    makeKeyWindow();
    setHidden(false);
}

void UIWindow::setHidden(bool hidden) {
    // Returning on no change also keeps a visible window from being listed twice.
    if (hidden == isHidden()) return;
    auto self = std::static_pointer_cast<UIWindow>(shared_from_this());
    auto& r = registry();
    prune();
    // A local reference keeps this root alive and the begin and end calls on the same controller,
    // even if a callback replaces the window's root.
    auto root = rootViewController_;
    if (hidden) {
        const bool appeared = root && root->kvAppearanceState() != UIViewController::AppearanceState::Disappeared;
        if (appeared) root->beginAppearanceTransition(false, false);
        UIView::setHidden(true);
        r.visible.erase(std::remove_if(r.visible.begin(), r.visible.end(),
                                       [&](const auto& w) { return w.lock() == self; }),
                        r.visible.end());
        // A hidden window cannot stay key. No other window is promoted, so kvKeyWindow() is
        // nullptr until one is made key.
        if (r.key.lock() == self) {
            resignKeyWindow();
            r.key.reset();
        }
        if (appeared) root->endAppearanceTransition();
        return;
    }
    if (root) root->beginAppearanceTransition(true, false);
    UIView::setHidden(false);
    // The new number puts a reshown window in front of others at its level.
    shownOrder_ = ++r.order;
    r.visible.push_back(self);
    layoutIfNeeded();
    if (root) root->endAppearanceTransition();
}

// Measures how far the window reaches into each unsafe strip of the screen. With an 844-high
// screen and insets of 47 top and 34 bottom, a window from y 20 to 844 gets 47 - 20 = 27 and 844 -
// 810 = 34; one from 100 to 300 gets -53 and -510, both clamped to 0.
UIEdgeInsets UIWindow::safeAreaInsets() const {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const UIEdgeInsets s = UIScreen::mainScreen()->safeAreaInsets();
    const CGRect f = frame();
    // The inner max keeps the upper bound from falling below 0, since std::clamp requires ordered
    // bounds.
    auto clampTo = [](CGFloat v, CGFloat limit) { return std::clamp<CGFloat>(v, 0, std::max<CGFloat>(limit, 0)); };
    return UIEdgeInsetsMake(clampTo(CGRectGetMinY(screen) + s.top - CGRectGetMinY(f), f.size.height),
                            clampTo(CGRectGetMinX(screen) + s.left - CGRectGetMinX(f), f.size.width),
                            clampTo(CGRectGetMaxY(f) - (CGRectGetMaxY(screen) - s.bottom), f.size.height),
                            clampTo(CGRectGetMaxX(f) - (CGRectGetMaxX(screen) - s.right), f.size.width));
}

std::shared_ptr<UIResponder> UIWindow::nextResponder() const { return UIApplication::sharedApplication(); }

void UIWindow::sendEvent(const std::shared_ptr<UIEvent>& event) {
    if (event) kv::uikit::dispatchTouchEvent(*this, event);
}

// Goes by way of screen coordinates, which are the result when window is null. Point (10, 10) in a
// window at (0, 100) is (10, 110) on the screen and (5, 60) in a window at (5, 50).
CGPoint UIWindow::convertPointToWindow(CGPoint point, const UIWindow* window) const {
    const CGRect f = frame();
    CGPoint screen = CGPointMake(point.x + f.origin.x, point.y + f.origin.y);
    if (!window) return screen;
    const CGRect g = window->frame();
    return CGPointMake(screen.x - g.origin.x, screen.y - g.origin.y);
}

std::vector<std::shared_ptr<UIWindow>> UIWindow::kvVisibleWindows() {
    prune();
    std::vector<std::shared_ptr<UIWindow>> out;
    for (const auto& w : registry().visible) {
        if (auto s = w.lock()) out.push_back(s);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a->windowLevel() != b->windowLevel()) return a->windowLevel() < b->windowLevel();
        return a->shownOrder_ < b->shownOrder_;
    });
    return out;
}

std::shared_ptr<UIWindow> UIWindow::kvKeyWindow() { return registry().key.lock(); }

void UIWindow::kvResetForTesting() {
    // Loops over a returned copy of strong references, because setHidden erases from the
    // registry's own list.
    for (const auto& w : kvVisibleWindows()) w->setHidden(true);
    registry().visible.clear();
    registry().key.reset();
    kv::uikit::resetTouchDispatch();
    kv::uikit::resetKeyboard();
    kvSetFirstResponder(nullptr);
}

// ------------------------------------------------------------------ UIApplication's window queries

std::shared_ptr<UIWindow> UIApplication::keyWindow() { return UIWindow::kvKeyWindow(); }

std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() { return UIWindow::kvVisibleWindows(); }

CGRect UIApplication::statusBarFrame() {
    auto screen = UIScreen::mainScreen();
    return CGRectMake(0, 0, screen->bounds().size.width, screen->statusBarHeight());
}

UIInterfaceOrientation UIApplication::statusBarOrientation() { return UIScreen::interfaceOrientation(); }

UIStatusBarStyle UIApplication::statusBarStyle() {
    auto window = keyWindow();
    auto vc = window ? window->rootViewController() : nullptr;
    if (!vc) return UIStatusBarStyle::Default;
    while (auto presented = vc->presentedViewController()) vc = presented;
    // The presented chain has been followed to its top; now children are asked in turn. The limit
    // of 64 steps ends the walk if controllers refer to each other in a loop.
    for (int guard = 0; guard < 64; ++guard) {
        auto child = vc->childViewControllerForStatusBarStyle();
        if (!child) break;
        vc = child;
    }
    return vc->preferredStatusBarStyle();
}
