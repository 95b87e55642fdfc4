/*
 * Formats printf-style messages and hands each one to a replaceable sink or, without one, to
 * stderr. NSLog packs its arguments for NSLogv, which formats the text, copies the shared sink
 * under a mutex and calls the copy. KVSetLogSink swaps the sink under that same mutex.
 */
#include "Foundation/NSLog.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <sys/syscall.h>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSString.h"

namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

KVLogSink& currentSink() {
    static KVLogSink sink;
    return sink;
}

void writeToStderr(const std::string& message) {
    const double now = KVClock::wallNow();
    const auto seconds = static_cast<time_t>(std::floor(now));
    // Cuts rather than rounds, so a fraction of 0.9996 gives 999 and can never print as 1000.
    const int millis = static_cast<int>((now - std::floor(now)) * 1000);
    struct tm local {};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    const std::string line = NSStringFormat("%s.%03d %s[%d:%ld] %s\n", stamp, millis, program_invocation_short_name,
                                            static_cast<int>(getpid()), static_cast<long>(syscall(SYS_gettid)),
                                            message.c_str());
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

KVLogSink KVSetLogSink(KVLogSink sink) {
    std::lock_guard lock(sinkMutex());
    KVLogSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

void NSLogv(const char* format, va_list args) {
    const std::string message = NSStringFormatV(format, args);
    KVLogSink sink;
    {
        // The lock covers only the copy, so a sink may itself call NSLog or KVSetLogSink without
        // deadlocking on this non-recursive mutex.
        std::lock_guard lock(sinkMutex());
        sink = currentSink();
    }
    if (sink) sink(message);
    else writeToStderr(message);
}

void NSLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    NSLogv(format, args);
    va_end(args);
}
