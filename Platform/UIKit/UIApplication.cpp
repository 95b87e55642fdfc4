/*
 * Holds the process's application object and turns system events into delegate calls and
 * notifications. launch() creates the delegate, publishes the application and makes it active;
 * enterBackground(), enterForeground() and terminate() then move it through its states. For each
 * of these moves the delegate is told before the matching notification is posted. Background tasks
 * share one countdown per stay in the background, and a generation number voids a countdown left
 * over from an earlier stay. The status bar settings and the icon badge live outside the object,
 * so they work before launch.
 */
#include "UIKit/UIApplication.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSNotificationCenter.h"
#include "UIKit/KVTargetAction.h"

// Puts the default action delivery into the method table, where sendAction() looks it up. The
// receiver is ignored because kvPerformAction is static.
OBJC_REGISTER(UIApplication, [](objc::Class* cls) {
    cls->addInstanceMethod("sendAction:to:from:forEvent:",
                           objc::IMP::of<UIApplicationSendActionSig>(
                               [](NSObject*, const SEL& action, const id& target, const id& sender,
                                  const std::shared_ptr<UIEvent>& event) {
                                   return UIApplication::kvPerformAction(action, target, sender, event);
                               }));
});

namespace {
std::mutex gAppMutex;
std::shared_ptr<UIApplication> gApp;

// Delegate methods are optional: a null target or one without the selector is skipped silently.
// The signature is spelled out by the caller, since it can't be deduced from the arguments.
template <class Sig, class... P>
void sendIfAnswered(const id& target, const SEL& sel, const P&... args) {
    if (target && target->respondsToSelector(sel)) objc::send<Sig>(target, sel, args...);
}
// Like sendIfAnswered, but hands back the method's answer; no target or no such method counts as
// false.
template <class Sig, class... P>
bool askIfAnswered(const id& target, const SEL& sel, const P&... args) {
    return target && target->respondsToSelector(sel) && objc::send<Sig>(target, sel, args...);
}
}  // namespace

std::shared_ptr<UIApplication> UIApplication::sharedApplication() {
    std::lock_guard lock(gAppMutex);
    return gApp;
}

void UIApplication::resetForTesting() {
    // Declared before the lock, so it is destroyed after the unlock. If this was the last
    // reference, the application and its delegate are torn down without gAppMutex held, and a
    // destructor may call sharedApplication() without deadlocking.
    std::shared_ptr<UIApplication> old;
    std::lock_guard lock(gAppMutex);
    old.swap(gApp);
}

std::shared_ptr<UIApplication> UIApplication::launch(const std::string& delegateClassName,
                                                     const UIApplicationLaunchOptions& options) {
    objc::Class* cls = objc::lookUpClass(delegateClassName);
    id delegate = cls ? cls->createInstance() : nullptr;
    // Leaves before gApp is touched, so a failed launch keeps whatever application was there.
    if (!delegate) {
        NSLog("UIApplication: no delegate class named %s", delegateClassName.c_str());
        return nullptr;
    }
    auto app = std::make_shared<UIApplication>();
    app->setDelegate(delegate);
    {
        // Published before any delegate method runs, so the launch callbacks can already use
        // sharedApplication(). The lock ends with this block because sharedApplication() takes it
        // too.
        std::lock_guard lock(gAppMutex);
        gApp = app;
    }
    // The notification centre's delegate is the app delegate when it adopts
    // that protocol, as apps set it during launch.
    if (delegate->conformsToProtocol("UNUserNotificationCenterDelegate")) {
        UNUserNotificationCenter::currentNotificationCenter()->delegate = delegate;
    }
    // Both launch callbacks run while the state is still Inactive, and their bool answers are not
    // used. The state turns Active only after the launch notification, so didBecomeActive is the
    // first of these callbacks to see it.
    sendIfAnswered<UIAppEvent::Launch>(delegate, UIAppEvent::willFinishLaunching, app.get(), options);
    sendIfAnswered<UIAppEvent::Launch>(delegate, UIAppEvent::didFinishLaunching, app.get(), options);
    app->post(UIApplicationDidFinishLaunchingNotification);
    app->setState(UIApplicationState::Active);
    sendIfAnswered<UIAppEvent::Simple>(delegate, UIAppEvent::didBecomeActive, app.get());
    app->post(UIApplicationDidBecomeActiveNotification);
    return app;
}

