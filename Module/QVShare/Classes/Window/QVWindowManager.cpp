/*
 * Holds one overlay window from the first show until a fade-out completes. A show reuses the
 * window still held and raises its alpha; a release only starts the fade, and the completion block
 * does the teardown.
 */
#include "QVShare/Classes/Window/QVWindowManager.h"

#include "UIKit/UIApplication.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"

namespace {
constexpr double kFadeDuration = 0.2;
}

std::shared_ptr<QVWindowManager> QVWindowManager::sharedInstance() {
    static auto manager = std::shared_ptr<QVWindowManager>(new QVWindowManager);
    return manager;
}

std::shared_ptr<QVAlertOverlayWindow> QVWindowManager::overlayWindow() {
    if (!overlayWindow_) overlayWindow_ = std::make_shared<QVAlertOverlayWindow>(UIScreen::mainScreen()->bounds());
    return overlayWindow_;
}

void QVWindowManager::configToShowAlertWindow(const std::shared_ptr<UIViewController>& controller) {
    auto window = overlayWindow();
    // The comparison matters when a panel replaces another: the overlay itself may be key then,
    // and must not be recorded as the app's window.
    if (auto key = UIApplication::keyWindow(); key && key != window) appWindow_ = key;
    ++generation_;
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    UIView::animateWithDuration(kFadeDuration, [window] { window->setAlpha(1); });
}

void QVWindowManager::releaseWindow() {
    auto window = overlayWindow_;
    if (!window) return;
    // Captured by value: if show 1 is released and show 2 arrives during the fade, 1 differs from
    // 2 and the teardown is skipped.
    const uint64_t generation = generation_;
    UIView::animateWithDuration(
        kFadeDuration, [window] { window->setAlpha(0); },
        [this, window, generation](bool) {
            // A panel shown meanwhile keeps the window; a second release of
            // the same panel finds nothing left to drop.
            if (generation != generation_ || overlayWindow_ != window) return;
            window->setRootViewController(nullptr);
            window->setHidden(true);
            overlayWindow_.reset();
            if (auto app = appWindow_.lock()) app->makeKeyAndVisible();
        });
}
