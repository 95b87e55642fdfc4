// Builds the lifecycle modules from the launch configuration and fans every
// application and notification-centre event out to them, in list order.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "JQPlatform/JQAppLifecycle.h"
#include "Runtime/Runtime.h"
#include "UIKit/UIApplication.h"

class JQLifecycleManager : public NSObject {
    OBJC_CLASS(JQLifecycleManager, NSObject)
public:
    static std::shared_ptr<JQLifecycleManager> instance();

    // Reads, decrypts and parses the bundle resource "*" and creates its
    // modules. A resource that is missing, cannot be decrypted or is not a
    // YAML list leaves the app without modules and logs one error line.
    static void loadLifecycles();

    // Creates the modules of a list of one-key mappings, in order.
    void loadAllAppLifecycle(const nlohmann::json& list);
    // Records the configuration (null removes it), then creates and registers
    // the module. With a null class it records the configuration only.
    void registerModuleClass(objc::Class* cls, const std::string& name, const nlohmann::json& config);
    void registerModule(const id& module);
    std::vector<id> allModules() const { return modules_; }
    static std::optional<nlohmann::json> configurationForModuleNamed(const std::string& name);

    // --- fan-out
    bool applicationWillFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
    void applicationDidBecomeActive(UIApplication* app);
    void applicationWillResignActive(UIApplication* app);
    void applicationDidEnterBackground(UIApplication* app);
    void applicationWillTerminate(UIApplication* app);
    void applicationWillEnterForeground(UIApplication* app);
    void applicationDidReceiveMemoryWarning(UIApplication* app);
    void applicationSignificantTimeChange(UIApplication* app);
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication* app, const std::vector<uint8_t>& token);
    void applicationDidFailToRegisterForRemoteNotificationsWithError(UIApplication* app, const NSError& error);
    void applicationDidRegisterUserNotificationSettings(UIApplication* app, const id& settings);
    bool applicationOpenURLOptions(UIApplication* app, const std::shared_ptr<NSURL>& url,
                                   const UIApplicationOpenURLOptions& options);
    bool applicationOpenURLSourceApplicationAnnotation(UIApplication* app, const std::shared_ptr<NSURL>& url,
                                                       const std::string& sourceApplication, const std::any& annotation);
    void applicationPerformActionForShortcutItem(UIApplication* app, const std::shared_ptr<UIApplicationShortcutItem>& item,
                                                 const std::function<void(bool)>& completionHandler);
    void applicationDidReceiveLocalNotification(UIApplication* app, const id& notification);
    void applicationDidReceiveRemoteNotification(UIApplication* app, const nlohmann::json& userInfo);
    void applicationDidReceiveRemoteNotificationFetchCompletionHandler(
        UIApplication* app, const nlohmann::json& userInfo,
        const std::function<void(UIBackgroundFetchResult)>& completionHandler);
    bool applicationContinueUserActivity(UIApplication* app, const std::shared_ptr<NSUserActivity>& activity,
                                         const std::function<void(const std::vector<id>&)>& restorationHandler);
    void applicationPerformFetchWithCompletionHandler(UIApplication* app,
                                                      const std::function<void(UIBackgroundFetchResult)>& completionHandler);
    void userNotificationCenterWillPresentNotification(
        UNUserNotificationCenter* center, const std::shared_ptr<UNNotification>& notification,
        const std::function<void(UNNotificationPresentationOptions)>& completionHandler);
    void userNotificationCenterDidReceiveNotificationResponse(UNUserNotificationCenter* center,
                                                              const std::shared_ptr<UNNotificationResponse>& response,
                                                              const std::function<void()>& completionHandler);

    // Tests start each launch over with no modules and no configurations.
    static void resetForTesting();

private:
    // Sends the event to every module that answers it.
    template <class Sig, class... P>
    void fanOut(const SEL& sel, const P&... args);
    // Sends the event in order until a module answers YES; answers whether one did.
    template <class Sig, class... P>
    bool fanOutUntilAccepted(const SEL& sel, const P&... args);

    std::vector<id> modules_;
    std::unordered_map<std::string, nlohmann::json> configurations_;
};
