// The overlay window the quantity panel runs in: one window above the app
// at alert level, made on first use, whose root is the panel's controller.
// It fades in over 0.2 s; release() fades it out, drops the controller and
// gives the key status back to the window that had it.
#pragma once

#include <memory>

#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

class QVCartPanelWindow {
public:
    static QVCartPanelWindow& sharedInstance();
    void show(const std::shared_ptr<UIViewController>& controller);
    void release();
    // The overlay window while it is up; nullptr otherwise.
    std::shared_ptr<UIWindow> window() const { return window_; }

private:
    std::shared_ptr<UIWindow> window_;
    std::weak_ptr<UIWindow> previousKey_;
};