void UIApplication::post(const char* name) {
    // shared_from_this() needs an application owned by a shared_ptr, as the one made in launch()
    // is.
    NSNotificationCenter::defaultCenter()->postNotificationName(name, shared_from_this());
}

void UIApplication::registerForRemoteNotifications() {
    registeredForRemote_ = true;
    // The system answers asynchronously, on the main queue.
    std::weak_ptr<UIApplication> weak = self_as<UIApplication>();
    // The answer is read when the block runs, not now, so a setRemoteNotificationAnswer() made in
    // between still counts. The weak pointer lets the application go away first; then nothing is
    // delivered.
    dispatch_async(dispatch_get_main_queue(), [weak] {
        auto app = weak.lock();
        if (!app) return;
        if (app->remoteError_) {
            sendIfAnswered<UIAppEvent::RegisterFailed>(app->delegate_, UIAppEvent::didFailToRegisterForRemoteNotifications,
                                                       app.get(), *app->remoteError_);
        } else {
            app->deliverDeviceToken(app->remoteToken_);
        }
    });
}

void UIApplication::setRemoteNotificationAnswer(std::vector<uint8_t> token, std::optional<NSError> error) {
    remoteToken_ = std::move(token);
    // A stored error wins over the token. Leaving the argument out clears an earlier error, so the
    // token is delivered again.
    remoteError_ = std::move(error);
}

void UIApplication::terminateWithExitCode(int code) {
    // The process is not ended here: the call returns to its caller, the main loop is told to
    // stop, and UIApplicationMain picks up the code.
    ++exitRequests_;
    exitCode_ = code;
    NSLog("UIApplication: the app asked to exit with status %d", code);
    RunLoop::main().stop();
}

void UIApplication::enterBackground() {
    if (state_ == UIApplicationState::Background) return;
    // An application that is still Inactive has nothing to resign, so it goes straight to the
    // background.
    if (state_ == UIApplicationState::Active) {
        sendIfAnswered<UIAppEvent::Simple>(delegate_, UIAppEvent::willResignActive, this);
        post(UIApplicationWillResignActiveNotification);
    }
    // The state, entry time and generation must be set before the expiry is scheduled, as it reads
    // all three. They also precede the delegate call, so a task begun inside didEnterBackground
    // finds the Background state and schedules the expiry itself.
    state_ = UIApplicationState::Background;
    backgroundEnteredAt_ = KVClock::monotonicNow();
    ++backgroundGeneration_;
    expiryScheduled_ = false;
    if (!backgroundTasks_.empty()) scheduleBackgroundExpiry();
    sendIfAnswered<UIAppEvent::Simple>(delegate_, UIAppEvent::didEnterBackground, this);
    post(UIApplicationDidEnterBackgroundNotification);
}

