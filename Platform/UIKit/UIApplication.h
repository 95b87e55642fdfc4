// The application object: its delegate, its state and the events the
// platform delivers to the delegate. Headless: a test or the program entry
// drives the events that a phone's system would.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"
#include "Runtime/Runtime.h"
#include "UIKit/NSUserActivity.h"
#include "UIKit/UIApplicationShortcutItem.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UNNotification.h"
#include "UIKit/UNNotificationResponse.h"
#include "UIKit/UNUserNotificationCenter.h"

class UIWindow;

// The signature of "sendAction:to:from:forEvent:" in the method table.
using UIApplicationSendActionSig = bool(const SEL& action, const id& target, const id& sender,
                                        const std::shared_ptr<UIEvent>& event);

using UIApplicationLaunchOptions = UserInfo;
using UIApplicationOpenURLOptions = UserInfo;
// The app's page in the system settings.
inline const std::string UIApplicationOpenSettingsURLString = "app-settings:";
// The app's notification page in the system settings (systems 15.4 and later).
inline const std::string UIApplicationOpenNotificationSettingsURLString = "app-settings:notifications";

enum class UIApplicationState { Active, Inactive, Background };
enum class UIBackgroundFetchResult { NewData, NoData, Failed };
using UNNotificationPresentationOptions = unsigned;

class UIApplication;

// Selectors and signatures of the delegate events. Every party (the
// application, the app delegate, the lifecycle manager and its modules) uses
// these, so a method registered with another signature is caught at the send.
namespace UIAppEvent {
using Launch = bool(UIApplication*, const UIApplicationLaunchOptions&);
using Simple = void(UIApplication*);
using DeviceToken = void(UIApplication*, const std::vector<uint8_t>&);
using RegisterFailed = void(UIApplication*, const NSError&);
using UserNotificationSettings = void(UIApplication*, const id&);
using OpenURLOptions = bool(UIApplication*, const std::shared_ptr<NSURL>&, const UIApplicationOpenURLOptions&);
using OpenURLSource = bool(UIApplication*, const std::shared_ptr<NSURL>&, const std::string&, const std::any&);
using ShortcutItem = void(UIApplication*, const std::shared_ptr<UIApplicationShortcutItem>&, const std::function<void(bool)>&);
using LocalNotification = void(UIApplication*, const id&);
using RemoteNotification = void(UIApplication*, const nlohmann::json&);
using RemoteNotificationFetch = void(UIApplication*, const nlohmann::json&, const std::function<void(UIBackgroundFetchResult)>&);
using ContinueUserActivity = bool(UIApplication*, const std::shared_ptr<NSUserActivity>&,
                                  const std::function<void(const std::vector<id>&)>&);
using PerformFetch = void(UIApplication*, const std::function<void(UIBackgroundFetchResult)>&);
using WillPresentNotification = void(UNUserNotificationCenter*, const std::shared_ptr<UNNotification>&,
                                     const std::function<void(UNNotificationPresentationOptions)>&);
using DidReceiveResponse = void(UNUserNotificationCenter*, const std::shared_ptr<UNNotificationResponse>&,
                                const std::function<void()>&);

inline const SEL willFinishLaunching = "application:willFinishLaunchingWithOptions:";
inline const SEL didFinishLaunching = "application:didFinishLaunchingWithOptions:";
inline const SEL didBecomeActive = "applicationDidBecomeActive:";
inline const SEL willResignActive = "applicationWillResignActive:";
inline const SEL didEnterBackground = "applicationDidEnterBackground:";
inline const SEL willTerminate = "applicationWillTerminate:";
inline const SEL willEnterForeground = "applicationWillEnterForeground:";
inline const SEL didReceiveMemoryWarning = "applicationDidReceiveMemoryWarning:";
inline const SEL significantTimeChange = "applicationSignificantTimeChange:";
inline const SEL didRegisterForRemoteNotifications = "application:didRegisterForRemoteNotificationsWithDeviceToken:";
inline const SEL didFailToRegisterForRemoteNotifications = "application:didFailToRegisterForRemoteNotificationsWithError:";
inline const SEL didRegisterUserNotificationSettings = "application:didRegisterUserNotificationSettings:";
inline const SEL openURLOptions = "application:openURL:options:";
inline const SEL openURLSourceApplication = "application:openURL:sourceApplication:annotation:";
inline const SEL performActionForShortcutItem = "application:performActionForShortcutItem:completionHandler:";
inline const SEL didReceiveLocalNotification = "application:didReceiveLocalNotification:";
inline const SEL didReceiveRemoteNotification = "application:didReceiveRemoteNotification:";
inline const SEL didReceiveRemoteNotificationFetch = "application:didReceiveRemoteNotification:fetchCompletionHandler:";
inline const SEL continueUserActivity = "application:continueUserActivity:restorationHandler:";
inline const SEL performFetch = "application:performFetchWithCompletionHandler:";
inline const SEL willPresentNotification = "userNotificationCenter:willPresentNotification:withCompletionHandler:";
inline const SEL didReceiveNotificationResponse =
    "userNotificationCenter:didReceiveNotificationResponse:withCompletionHandler:";
}  // namespace UIAppEvent

