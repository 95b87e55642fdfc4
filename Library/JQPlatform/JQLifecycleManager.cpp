/*
 * Starts the lifecycle modules named in the encrypted launch configuration and passes application
 * events on to them. Control runs from loadLifecycles, which reads, decrypts and parses the file,
 * through loadAllAppLifecycle, which finds a class for each entry, to registerModuleClass, which
 * stores the settings and creates the module. A fault in the file ends loading with a log line,
 * while a bad entry is skipped alone. Events then reach the modules in order of registration. The
 * mutex covers only creating and resetting the instance, not its module list or settings.
 */
#include "JQPlatform/JQLifecycleManager.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>

#include "JQPlatform/JQLaunchConfiguration.h"
#include "JQPlatform/JQLifecycleSecurity.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSLog.h"

// Uses the class registration as the place to declare the protocol against which
// loadAllAppLifecycle checks each class; the class argument itself is not needed.
OBJC_REGISTER(JQLifecycleManager, [](objc::Class*) { objc::registerProtocol(JQAppLifecycleProtocol, {"NSObject"}); });

namespace {
// Hands out the pointer itself for reading or replacing, so callers hold gInstanceMutex while they
// use the reference.
std::shared_ptr<JQLifecycleManager>& sharedSlot() {
    static std::shared_ptr<JQLifecycleManager> slot;
    return slot;
}
std::mutex gInstanceMutex;

// The file's bytes, read up to one byte past `limit`: a longer file is
// known to be too long without reading it all.
std::vector<uint8_t> readFile(const std::string& path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives no bytes; decrypt refuses that as too short, and the log
    // then reports 0 bytes.
    if (!in) return {};
    std::vector<uint8_t> bytes(limit + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // read fails on a file shorter than the buffer, but gcount still tells how much arrived: a
    // file of 300 bytes leaves 300, one over the limit leaves limit + 1.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}
}  // namespace

std::shared_ptr<JQLifecycleManager> JQLifecycleManager::instance() {
    std::lock_guard lock(gInstanceMutex);
    auto& slot = sharedSlot();
    if (!slot) slot = std::make_shared<JQLifecycleManager>();
    return slot;
}

void JQLifecycleManager::resetForTesting() {
    // Declared outside the locked block so that the old manager, if this was its last owner, is
    // destroyed after the mutex is released. A module destructor that calls instance() would
    // otherwise block on a mutex its own thread holds.
    std::shared_ptr<JQLifecycleManager> old;
    {
        std::lock_guard lock(gInstanceMutex);
        old.swap(sharedSlot());
    }
}

void JQLifecycleManager::loadLifecycles() {
    const std::optional<std::string> path = NSBundle::mainBundle()->pathForResource("*", "");
    if (!path) {
        NSLog("JQLifecycleManager: launch configuration \"*\" is missing from the bundle; starting without modules");
        return;
    }
    const std::vector<uint8_t> data = readFile(*path, JQLaunchConfiguration::kMaxFileSize);
    // readFile returns at most one byte more than the limit, so this test is true only for a file
    // that is too long; exactly 1048576 bytes are accepted.
    if (data.size() > JQLaunchConfiguration::kMaxFileSize) {
        NSLog("JQLifecycleManager: launch configuration is larger than %zu bytes; starting without modules",
              JQLaunchConfiguration::kMaxFileSize);
        return;
    }
    const std::optional<std::string> password = JQLifecycleSecurity::readEncryptorPwd();
    if (!password) {
        NSLog("JQLifecycleManager: launch configuration password is missing; starting without modules");
        return;
    }
    const std::optional<std::string> plain = JQLaunchConfiguration::decrypt(data, *password);
    if (!plain) {
        NSLog("JQLifecycleManager: launch configuration cannot be decrypted (%zu bytes); starting without modules",
              data.size());
        return;
    }
    std::string error;
    JQLaunchConfiguration::YAMLProblem problem = JQLaunchConfiguration::YAMLProblem::None;
    const std::optional<nlohmann::json> doc = JQLaunchConfiguration::parseYAML(*plain, &error, &problem);
    if (!doc) {
        // Separates text that does not parse from text that was refused for an alias or for its
        // depth.
        if (problem == JQLaunchConfiguration::YAMLProblem::Syntax) {
            NSLog("JQLifecycleManager: launch configuration is not YAML (%s); starting without modules", error.c_str());
        } else {
            NSLog("JQLifecycleManager: launch configuration is refused (%s); starting without modules", error.c_str());
        }
        return;
    }
    // A file written as one mapping, without the leading dashes, is valid YAML but stops here,
    // because its module names would be lost when walking the values.
    if (!doc->is_array()) {
        NSLog("JQLifecycleManager: launch configuration is not a list of modules; starting without modules");
        return;
    }
    // Loads into the shared instance, the same one that configurationForModuleNamed searches.
    instance()->loadAllAppLifecycle(*doc);
}

void JQLifecycleManager::loadAllAppLifecycle(const nlohmann::json& list) {
    if (!list.is_array()) return;
    // Each skipped entry gets one line, so that a module missing from the
    // launch can be told from one that was never listed.
    size_t index = 0;
    for (const auto& item : list) {
        // Counted before any test, so skipped entries count too and the number in the log is the
        // entry's position in the file, starting at 1.
        ++index;
        // Items that are not one-key mappings name no module.
        if (!item.is_object() || item.empty()) {
            NSLog("JQLifecycleManager: launch entry %zu names no module; skipped", index);
            continue;
        }
        // Only one key is used. nlohmann::json keeps object keys sorted, so an entry with the keys
        // Push and Log yields Log, whichever was written first, and Push is ignored without a log
        // line.
        const std::string name = item.begin().key();
        // For the name Log this tries JQLifecycleLog and then JQAppLifecycleLog; when both classes
        // exist, the first is taken.
        objc::Class* cls = objc::lookUpClass("JQLifecycle" + name);
        if (!cls) cls = objc::lookUpClass("JQAppLifecycle" + name);
        if (!cls) {
            NSLog("JQLifecycleManager: launch entry %zu names %s, but no class JQLifecycle%s or JQAppLifecycle%s "
                  "exists; skipped",
                  index, name.c_str(), name.c_str(), name.c_str());
            continue;
        }
        if (!cls->conformsToProtocol(JQAppLifecycleProtocol)) {
            NSLog("JQLifecycleManager: launch entry %zu names %s, but %s does not adopt JQAppLifecycle; skipped", index,
                  name.c_str(), cls->name().c_str());
            continue;
        }
        nlohmann::json config = item.begin().value();
        // An entry without settings, such as "- Log:", arrives as an empty string, since untagged
        // scalars are text. It becomes an empty object so that the module can look up keys in it;
        // a value tagged as null stays null.
        if (config.is_string() && config.get_ref<const std::string&>().empty()) config = nlohmann::json::object();
        registerModuleClass(cls, name, config);
    }
}

void JQLifecycleManager::registerModuleClass(objc::Class* cls, const std::string& name, const nlohmann::json& config) {
    // The settings are stored before the module is created, so initWithConfig: can already find
    // them through configurationForModuleNamed, and they remain stored when the module declines.
    // Null removes the entry, so a lookup gives nullopt and not a JSON null. A second entry of the
    // same name replaces the settings, but the first module stays registered.
    if (config.is_null()) {
        configurations_.erase(name);
    } else {
        configurations_[name] = config;
    }
    // Without a class the call only updates the settings.
    if (!cls) return;
    id allocated = cls->createInstance();
    if (!allocated) return;
    // A conforming class must answer initWithConfig:; one that does not is
    // treated like a module that declined.
    if (!allocated->respondsToSelector(JQAppLifecycleInitWithConfig)) {
        NSLog("JQLifecycleManager: %s adopts JQAppLifecycle but has no initWithConfig:", cls->name().c_str());
        return;
    }
    // What counts is the object that initWithConfig: answers, not the one allocated above;
    // registerModule drops a null answer.
    registerModule(objc::send<JQAppLifecycleInitSig>(allocated, JQAppLifecycleInitWithConfig, config));
}

void JQLifecycleManager::registerModule(const id& module) {
    // There is no check for duplicates: a module added twice receives each event twice.
    if (module) modules_.push_back(module);
}

std::optional<nlohmann::json> JQLifecycleManager::configurationForModuleNamed(const std::string& name) {
    // Holding the shared pointer keeps the manager alive during the lookup, even if
    // resetForTesting runs meanwhile. The settings are returned as a copy, so later changes do not
    // show in it.
    auto self = instance();
    auto it = self->configurations_.find(name);
    if (it == self->configurations_.end()) return std::nullopt;
    return it->second;
}

// Sig appears in no parameter and cannot be deduced, so each caller names the event's signature,
// which has to fit the arguments. Modules without the method are passed over, answers are dropped,
// and a module added during delivery gets its first event with the next call.
template <class Sig, class... P>
void JQLifecycleManager::fanOut(const SEL& sel, const P&... args) {
    // A snapshot: modules live for the process, and one that registers
    // another during delivery must not invalidate the walk.
    const std::vector<id> modules = modules_;
    for (const id& m : modules) {
        if (m->respondsToSelector(sel)) objc::send<Sig>(m, sel, args...);
    }
}

template <class Sig, class... P>
bool JQLifecycleManager::fanOutUntilAccepted(const SEL& sel, const P&... args) {
    const std::vector<id> modules = modules_;
    for (const id& m : modules) {
        // The first module to answer true ends the walk. If A lacks the method, B accepts and C
        // follows, C is not asked; a missing method counts as a refusal.
        if (m->respondsToSelector(sel) && objc::send<Sig>(m, sel, args...)) return true;
    }
    return false;
}

bool JQLifecycleManager::applicationWillFinishLaunchingWithOptions(UIApplication* app,
                                                                   const UIApplicationLaunchOptions& options) {
    // The modules' answers are not looked at, so none of them can stop the launch or keep later
    // modules from getting the event.
    fanOut<UIAppEvent::Launch>(UIAppEvent::willFinishLaunching, app, options);
    return true;
}

bool JQLifecycleManager::applicationDidFinishLaunchingWithOptions(UIApplication* app,
                                                                  const UIApplicationLaunchOptions& options) {
    fanOut<UIAppEvent::Launch>(UIAppEvent::didFinishLaunching, app, options);
    return true;
}

void JQLifecycleManager::applicationDidBecomeActive(UIApplication* app) {
    fanOut<UIAppEvent::Simple>(UIAppEvent::didBecomeActive, app);
}
void JQLifecycleManager::applicationWillResignActive(UIApplication* app) {
    fanOut<UIAppEvent::Simple>(UIAppEvent::willResignActive, app);
}
void JQLifecycleManager::applicationDidEnterBackground(UIApplication* app) {
    fanOut<UIAppEvent::Simple>(UIAppEvent::didEnterBackground, app);
}
void JQLifecycleManager::applicationWillTerminate(UIApplication* app) {
    fanOut<UIAppEvent::Simple>(UIAppEvent::willTerminate, app);
}
void JQLifecycleManager::applicationWillEnterForeground(UIApplication* app) {
    fanOut<UIAppEvent::Simple>(UIAppEvent::willEnterForeground, app);
}
void JQLifecycleManager::applicationDidReceiveMemoryWarning(UIApplication* app) {
    fanOut<UIAppEvent::Simple>(UIAppEvent::didReceiveMemoryWarning, app);
}
void JQLifecycleManager::applicationSignificantTimeChange(UIApplication* app) {
    fanOut<UIAppEvent::Simple>(UIAppEvent::significantTimeChange, app);
}
void JQLifecycleManager::applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication* app,
                                                                                     const std::vector<uint8_t>& token) {
    fanOut<UIAppEvent::DeviceToken>(UIAppEvent::didRegisterForRemoteNotifications, app, token);
}
void JQLifecycleManager::applicationDidFailToRegisterForRemoteNotificationsWithError(UIApplication* app,
                                                                                     const NSError& error) {
    fanOut<UIAppEvent::RegisterFailed>(UIAppEvent::didFailToRegisterForRemoteNotifications, app, error);
}
void JQLifecycleManager::applicationDidRegisterUserNotificationSettings(UIApplication* app, const id& settings) {
    fanOut<UIAppEvent::UserNotificationSettings>(UIAppEvent::didRegisterUserNotificationSettings, app, settings);
}

bool JQLifecycleManager::applicationOpenURLOptions(UIApplication* app, const std::shared_ptr<NSURL>& url,
                                                   const UIApplicationOpenURLOptions& options) {
    fanOutUntilAccepted<UIAppEvent::OpenURLOptions>(UIAppEvent::openURLOptions, app, url, options);
    return true;  // the app always claims the URL, taken or not
}

bool JQLifecycleManager::applicationOpenURLSourceApplicationAnnotation(UIApplication* app,
                                                                       const std::shared_ptr<NSURL>& url,
                                                                       const std::string& sourceApplication,
                                                                       const std::any& annotation) {
    // The result is dropped as in applicationOpenURLOptions, but the walk still matters: it keeps
    // a second module from handling a URL that one has already taken.
    fanOutUntilAccepted<UIAppEvent::OpenURLSource>(UIAppEvent::openURLSourceApplication, app, url, sourceApplication,
                                                   annotation);
    return true;
}

void JQLifecycleManager::applicationPerformActionForShortcutItem(
    UIApplication* app, const std::shared_ptr<UIApplicationShortcutItem>& item,
    const std::function<void(bool)>& completionHandler) {
    fanOut<UIAppEvent::ShortcutItem>(UIAppEvent::performActionForShortcutItem, app, item, completionHandler);
}

void JQLifecycleManager::applicationDidReceiveLocalNotification(UIApplication* app, const id& notification) {
    fanOut<UIAppEvent::LocalNotification>(UIAppEvent::didReceiveLocalNotification, app, notification);
}

// This event and the fetch variant below have separate selectors, so a module that has only one of
// the two methods is reached only through that one.
void JQLifecycleManager::applicationDidReceiveRemoteNotification(UIApplication* app, const nlohmann::json& userInfo) {
    fanOut<UIAppEvent::RemoteNotification>(UIAppEvent::didReceiveRemoteNotification, app, userInfo);
}

void JQLifecycleManager::applicationDidReceiveRemoteNotificationFetchCompletionHandler(
    UIApplication* app, const nlohmann::json& userInfo,
    const std::function<void(UIBackgroundFetchResult)>& completionHandler) {
    // The manager hands completionHandler on without calling it; calling it is the task of the
    // modules that implement the event.
    fanOut<UIAppEvent::RemoteNotificationFetch>(UIAppEvent::didReceiveRemoteNotificationFetch, app, userInfo,
                                                completionHandler);
}

bool JQLifecycleManager::applicationContinueUserActivity(
    UIApplication* app, const std::shared_ptr<NSUserActivity>& activity,
    const std::function<void(const std::vector<id>&)>& restorationHandler) {
    // Unlike the URL events, this one reports the real outcome: false when no module has the
    // method or none accepts the activity.
    return fanOutUntilAccepted<UIAppEvent::ContinueUserActivity>(UIAppEvent::continueUserActivity, app, activity,
                                                                 restorationHandler);
}

void JQLifecycleManager::applicationPerformFetchWithCompletionHandler(
    UIApplication* app, const std::function<void(UIBackgroundFetchResult)>& completionHandler) {
    fanOut<UIAppEvent::PerformFetch>(UIAppEvent::performFetch, app, completionHandler);
}

void JQLifecycleManager::userNotificationCenterWillPresentNotification(
    UNUserNotificationCenter* center, const std::shared_ptr<UNNotification>& notification,
    const std::function<void(UNNotificationPresentationOptions)>& completionHandler) {
    // fanOut takes any argument list, so this event and the next can pass the notification center
    // where the others pass the application.
    fanOut<UIAppEvent::WillPresentNotification>(UIAppEvent::willPresentNotification, center, notification,
                                                completionHandler);
}

void JQLifecycleManager::userNotificationCenterDidReceiveNotificationResponse(
    UNUserNotificationCenter* center, const std::shared_ptr<UNNotificationResponse>& response,
    const std::function<void()>& completionHandler) {
    fanOut<UIAppEvent::DidReceiveResponse>(UIAppEvent::didReceiveNotificationResponse, center, response,
                                           completionHandler);
}
