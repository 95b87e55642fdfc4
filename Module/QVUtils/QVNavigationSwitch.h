// Switching the window root to a fresh login screen after a logout.
//
// The window work (a new login screen in a container, wrapped in the root
// navigation controller with its bar hidden, made the router's root and the
// window's root inside a 0.5 s flip-from-left transition) is installed as the
// switch handler by the module that owns the window. The switch itself only
// guarantees where and when it runs: always on the main thread, at once when
// called there, queued on the main queue otherwise.
#pragma once

#include <functional>

class QVNavigationSwitch {
public:
    QVNavigationSwitch() = delete;

    using SwitchHandler = std::function<void()>;

    static void switchNavigationControllerToLogin();

    // The window work; nothing happens until one is installed.
    static void setLoginSwitchHandler(SwitchHandler handler);
};
