/*
 * Puts a controller into its own alert-level window and takes it down again. show() has to note
 * the key window before making its own window key, since release() hands the key status back to
 * it.
 */
#include "QVCart/QVCartPanelWindow.h"

#include "UIKit/UIScreen.h"

QVCartPanelWindow& QVCartPanelWindow::sharedInstance() {
    static QVCartPanelWindow instance;
    return instance;
}

void QVCartPanelWindow::show(const std::shared_ptr<UIViewController>& controller) {
    if (!window_) {
        previousKey_ = UIWindow::kvKeyWindow();
        window_ = std::make_shared<UIWindow>();
        window_->setFrame(UIScreen::mainScreen()->bounds());
        window_->setWindowLevel(UIWindowLevelAlert);
        window_->setAlpha(0);
    }
    window_->setRootViewController(controller);
    window_->makeKeyAndVisible();
    auto window = window_;
    UIView::animateWithDuration(0.2, [window] { window->setAlpha(1); });
}

void QVCartPanelWindow::release() {
    auto window = window_;
    if (!window) return;
    // Cleared before the fade so that a second release() returns at once; the captured copy keeps
    // the window alive until the animation ends.
    window_.reset();
    auto previous = previousKey_.lock();
    UIView::animateWithDuration(0.2, [window] { window->setAlpha(0); },
                                [window, previous](bool) {
                                    window->setRootViewController(nullptr);
                                    window->setHidden(true);
                                    if (previous) previous->makeKeyAndVisible();
                                });
}
