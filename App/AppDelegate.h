#pragma once

#include <memory>

#include "JQPlatform/JQPlatformAppDelegate.h"
#include "QVStartUp/QVStartUpViewController.h"

// The app's delegate: loads the lifecycle modules before launching finishes,
// hands every other event to them through its base, then shows the start-up
// video and, when it ends, the first real screen (the tab bar for a
// logged-in member of this installation, else the login screen).
class AppDelegate : public JQPlatformAppDelegate, public QVStartUpViewControllerDelegate {
    OBJC_CLASS(AppDelegate, JQPlatformAppDelegate)
public:
    bool applicationWillFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);

    // A new start-up screen whose delegate is this object (every launch).
    std::shared_ptr<QVStartUpViewController> splashIfNeeded();
    // The first real screen. Without a member logged in on this
    // installation, also marks the app installed. A logged-in member whose tab bar cannot be
    // made keeps the session and gets the login screen; the missing screen
    // is logged as an error and reported to the crash kit.
    std::shared_ptr<UIViewController> initializeRootViewController();
    // Before the lifecycle modules load: on an installation not yet marked
    // installed, empties a member record (and the base headers' session
    // values) that outlived a reinstall in the keychain, so no request of
    // this launch carries the former member's token.
    static void clearSessionOfEarlierInstall();
    // The start-up screen ended: installs the first real screen.
    void endPlay() override;

    // Makes a root navigation controller (bar hidden) for `root`, hands it to
    // the router, then makes it the window's root and the window key.
    static void installRoot(const std::shared_ptr<UIWindow>& window, const std::shared_ptr<UIViewController>& root);
    // The window work of QVNavigationSwitch: a fresh login screen as root of
    // the app window inside a 0.5 s flip.
    static void switchToLogin();

private:
    // The app window and this launch's start-up screen, each made once,
    // before the lifecycle modules load; the screen becomes the window's
    // root once the modules have finished launching.
    void makeWindowAndStartUp();

    std::shared_ptr<QVStartUpViewController> startUp_;
};

// Class names of the screens the root choice makes, looked up at run time.
inline constexpr const char* kQVTabBarControllerClassName = "QVTabBarController";
inline constexpr const char* kQVLoginViewControllerClassName = "QVLoginViewController";

// A new login screen wrapped in its container, or a plain screen (logged)
// when the login module is not linked.
std::shared_ptr<UIViewController> QVMakeLoginRootController();
