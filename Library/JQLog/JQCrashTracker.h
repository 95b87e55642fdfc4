// Uncaught-exception and fatal-signal handler: writes a crash text to the
// log, then lets the fault end the process as it would have without it.
//
// Handled are uncaught objc::NSException objects (through the C++ terminate
// handler; other exceptions go to the terminate handler that was there
// before) and SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS and SIGPIPE. At most
// ten faults are handled per process. The last step, handleException, runs
// on the main thread while the faulting thread waits for it; when the main
// thread does not take it up within kMainThreadWaitSeconds (it is blocked,
// or not running its run loop), the faulting thread runs it itself.
//
// Crash handling is best effort: it formats text, logs synchronously and
// talks to the main thread from inside a signal handler, none of which is
// async-signal-safe. A fault that struck while the faulting thread held an
// allocator or logging lock can therefore hang instead of being logged.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "Runtime/Runtime.h"

inline const char* const UncaughtExceptionHandlerSignalExceptionName = "UncaughtExceptionHandlerSignalExceptionName";
inline const char* const UncaughtExceptionHandlerSignalKey = "UncaughtExceptionHandlerSignalKey";        // int
inline const char* const UncaughtExceptionHandlerAddressesKey = "UncaughtExceptionHandlerAddressesKey";  // std::string

class JQCrashTracker {
public:
    static constexpr double kMainThreadWaitSeconds = 2.0;
    static constexpr int kMaximumHandledFaults = 10;

    static std::shared_ptr<JQCrashTracker> sharedInstance();

    // Installs the exception handler, then one handler for each of the six
    // signals. A second call replaces the first.
    static void registerUncaughtExceptionHandler();
    // Removes the exception handler and restores the default action of the
    // six signals.
    static void unregisterUncaughtExceptionHandler();

    // 4 "SIGILL", 6 "SIGABRT", 8 "SIGFPE", 10 "SIGBUS", 11 "SIGSEGV",
    // 13 "SIGPIPE", anything else "SIGUnknown".
    static std::string signalToString(int signal);

    // The last step of a handled fault: unregisters the handlers, keeps and
    // logs the crash text (UncaughtExceptionHandlerAddressesKey) and the info,
    // then sends the signal of a signal exception to the process or raises
    // any other exception again. Does not return when the fault ends the
    // process.
    void handleException(const objc::NSException& exception);

    // Extra facts logged with a crash; an empty object after creation, null
    // for none.
    nlohmann::json info() const;
    void setInfo(nlohmann::json info);
    // The crash text of the last handled fault.
    std::string callStack() const;
    void setCallStack(std::string callStack);

private:
    mutable std::mutex mutex_;
    nlohmann::json info_ = nlohmann::json::object();
    std::string callStack_;
};