// Notification names the application posts.
inline const char* const UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline const char* const UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline const char* const UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline const char* const UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline const char* const UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline const char* const UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline const char* const UIApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";
inline const char* const UIApplicationSignificantTimeChangeNotification = "UIApplicationSignificantTimeChangeNotification";

// A background task: work the app asks to finish after leaving the foreground.
using UIBackgroundTaskIdentifier = uint64_t;
inline constexpr UIBackgroundTaskIdentifier UIBackgroundTaskInvalid = 0;

enum class UIStatusBarAnimation { None = 0, Fade = 1, Slide = 2 };

class UIApplication : public UIResponder {
    OBJC_CLASS(UIApplication, UIResponder)
public:
    // The application of the process; nullptr before launch.
    static std::shared_ptr<UIApplication> sharedApplication();

    // --- Windows and the status bar. These read the process's window list,
    // so they answer with or without a launched application.
    // The key window, or nullptr.
    static std::shared_ptr<UIWindow> keyWindow();
    // Visible windows, back to front.
    static std::vector<std::shared_ptr<UIWindow>> windows();
    // (0, 0, screen width, status bar height) of the current device profile.
    static CGRect statusBarFrame();
    static UIInterfaceOrientation statusBarOrientation();
    // The preferred style of the controller on top of the key window
    // (following childViewControllerForStatusBarStyle).
    static UIStatusBarStyle statusBarStyle();
    // The application-wide style set with setStatusBarStyle (the old,
    // application-level setting), or none while nobody has set it.
    static void setStatusBarStyle(UIStatusBarStyle style);
    static std::optional<UIStatusBarStyle> kvApplicationStatusBarStyle();
    // The application-level status bar visibility (full-screen camera
    // screens hide it); the animation is not played.
    static void setStatusBarHidden(bool hidden, UIStatusBarAnimation animation = UIStatusBarAnimation::None);
    static bool isStatusBarHidden();
    // The number on the app's icon on the home screen (0: none). Kept for
    // the process, so it is there with or without a launched application.
    static int64_t applicationIconBadgeNumber();
    static void setApplicationIconBadgeNumber(int64_t number);

    // Delivers an action message of a control (target-action): sent through
    // the method table ("sendAction:to:from:forEvent:"), so it can be
    // replaced. Answers whether a target took the action.
    bool sendAction(const SEL& action, const id& target, const id& sender, const std::shared_ptr<UIEvent>& event);
    // What the platform's implementation of sendAction does; controls call
    // it directly when no application has been launched.
    static bool kvPerformAction(const SEL& action, const id& target, const id& sender,
                                const std::shared_ptr<UIEvent>& event);

    id delegate() const { return delegate_; }
    void setDelegate(id delegate) { delegate_ = std::move(delegate); }
    UIApplicationState applicationState() const { return state_; }

    // Asks the system for a push token; the answer arrives later through the
    // delegate (deviceTokenForRemoteNotifications decides which answer).
    void registerForRemoteNotifications();
    bool isRegisteredForRemoteNotifications() const { return registeredForRemote_; }

    // The platform's process exit (the app asks for it, the test sees it).
    void terminateWithExitCode(int code);
    int exitRequests() const { return exitRequests_; }
    int lastExitCode() const { return exitCode_; }

    // --- What the system does; tests and the program entry call these.

