#include "JQUI/Feedback/JQBlurWindow.h"

#include "UIKit/UIScreen.h"

OBJC_REGISTER(JQBlurWindow);

JQBlurWindow::JQBlurWindow() : JQBlurWindow(UIScreen::mainScreen()->bounds()) {}

JQBlurWindow::JQBlurWindow(CGRect frame) : LWModalWindow(frame) {
    // The blur covers the window's own area (its bounds): a window placed
    // away from the screen's origin still has its backdrop under it.
    blurView_ = std::make_shared<MCBlurView>(1, bounds());
    insertSubviewAtIndex(blurView_, 0);
}

void JQBlurWindow::showAnimationWithCompletionBlock(std::function<void()> completion) {
    makeKeyAndVisible();
    auto blur = blurView_;
    if (blur) blur->setAlpha(0);
    // The animation holds the window until it ends, as the platform's
    // animation block does.
    auto self = std::static_pointer_cast<JQBlurWindow>(shared_from_this());
    UIView::animateWithDuration(
        kFadeDuration, [blur] { if (blur) blur->setAlpha(1); },
        [self, completion = std::move(completion)](bool) {
            if (completion) completion();
        });
}

void JQBlurWindow::hideAnimationWithCompletionBlock(std::function<void()> completion) {
    auto blur = blurView_;
    auto self = std::static_pointer_cast<JQBlurWindow>(shared_from_this());
    UIView::animateWithDuration(
        kFadeDuration, [blur] { if (blur) blur->setAlpha(0); },
        [self, completion = std::move(completion)](bool) {
            if (!completion) return;
            completion();
            self->setHidden(true);
        });
}
