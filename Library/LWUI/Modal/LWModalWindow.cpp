#include "LWUI/Modal/LWModalWindow.h"

#include "UIKit/UIScreen.h"

OBJC_REGISTER(LWModalWindow);

LWModalWindow::LWModalWindow() : LWModalWindow(UIScreen::mainScreen()->bounds()) {}

LWModalWindow::LWModalWindow(CGRect frame) : UIWindow(frame) { setBackgroundColor(UIColor::clearColor()); }

LWModalWindow::~LWModalWindow() = default;

void LWModalWindow::show() {
    holder_ = std::static_pointer_cast<LWModalWindow>(shared_from_this());
    makeKeyAndVisible();
    showAnimationWithCompletionBlock(nullptr);
}

void LWModalWindow::hide() {
    // The completion may come long after this call (or never); it holds the
    // window only weakly so that a hook which drops it lets the window go
    // once nothing else holds it.
    std::weak_ptr<LWModalWindow> weak = std::static_pointer_cast<LWModalWindow>(shared_from_this());
    hideAnimationWithCompletionBlock([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->setHidden(true);
        self->holder_.reset();
    });
}

void LWModalWindow::showAnimationWithCompletionBlock(std::function<void()> completion) {
    if (completion) completion();
}

void LWModalWindow::hideAnimationWithCompletionBlock(std::function<void()> completion) {
    if (completion) completion();
}
