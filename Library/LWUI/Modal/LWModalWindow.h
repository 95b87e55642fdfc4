// A transparent window that puts something above the whole app and keeps
// itself alive while it is shown, so a caller may show it and let it go.
// `show` and `hide` run two overridable animation hooks; a subclass that
// animates must run the hook's completion when its animation ends (the hide
// completion is what hides the window and lets it go).
#pragma once

#include <functional>
#include <memory>

#include "UIKit/UIWindow.h"

class LWModalWindow : public UIWindow {
    OBJC_CLASS(LWModalWindow, UIWindow)
public:
    // A hidden window covering the main screen, with a clear background.
    LWModalWindow();
    explicit LWModalWindow(CGRect frame);
    ~LWModalWindow() override;

    // Holds itself, becomes key and visible, then runs the show hook without
    // a completion. The window must be owned by a shared_ptr.
    void show();
    // Runs the hide hook with a completion that hides the window and drops
    // the self-reference.
    void hide();

    // The base runs the completion at once when one is given.
    virtual void showAnimationWithCompletionBlock(std::function<void()> completion);
    virtual void hideAnimationWithCompletionBlock(std::function<void()> completion);

    // True while the window holds itself (between show and the end of hide).
    bool kvIsHoldingItself() const { return static_cast<bool>(holder_); }

private:
    std::shared_ptr<LWModalWindow> holder_;  // set while shown
};
