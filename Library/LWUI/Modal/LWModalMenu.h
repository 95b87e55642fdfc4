// Windows that host one popover menu above the whole app and keep
// themselves alive while shown:
// - LWModalMenu: a transparent full-screen window that shows its menu at an
//   anchor rectangle (screen coordinates);
// - LWModalAnimationMenu: the same with an event view behind the menu, which
//   receives the caller's gesture recognisers (so they see only touches
//   outside the menu), and a shrink-and-fade hide;
// - LWImageArrowMenu: its menu draws no arrow; an image view with the
//   caller's arrow picture sits against the menu's edge instead.
// Touches outside the menu reach the window, never the screens below.
//
// Fault mended: hiding a modal menu gives the key window back to the window
// that was key when it was shown (when that one is still shown), instead of
// leaving no key window for the app's screens.
#pragma once

#include <functional>
#include <memory>

#include "LWUI/Popover/LWPopoverMenu.h"
#include "UIKit/CAAnimation.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIWindow.h"

class LWModalMenu : public UIWindow {
    OBJC_CLASS(LWModalMenu, UIWindow)
public:
    static std::shared_ptr<LWModalMenu> initWithMenu(const std::shared_ptr<LWPopoverMenu>& menu);
    explicit LWModalMenu(std::shared_ptr<LWPopoverMenu> menu);
    ~LWModalMenu() override;

    const std::shared_ptr<LWPopoverMenu>& menu() const { return menu_; }
    // Holds itself, becomes key and visible, fades the menu in at the anchor.
    virtual void showFromRect(CGRect rect);
    // Runs the hide hook; its completion hides the window and lets it go.
    void hide();
    virtual void showAnimationWithCompletionBlock(std::function<void()> completion);
    virtual void hideAnimationWithCompletionBlock(std::function<void()> completion);

    bool kvIsHoldingItself() const { return static_cast<bool>(holder_); }
    void kvSetUp() { setUp(); }

protected:
    virtual void setUp();

private:
    std::shared_ptr<LWModalMenu> holder_;
    std::shared_ptr<LWPopoverMenu> menu_;
    std::weak_ptr<UIWindow> previousKeyWindow_;
};

class LWModalAnimationMenu : public LWModalMenu, public CAAnimationDelegate {
    OBJC_CLASS(LWModalAnimationMenu, LWModalMenu)
public:
    static std::shared_ptr<LWModalAnimationMenu> initWithMenu(const std::shared_ptr<LWPopoverMenu>& menu);
    using LWModalMenu::LWModalMenu;

    const std::shared_ptr<UIView>& eventView() const { return eventView_; }
    // On the event view, below the menu.
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void hideAnimationWithCompletionBlock(std::function<void()> completion) override;
    // Runs the stored completion (finished or not), then hides the window.
    void animationDidStop(CAAnimation* animation, bool finished) override;

protected:
    void setUp() override;
    // The shrink-and-fade animations of the menu's layer.
    void addHideAnimations(const std::shared_ptr<CALayer>& layer);
    std::function<void()> completeBlock_;

private:
    std::shared_ptr<UIView> eventView_;
};

class LWImageArrowMenu : public LWModalAnimationMenu {
    OBJC_CLASS(LWImageArrowMenu, LWModalAnimationMenu)
public:
    static std::shared_ptr<LWImageArrowMenu> initWithMenu(const std::shared_ptr<LWPopoverMenu>& menu);
    using LWModalAnimationMenu::LWModalAnimationMenu;

    const std::shared_ptr<UIImage>& arrowImage() const { return arrowImage_; }
    void setArrowImage(const std::shared_ptr<UIImage>& image);
    const std::shared_ptr<UIImageView>& arrowImageView() const { return arrowImageView_; }
    UIEdgeInsets defaultEdageInsets() const { return defaultEdageInsets_; }
    void setDefaultEdageInsets(UIEdgeInsets e) { defaultEdageInsets_ = e; }
    CGRect fromRect() const { return fromRect_; }

    void showFromRect(CGRect rect) override;
    void hideAnimationWithCompletionBlock(std::function<void()> completion) override;
    // Places the arrow picture against the menu's edge, pointing at the anchor.
    void handleMenuArrow();

protected:
    void setUp() override;

private:
    std::shared_ptr<UIImage> arrowImage_;
    std::shared_ptr<UIImageView> arrowImageView_;
    UIEdgeInsets defaultEdageInsets_{0, 0, 0, 0};
    CGRect fromRect_ = CGRectZero;
};
