// Windows: the roots of view trees on the screen. A window shows its root
// view controller's view, takes the touch events the test driver (or the
// system) sends it, and is registered with the application while visible.
#pragma once

#include <memory>
#include <vector>

#include "UIKit/UIView.h"

class UIViewController;

using UIWindowLevel = CGFloat;
inline constexpr UIWindowLevel UIWindowLevelNormal = 0;
inline constexpr UIWindowLevel UIWindowLevelStatusBar = 1000;
inline constexpr UIWindowLevel UIWindowLevelAlert = 2000;

class UIWindow : public UIView {
    OBJC_CLASS(UIWindow, UIView)
public:
    // A hidden window covering the main screen.
    UIWindow();
    explicit UIWindow(CGRect frame);
    ~UIWindow() override;

    std::shared_ptr<UIViewController> rootViewController() const { return rootViewController_; }
    // Shows the controller's view filling the window. On a visible window
    // the old root disappears and the new one appears (not animated).
    virtual void setRootViewController(const std::shared_ptr<UIViewController>& controller);

    // Makes the window key and shows it; its root controller appears.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    virtual void becomeKeyWindow() {}
    virtual void resignKeyWindow() {}

    UIWindowLevel windowLevel() const { return windowLevel_; }
    void setWindowLevel(UIWindowLevel level) { windowLevel_ = level; }

    // A window shows while not hidden. Windows are held weakly by the
    // application: keep a reference to every window you show.
    void setHidden(bool hidden) override;

    std::shared_ptr<UIWindow> window() const override;
    // The screen's safe-area insets where the window covers them.
    UIEdgeInsets safeAreaInsets() const override;
    std::shared_ptr<UIResponder> nextResponder() const override;

    // Delivers a touch event: to the gesture recognisers of the touched view
    // and its ancestors, then to the view unless a recogniser cancelled its
    // touches.
    virtual void sendEvent(const std::shared_ptr<UIEvent>& event);

    // Converts between the window's coordinates and the screen's.
    CGPoint convertPointToWindow(CGPoint point, const UIWindow* window) const;

    // Visible windows, back to front (by level, then by when they were shown).
    static std::vector<std::shared_ptr<UIWindow>> kvVisibleWindows();
    // The key window, or nullptr.
    static std::shared_ptr<UIWindow> kvKeyWindow();
    // Tests: hides every window and forgets the key window.
    static void kvResetForTesting();

private:
    std::shared_ptr<UIViewController> rootViewController_;
    UIWindowLevel windowLevel_ = UIWindowLevelNormal;
    uint64_t shownOrder_ = 0;
};