void UIApplication::enterForeground() {
    if (state_ != UIApplicationState::Background) return;
    // Voids the countdown of the stay that is ending. The state remains Background during
    // willEnterForeground and changes just before didBecomeActive.
    ++backgroundGeneration_;
    expiryScheduled_ = false;
    sendIfAnswered<UIAppEvent::Simple>(delegate_, UIAppEvent::willEnterForeground, this);
    post(UIApplicationWillEnterForegroundNotification);
    state_ = UIApplicationState::Active;
    sendIfAnswered<UIAppEvent::Simple>(delegate_, UIAppEvent::didBecomeActive, this);
    post(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::terminate() {
    // An active application thus gets the resign and background events before willTerminate.
    if (state_ != UIApplicationState::Background) enterBackground();
    sendIfAnswered<UIAppEvent::Simple>(delegate_, UIAppEvent::willTerminate, this);
    post(UIApplicationWillTerminateNotification);
}

void UIApplication::receiveMemoryWarning() {
    sendIfAnswered<UIAppEvent::Simple>(delegate_, UIAppEvent::didReceiveMemoryWarning, this);
    post(UIApplicationDidReceiveMemoryWarningNotification);
}

void UIApplication::significantTimeChange() {
    sendIfAnswered<UIAppEvent::Simple>(delegate_, UIAppEvent::significantTimeChange, this);
    post(UIApplicationSignificantTimeChangeNotification);
}

bool UIApplication::openURL(const std::shared_ptr<NSURL>& url, const UIApplicationOpenURLOptions& options) {
    return askIfAnswered<UIAppEvent::OpenURLOptions>(delegate_, UIAppEvent::openURLOptions, this, url, options);
}

bool UIApplication::continueUserActivity(const std::shared_ptr<NSUserActivity>& activity) {
    // A callable that does nothing, so the delegate can call it without a check; the objects it
    // passes are dropped.
    std::function<void(const std::vector<id>&)> restoration = [](const std::vector<id>&) {};
    return askIfAnswered<UIAppEvent::ContinueUserActivity>(delegate_, UIAppEvent::continueUserActivity, this, activity,
                                                           restoration);
}

void UIApplication::deliverDeviceToken(const std::vector<uint8_t>& token) {
    sendIfAnswered<UIAppEvent::DeviceToken>(delegate_, UIAppEvent::didRegisterForRemoteNotifications, this, token);
}

void UIApplication::deliverRemoteNotification(const nlohmann::json& userInfo) {
    sendIfAnswered<UIAppEvent::RemoteNotification>(delegate_, UIAppEvent::didReceiveRemoteNotification, this,
                                                   userInfo);
}

int UIApplicationMain(int argc, char* argv[], const std::string& principalClassName,
                      const std::string& delegateClassName) {
    (void)argc;
    (void)argv;
    (void)principalClassName;  // the platform's own application class is the only one
    // Comes before launch(), whose delegate callbacks may already queue work for the main thread.
    RunLoop::main().adoptCurrentThreadAsMain();
    auto app = UIApplication::launch(delegateClassName);
    if (!app) return 1;
    // Headless: nothing arrives from outside, so the loop ends when the
    // launch's own work has run out, or when the app asks to exit.
    RunLoop::main().runUntilIdle(30.0);
    // Termination events can queue work of their own, hence the second run. The exit status is
    // read after it, so a request made during termination counts too.
    app->terminate();
    RunLoop::main().runUntilIdle(5.0);
    // The status the app asked to exit with (the last request), else 0.
    return app->exitRequests() > 0 ? app->lastExitCode() : 0;
}

bool UIApplication::sendAction(const SEL& action, const id& target, const id& sender,
                               const std::shared_ptr<UIEvent>& event) {
    // Goes through the method table, so a replaced implementation is the one that runs; the
    // default ends in kvPerformAction.
    return objc::send<UIApplicationSendActionSig>(this, "sendAction:to:from:forEvent:", action, target, sender, event);
}

bool UIApplication::kvPerformAction(const SEL& action, const id& target, const id& sender,
                                    const std::shared_ptr<UIEvent>& event) {
    return KVPerformAction(action, target, sender, event);
}

// ------------------------------------------------------------ background tasks

UIBackgroundTaskIdentifier UIApplication::beginBackgroundTaskWithExpirationHandler(std::function<void()> handler) {
    // Identifiers count up from 1, so none equals UIBackgroundTaskInvalid (0) and none is used
    // again after its task ends.
    const UIBackgroundTaskIdentifier identifier = nextBackgroundTask_++;
    backgroundTasks_.emplace(identifier, std::move(handler));
    if (state_ == UIApplicationState::Background) scheduleBackgroundExpiry();
    return identifier;
}

void UIApplication::endBackgroundTask(UIBackgroundTaskIdentifier identifier) {
    // The countdown is left running; if it finds no open tasks, it does nothing. A task begun
    // later in the same stay is covered by it.
    backgroundTasks_.erase(identifier);
}

double UIApplication::backgroundTimeRemaining() const {
    if (state_ != UIApplicationState::Background) return std::numeric_limits<double>::max();
    // A stay entered at 100 has 100 + 180 - 250 = 30 seconds left at 250; at 300 the sum is -20
    // and is raised to 0.
    return std::max(0.0, backgroundEnteredAt_ + kvBackgroundTimeGranted - KVClock::monotonicNow());
}

void UIApplication::scheduleBackgroundExpiry() {
    // One timer serves all tasks of a stay, because the deadline counts from entering the
    // background and not from each task's start. A task begun late gets only what is left.
    if (expiryScheduled_) return;
    expiryScheduled_ = true;
    const double left = backgroundTimeRemaining();
    std::weak_ptr<UIApplication> weakSelf = self_as<UIApplication>();
    const uint64_t generation = backgroundGeneration_;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(left * NSEC_PER_SEC)), dispatch_get_main_queue(),
                   [weakSelf, generation] {
                       if (auto self = weakSelf.lock()) self->expireBackgroundTasks(generation);
                   });
}

