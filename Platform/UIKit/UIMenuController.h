// The shared edit menu: a row of commands (menu items) shown above a target
// rectangle of a view. Its items are filtered through the first responder's
// canPerformAction when it shows, and choosing one sends the item's action
// along the responder chain from the first responder, then hides the menu.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Graphics/CGGeometry.h"
#include "Runtime/Runtime.h"
#include "UIKit/UIMenuItem.h"

class UIView;

inline const std::string UIMenuControllerWillShowMenuNotification = "UIMenuControllerWillShowMenuNotification";
inline const std::string UIMenuControllerDidShowMenuNotification = "UIMenuControllerDidShowMenuNotification";
inline const std::string UIMenuControllerWillHideMenuNotification = "UIMenuControllerWillHideMenuNotification";
inline const std::string UIMenuControllerDidHideMenuNotification = "UIMenuControllerDidHideMenuNotification";

class UIMenuController : public NSObject {
    OBJC_CLASS(UIMenuController, NSObject)
public:
    // The one edit menu of the process (made once, never destroyed).
    static std::shared_ptr<UIMenuController> sharedMenuController();

    const std::vector<std::shared_ptr<UIMenuItem>>& menuItems() const { return menuItems_; }
    void setMenuItems(std::vector<std::shared_ptr<UIMenuItem>> items) { menuItems_ = std::move(items); }

    bool isMenuVisible() const { return visible_; }
    // setMenuVisible:animated:. Showing needs a target rectangle in a view
    // that is in a window and a first responder that can perform at least
    // one item; otherwise nothing happens. Showing or hiding posts the
    // will- and did- notifications (object: the menu controller); the did-
    // one follows after the short fade (kFadeDuration of KVClock, on the main
    // run loop) when animated, at once otherwise.
    void setMenuVisible(bool visible, bool animated);
    // The menuVisible property's setter: not animated.
    void setMenuVisible(bool visible) { setMenuVisible(visible, false); }

    // setTargetRect:inView: (rect in view's coordinates; the view is held weakly).
    void setTargetRect(CGRect rect, const std::shared_ptr<UIView>& view);
    // showMenuFromView:rect: (target and show, animated) and hideMenu.
    void showMenuFromView(const std::shared_ptr<UIView>& view, CGRect rect);
    void hideMenu();
    void hideMenuFromView(const std::shared_ptr<UIView>& view);

    // The items shown right now (those the first responder can perform);
    // empty while hidden.
    std::vector<std::shared_ptr<UIMenuItem>> kvVisibleItems() const;
    // Tests and the driver: chooses the shown item with that title as a
    // finger would: the menu hides, then its action goes to the first
    // responder's chain with the menu controller as sender. False when the
    // menu is hidden or no shown item has that title.
    bool kvChooseItem(const std::string& title);
    // The view the menu points at (nullptr when gone) and the rectangle in it.
    std::shared_ptr<UIView> kvTargetView() const { return targetView_.lock(); }
    CGRect kvTargetRect() const { return targetRect_; }
    // Tests: hidden at once (no notifications), no items, no target.
    static void kvResetForTesting();

    static constexpr double kFadeDuration = 0.1;

private:
    void finishTransition(bool visible, bool animated);

    std::vector<std::shared_ptr<UIMenuItem>> menuItems_;
    std::vector<std::shared_ptr<UIMenuItem>> shownItems_;
    std::weak_ptr<UIView> targetView_;
    CGRect targetRect_{};
    bool visible_ = false;
    uint64_t generation_ = 0;
};
