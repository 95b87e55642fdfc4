/*
 * Fills the delegate class's method table at registration. Nearly every entry is a small lambda
 * that ignores its receiver and calls one of the manager's fan-out methods, so event handling
 * keeps no state in the delegate. The user notification settings entry is written out by hand
 * because it also acts on the application before passing the event on. A subclass that registers
 * the same selector is found first for its own instances and reaches these entries through
 * callSuper.
 */
#include "JQPlatform/JQPlatformAppDelegate.h"

namespace {

using Manager = JQLifecycleManager;
// Looked up anew at each event, so the installed lambdas carry only a method pointer and hold no
// reference to the manager.
std::shared_ptr<Manager> manager() { return Manager::instance(); }

// Registers `sel` on the delegate's class with an implementation that hands
// the event to the manager's fan-out method of the same name.
template <class Sig, class R, class... A>
void forward(objc::Class* c, const SEL& sel, R (Manager::*method)(A...)) {
    // Sig is named by the caller, while R and A are deduced from the method pointer. If a manager
    // method returned void where the event's type says bool, the build would stop here instead of
    // storing an implementation under a type that callers do not ask for.
    static_assert(std::is_same_v<Sig, R(A...)>, "the manager's method must have the event's signature");
    c->addInstanceMethod(sel, objc::IMP::of<R(A...)>([method](NSObject*, A... args) -> R {
        // The temporary shared pointer lives until the full expression ends, so the manager cannot
        // go away during the call. Forwarding passes reference parameters on as references and
        // moves those taken by value.
        return (manager().get()->*method)(std::forward<A>(args)...);
    }));
}

}  // namespace

OBJC_REGISTER(JQPlatformAppDelegate, [](objc::Class* c) {
    c->addProtocol("UIApplicationDelegate");
    c->addProtocol("UNUserNotificationCenterDelegate");
    // The launch events answer a bool, and the manager's answer goes back to the sender unchanged.
    forward<UIAppEvent::Launch>(c, UIAppEvent::willFinishLaunching, &Manager::applicationWillFinishLaunchingWithOptions);
    forward<UIAppEvent::Launch>(c, UIAppEvent::didFinishLaunching, &Manager::applicationDidFinishLaunchingWithOptions);
    // The system's answer to the settings prompt is the moment to ask for a
    // push token.
    c->addInstanceMethod(UIAppEvent::didRegisterUserNotificationSettings,
                         objc::IMP::of<UIAppEvent::UserNotificationSettings>(
                             [](NSObject*, UIApplication* app, const id& settings) {
                                 // The request goes out before the modules hear of the settings.
                                 // With a null application only the request is skipped; the
                                 // modules still get the event.
                                 if (app) app->registerForRemoteNotifications();
                                 manager()->applicationDidRegisterUserNotificationSettings(app, settings);
                             }));
    forward<UIAppEvent::DeviceToken>(c, UIAppEvent::didRegisterForRemoteNotifications,
            &Manager::applicationDidRegisterForRemoteNotificationsWithDeviceToken);
    forward<UIAppEvent::RegisterFailed>(c, UIAppEvent::didFailToRegisterForRemoteNotifications,
            &Manager::applicationDidFailToRegisterForRemoteNotificationsWithError);
    forward<UIAppEvent::RemoteNotification>(c, UIAppEvent::didReceiveRemoteNotification, &Manager::applicationDidReceiveRemoteNotification);
    forward<UIAppEvent::LocalNotification>(c, UIAppEvent::didReceiveLocalNotification, &Manager::applicationDidReceiveLocalNotification);
    forward<UIAppEvent::Simple>(c, UIAppEvent::didEnterBackground, &Manager::applicationDidEnterBackground);
    forward<UIAppEvent::Simple>(c, UIAppEvent::didBecomeActive, &Manager::applicationDidBecomeActive);
    forward<UIAppEvent::Simple>(c, UIAppEvent::willResignActive, &Manager::applicationWillResignActive);
    forward<UIAppEvent::Simple>(c, UIAppEvent::willTerminate, &Manager::applicationWillTerminate);
    forward<UIAppEvent::Simple>(c, UIAppEvent::didReceiveMemoryWarning, &Manager::applicationDidReceiveMemoryWarning);
    forward<UIAppEvent::Simple>(c, UIAppEvent::willEnterForeground, &Manager::applicationWillEnterForeground);
    forward<UIAppEvent::Simple>(c, UIAppEvent::significantTimeChange, &Manager::applicationSignificantTimeChange);
    forward<UIAppEvent::OpenURLOptions>(c, UIAppEvent::openURLOptions, &Manager::applicationOpenURLOptions);
    forward<UIAppEvent::OpenURLSource>(c, UIAppEvent::openURLSourceApplication, &Manager::applicationOpenURLSourceApplicationAnnotation);
    forward<UIAppEvent::ContinueUserActivity>(c, UIAppEvent::continueUserActivity, &Manager::applicationContinueUserActivity);
    forward<UIAppEvent::ShortcutItem>(c, UIAppEvent::performActionForShortcutItem, &Manager::applicationPerformActionForShortcutItem);
    forward<UIAppEvent::PerformFetch>(c, UIAppEvent::performFetch, &Manager::applicationPerformFetchWithCompletionHandler);
    forward<UIAppEvent::RemoteNotificationFetch>(c, UIAppEvent::didReceiveRemoteNotificationFetch,
            &Manager::applicationDidReceiveRemoteNotificationFetchCompletionHandler);
    forward<UIAppEvent::WillPresentNotification>(c, UIAppEvent::willPresentNotification, &Manager::userNotificationCenterWillPresentNotification);
    forward<UIAppEvent::DidReceiveResponse>(c, UIAppEvent::didReceiveNotificationResponse, &Manager::userNotificationCenterDidReceiveNotificationResponse);
});
