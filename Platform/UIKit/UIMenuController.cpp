/*
 * Keeps one shared edit menu that is either hidden or shown, and announces its changes through
 * notifications. setMenuVisible checks that there is something to show, takes a snapshot of the
 * items the first responder accepts and flips visible_; finishTransition then posts the did-
 * notification at once or after the fade. generation_ ties a delayed notification to the change
 * that asked for it. kvChooseItem works from the snapshot, so later changes to menuItems_ don't
 * affect a menu already showing.
 */
#include "UIKit/UIMenuController.h"

#include "UIKit/KVTargetAction.h"
#include "Foundation/NSNotificationCenter.h"
#include "UIKit/UIKitInternal.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(UIMenuController);

std::shared_ptr<UIMenuController> UIMenuController::sharedMenuController() {
    // Never destroyed: views torn down at exit still empty its items.
    static const auto* menu = new std::shared_ptr<UIMenuController>(std::make_shared<UIMenuController>());
    return *menu;
}

void UIMenuController::setTargetRect(CGRect rect, const std::shared_ptr<UIView>& view) {
    targetRect_ = rect;
    targetView_ = view;
}

void UIMenuController::setMenuVisible(bool visible, bool animated) {
    // Asking for the current state does nothing, so a second show does not filter the items again;
    // hide first to refresh them.
    if (visible == visible_) return;
    auto center = NSNotificationCenter::defaultCenter();
    auto self = shared_from_this();
    if (visible) {
        auto view = targetView_.lock();
        auto window = view ? view->window() : nullptr;
        if (!window || window->isHidden()) return;
        auto responder = UIResponder::currentFirstResponder();
        if (!responder) return;
        std::vector<std::shared_ptr<UIMenuItem>> shown;
        for (const auto& item : menuItems_) {
            if (item && !item->action().empty() && responder->canPerformAction(item->action(), self)) {
                shown.push_back(item);
            }
        }
        if (shown.empty()) return;
        // Posted only after the checks above have passed, and while visible_ is still false and
        // shownItems_ still holds its old contents.
        center->postNotificationName(UIMenuControllerWillShowMenuNotification, self);
        shownItems_ = std::move(shown);
    } else {
        center->postNotificationName(UIMenuControllerWillHideMenuNotification, self);
        shownItems_.clear();
    }
    visible_ = visible;
    finishTransition(visible, animated);
}

void UIMenuController::finishTransition(bool visible, bool animated) {
    // If a show takes generation 1 and a hide within the 0.1 s fade takes 2, the show's callback
    // finds 2, not 1, and stays silent.
    const uint64_t generation = ++generation_;
    const std::string& name = visible ? UIMenuControllerDidShowMenuNotification : UIMenuControllerDidHideMenuNotification;
    auto post = [weak = weak_from_this(), generation, name] {
        auto self = weak.lock();
        // A later show or hide took over: its own did- notification follows.
        if (!self || static_cast<UIMenuController&>(*self).generation_ != generation) return;
        NSNotificationCenter::defaultCenter()->postNotificationName(name, self);
    };
    if (animated) {
        kv::uikit::afterAnimation(kFadeDuration, post);
    } else {
        post();
    }
}

void UIMenuController::showMenuFromView(const std::shared_ptr<UIView>& view, CGRect rect) {
    setTargetRect(rect, view);
    setMenuVisible(true, true);
}

void UIMenuController::hideMenu() { setMenuVisible(false, true); }

void UIMenuController::hideMenuFromView(const std::shared_ptr<UIView>& view) {
    // Without the null test, a null view would equal a target that has gone, since lock() then
    // gives nullptr too.
    if (view && view == targetView_.lock()) hideMenu();
}

std::vector<std::shared_ptr<UIMenuItem>> UIMenuController::kvVisibleItems() const {
    return visible_ ? shownItems_ : std::vector<std::shared_ptr<UIMenuItem>>{};
}

bool UIMenuController::kvChooseItem(const std::string& title) {
    if (!visible_) return false;
    std::shared_ptr<UIMenuItem> chosen;
    for (const auto& item : shownItems_) {
        if (item->title() == title) {
            chosen = item;
            break;
        }
    }
    if (!chosen) return false;
    const SEL action = chosen->action();
    auto self = shared_from_this();
    // Hiding clears shownItems_; chosen and action are held locally, so they outlast it.
    setMenuVisible(false, true);
    KVPerformAction(action, nullptr, self, nullptr);
    return true;
}

void UIMenuController::kvResetForTesting() {
    auto menu = sharedMenuController();
    // A new generation silences any did- notification still waiting for its fade.
    ++menu->generation_;
    menu->visible_ = false;
    menu->menuItems_.clear();
    menu->shownItems_.clear();
    menu->targetView_.reset();
    menu->targetRect_ = CGRectZero;
}