    // Creates the process's application with a delegate of the named class
    // and delivers will/did finish launching, then makes the app active.
    // Answers the application, or nullptr when the class is unknown.
    static std::shared_ptr<UIApplication> launch(const std::string& delegateClassName,
                                                 const UIApplicationLaunchOptions& options = {});
    // Drops the process's application (tests start over with a fresh one).
    static void resetForTesting();

    void enterBackground();
    void enterForeground();

    // --- Background execution (main thread). A task begun asks for time to
    // finish work once the app is in the background. The system grants
    // kvBackgroundTimeGranted seconds of KVClock time from entering the
    // background; when they run out, each task still open has its expiry
    // handler called once on the main queue and is then ended. Coming back to
    // the foreground stops the countdown; the tasks stay open until ended.
    static constexpr double kvBackgroundTimeGranted = 180;
    UIBackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
    // Ends an open task; an unknown, invalid or already ended one is ignored.
    void endBackgroundTask(UIBackgroundTaskIdentifier identifier);
    // Seconds left in the background; a very large value in the foreground.
    double backgroundTimeRemaining() const;
    size_t kvOpenBackgroundTaskCount() const { return backgroundTasks_.size(); }
    void terminate();
    void receiveMemoryWarning();
    void significantTimeChange();
    bool openURL(const std::shared_ptr<NSURL>& url, const UIApplicationOpenURLOptions& options = {});

    // --- Other apps (UIApplication+OpenURL.cpp). Apps on this device are the
    // URL schemes set with kvSetInstalledURLSchemes (or listed, comma
    // separated, in KV_INSTALLED_URL_SCHEMES); "http", "https" and the
    // settings pages (UIApplicationOpenSettingsURLString, and from system
    // 15.4 on UIApplicationOpenNotificationSettingsURLString) always open.
    bool canOpenURL(const std::shared_ptr<NSURL>& url) const;
    // Hands the URL to its app (recorded, see kvOpenedURLs); the completion
    // (may be empty) gets whether one took it, on the main queue.
    void openURLOptionsCompletionHandler(const std::shared_ptr<NSURL>& url, const UIApplicationOpenURLOptions& options,
                                         std::function<void(bool success)> completion);
    static void kvSetInstalledURLSchemes(std::vector<std::string> schemes);
    // The URLs handed to other apps so far; kvClearOpenedURLs forgets them.
    static std::vector<std::string> kvOpenedURLs();
    static void kvClearOpenedURLs();

    // Hands a URL to the system (another app, the settings page) when no
    // completion is wanted; static, so that it works before an application
    // object exists. Recorded with the others in kvOpenedURLs.
    static void openExternalURL(const std::string& url);
    bool continueUserActivity(const std::shared_ptr<NSUserActivity>& activity);
    void deliverDeviceToken(const std::vector<uint8_t>& token);
    void deliverRemoteNotification(const nlohmann::json& userInfo);

    // What registerForRemoteNotifications answers with: a token (default 32
    // bytes) or an error when set.
    void setRemoteNotificationAnswer(std::vector<uint8_t> token, std::optional<NSError> error = std::nullopt);

private:
    void scheduleBackgroundExpiry();
    void expireBackgroundTasks(uint64_t generation);
    std::map<UIBackgroundTaskIdentifier, std::function<void()>> backgroundTasks_;
    UIBackgroundTaskIdentifier nextBackgroundTask_ = 1;
    double backgroundEnteredAt_ = 0;
    // Bumped on every move to or from the background, so that an expiry
    // scheduled for an earlier stay does nothing.
    uint64_t backgroundGeneration_ = 0;
    bool expiryScheduled_ = false;
    void post(const char* name);
    void setState(UIApplicationState s) { state_ = s; }
    id delegate_;
    UIApplicationState state_ = UIApplicationState::Inactive;
    bool registeredForRemote_ = false;
    int exitRequests_ = 0;
    int exitCode_ = 0;
    std::vector<uint8_t> remoteToken_ = std::vector<uint8_t>(32, 0xab);
    std::optional<NSError> remoteError_;
};

// The program entry's loop: launches the app with the delegate class, then
// runs the main run loop until it has nothing left to do (this port is
// headless: no touches arrive from outside), then delivers the termination
// events. Returns the exit status.
int UIApplicationMain(int argc, char* argv[], const std::string& principalClassName,
                      const std::string& delegateClassName);