void UIApplication::expireBackgroundTasks(uint64_t generation) {
    // Without the generation test, a timer from an earlier stay could cut short a new one: leave
    // at 0, return at 100, leave again at 150, and the first timer would fire at 180 instead of
    // 330.
    if (generation != backgroundGeneration_ || state_ != UIApplicationState::Background) return;
    // Cleared before the handlers run, so that a task begun from here on can schedule an expiry
    // again.
    expiryScheduled_ = false;
    // A handler may end its own task or another one: take each task out
    // before calling its handler, so no handler runs twice.
    while (!backgroundTasks_.empty()) {
        // extract() keeps the handler alive in the node while it runs, even if it ends its own
        // task, which then finds nothing to erase. The map is read afresh each round, so handlers
        // may add or remove tasks. An empty handler is skipped, but its task is ended all the
        // same.
        auto node = backgroundTasks_.extract(backgroundTasks_.begin());
        if (node.mapped()) node.mapped()();
    }
}

namespace {
// Function-local statics are built on first use, so the style can be set from another file's
// static initialiser.
std::mutex& applicationStatusBarMutex() {
    static std::mutex mutex;
    return mutex;
}
// The optional tells "never set" from any real style. Access it only with the mutex above held.
std::optional<UIStatusBarStyle>& applicationStatusBarStyle() {
    static std::optional<UIStatusBarStyle> style;
    return style;
}
}  // namespace

void UIApplication::setStatusBarStyle(UIStatusBarStyle style) {
    std::lock_guard lock(applicationStatusBarMutex());
    applicationStatusBarStyle() = style;
}

std::optional<UIStatusBarStyle> UIApplication::kvApplicationStatusBarStyle() {
    std::lock_guard lock(applicationStatusBarMutex());
    return applicationStatusBarStyle();
}

namespace {
// A single independent flag, so an atomic is enough and no mutex is needed.
std::atomic<bool> gStatusBarHidden{false};
}  // namespace

void UIApplication::setStatusBarHidden(bool hidden, UIStatusBarAnimation) { gStatusBarHidden = hidden; }

bool UIApplication::isStatusBarHidden() { return gStatusBarHidden; }

namespace {
std::atomic<int64_t> gIconBadgeNumber{0};
}  // namespace

int64_t UIApplication::applicationIconBadgeNumber() { return gIconBadgeNumber.load(); }

void UIApplication::setApplicationIconBadgeNumber(int64_t number) { gIconBadgeNumber.store(number); }
