#include "JQLog/JQCrashTracker.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <functional>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "JQLog/JQLog.h"
#include "JQLog/JQLogConfig.h"
#include "Foundation/NSBundle.h"

namespace {

constexpr int kSignals[] = {SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS, SIGPIPE};
constexpr int kStackDepth = 256;

// Faults handled so far; never reset.
std::atomic<int32_t> gFaultCount{0};

// The terminate handler that was installed before ours, put back on
// unregistering. Guarded by the tracker's registration lock.
std::mutex gRegistrationMutex;
std::terminate_handler gPreviousTerminateHandler = nullptr;
bool gRegistered = false;

std::vector<std::string> symbolsOf(void* const* frames, int count) {
    std::vector<std::string> symbols;
    if (count <= 0) return symbols;
    char** names = backtrace_symbols(frames, count);
    if (!names) return symbols;
    symbols.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) symbols.emplace_back(names[i] ? names[i] : "");
    std::free(names);
    return symbols;
}

std::vector<std::string> currentCallStackSymbols() {
    void* frames[kStackDepth];
    return symbolsOf(frames, backtrace(frames, kStackDepth));
}

// The text logged for a fault. For an exception, the symbols it carries from
// the fifth on (the first frames belong to the throwing machinery); otherwise
// the current call stack, and the signal's name after the reason.
std::string crashText(const std::vector<std::string>* exceptionSymbols, const std::string& exceptionReason, int signal) {
    std::string stack;
    std::string reason;
    if (exceptionSymbols) {
        if (exceptionSymbols->size() >= 5) {
            for (size_t i = 4; i < exceptionSymbols->size(); ++i) stack += (*exceptionSymbols)[i] + "\n";
        }
        reason = exceptionReason;
    }
    if (stack.empty()) {
        for (const auto& symbol : currentCallStackSymbols()) stack += symbol + "\n";
        reason += JQCrashTracker::signalToString(signal);
    }
    return "Hi \n"
           "app has a crash,detail message as followed:\n" +
           reason + "\n\n" + "crash stack:\n ( \n" + stack + ") \n";
}

// "Signal %d was raised." as the main bundle localises it, with the number
// put in place of its "%d" (the localised text is not trusted as a format).
std::string signalReason(int signal) {
    const std::string key = "Signal %d was raised.";
    std::string text = key;
    if (auto bundle = NSBundle::mainBundle()) text = bundle->localizedStringForKey(key, "", "");
    if (auto at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(signal));
    return text;
}

// Runs work on the main thread and waits for it. When the main thread has not
// taken it up within the wait limit, the calling thread runs it instead; the
// work runs exactly once either way.
void performOnMainThreadAndWait(const std::function<void()>& work) {
    if (KVIsMainThread()) {
        work();
        return;
    }
    struct Handoff {
        std::mutex mutex;
        std::condition_variable changed;
        bool claimed = false;
        bool done = false;
    };
    auto handoff = std::make_shared<Handoff>();
    dispatch_async(dispatch_get_main_queue(), [handoff, work] {
        {
            std::lock_guard lock(handoff->mutex);
            if (handoff->claimed) return;
            handoff->claimed = true;
        }
        handoff->changed.notify_all();
        work();
        {
            std::lock_guard lock(handoff->mutex);
            handoff->done = true;
        }
        handoff->changed.notify_all();
    });
    std::unique_lock lock(handoff->mutex);
    const auto limit = std::chrono::duration<double>(JQCrashTracker::kMainThreadWaitSeconds);
    if (!handoff->changed.wait_for(lock, limit, [&] { return handoff->claimed; })) {
        handoff->claimed = true;
        lock.unlock();
        work();
        return;
    }
    handoff->changed.wait(lock, [&] { return handoff->done; });
}

void handleOnMainThread(const objc::NSException& exception) {
    performOnMainThreadAndWait([&exception] { JQCrashTracker::sharedInstance()->handleException(exception); });
}

void signalHandler(int signal) {
    if (gFaultCount.fetch_add(1) + 1 > JQCrashTracker::kMaximumHandledFaults) return;
    std::map<std::string, std::any> userInfo;
    userInfo[UncaughtExceptionHandlerSignalKey] = signal;
    userInfo[UncaughtExceptionHandlerAddressesKey] = crashText(nullptr, "", signal);
    const objc::NSException exception(UncaughtExceptionHandlerSignalExceptionName, signalReason(signal),
                                      std::move(userInfo));
    handleOnMainThread(exception);
}

[[noreturn]] void passToPreviousTerminateHandler() {
    std::terminate_handler previous;
    {
        std::lock_guard lock(gRegistrationMutex);
        previous = gPreviousTerminateHandler;
    }
    if (previous) previous();
    std::abort();
}

[[noreturn]] void terminateHandler() {
    // Taken first, here, so that the stack still shows where the exception
    // was thrown: this handler, the terminate machinery and the throw come
    // first, then the thrower.
    void* frames[kStackDepth];
    const int depth = backtrace(frames, kStackDepth);

    const std::exception_ptr current = std::current_exception();
    if (!current) passToPreviousTerminateHandler();
    try {
        std::rethrow_exception(current);
    } catch (const objc::NSException& exception) {
        if (gFaultCount.fetch_add(1) + 1 > JQCrashTracker::kMaximumHandledFaults) std::abort();
        const auto symbols = symbolsOf(frames, depth);
        std::map<std::string, std::any> userInfo = exception.userInfo();
        userInfo[UncaughtExceptionHandlerAddressesKey] = crashText(&symbols, exception.reason(), 0);
        const objc::NSException withStack(exception.name(), exception.reason(), std::move(userInfo));
        handleOnMainThread(withStack);
    } catch (...) {
    }
    passToPreviousTerminateHandler();
}

// Raises the exception again where nothing can catch it: the terminate
// handler then in place (the one from before the tracker) ends the process.
[[noreturn]] void raiseUncaught(const objc::NSException& exception) noexcept {
    std::rethrow_exception(std::make_exception_ptr(exception));
}

}  // namespace

std::shared_ptr<JQCrashTracker> JQCrashTracker::sharedInstance() {
    static const std::shared_ptr<JQCrashTracker> instance = std::make_shared<JQCrashTracker>();
    return instance;
}

void JQCrashTracker::registerUncaughtExceptionHandler() {
    {
        std::lock_guard lock(gRegistrationMutex);
        std::terminate_handler previous = std::set_terminate(terminateHandler);
        if (previous != terminateHandler) gPreviousTerminateHandler = previous;
        gRegistered = true;
    }
    struct sigaction action {};
    action.sa_handler = signalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

void JQCrashTracker::unregisterUncaughtExceptionHandler() {
    {
        std::lock_guard lock(gRegistrationMutex);
        if (gRegistered) {
            if (std::get_terminate() == terminateHandler) std::set_terminate(gPreviousTerminateHandler);
            gRegistered = false;
        }
    }
    for (int signal : kSignals) ::signal(signal, SIG_DFL);
}

std::string JQCrashTracker::signalToString(int signal) {
    switch (signal) {
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        case SIGFPE: return "SIGFPE";
        case SIGBUS: return "SIGBUS";
        case SIGSEGV: return "SIGSEGV";
        case SIGPIPE: return "SIGPIPE";
        default: return "SIGUnknown";
    }
}

void JQCrashTracker::handleException(const objc::NSException& exception) {
    unregisterUncaughtExceptionHandler();

    const auto& userInfo = exception.userInfo();
    std::string text;
    if (auto found = userInfo.find(UncaughtExceptionHandlerAddressesKey); found != userInfo.end()) {
        if (const auto* value = std::any_cast<std::string>(&found->second)) text = *value;
    }
    if (!text.empty()) {
        setCallStack(text);
        if (JQLogConfig::sharedInstance()->commenLogLevel() & KVLogFlagError) {
            JQLogWrite(KVLogFlagError, "JQCrashTracker", __func__, 307, " stack: %s", text.c_str());
            const nlohmann::json extra = info();
            if (!extra.is_null()) {
                JQLogWrite(KVLogFlagError, "JQCrashTracker", __func__, 309, "JQCrashTracker info: %s",
                           extra.dump().c_str());
            }
        }
    }

    if (exception.name() == UncaughtExceptionHandlerSignalExceptionName) {
        if (auto found = userInfo.find(UncaughtExceptionHandlerSignalKey); found != userInfo.end()) {
            if (const auto* signal = std::any_cast<int>(&found->second)) ::kill(::getpid(), *signal);
        }
        return;
    }
    raiseUncaught(exception);
}

nlohmann::json JQCrashTracker::info() const {
    std::lock_guard lock(mutex_);
    return info_;
}

void JQCrashTracker::setInfo(nlohmann::json info) {
    std::lock_guard lock(mutex_);
    info_ = std::move(info);
}

std::string JQCrashTracker::callStack() const {
    std::lock_guard lock(mutex_);
    return callStack_;
}

void JQCrashTracker::setCallStack(std::string callStack) {
    std::lock_guard lock(mutex_);
    callStack_ = std::move(callStack);
}
