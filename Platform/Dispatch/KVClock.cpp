#include "Dispatch/KVClock.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <mutex>

#include "Dispatch/DispatchRuntime.h"

namespace {

struct ClockState {
    std::mutex mutex;
    bool manual = false;
    double wall = 0;
    double monotonic = 0;
};

// Constant-initialised and trivially destroyed: readable from any thread and
// from static destructors.
constinit ClockState g_clock;

double realWall() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The boot-time clock: it never goes back and, unlike CLOCK_MONOTONIC
// (steady_clock), keeps counting while the machine is suspended, as the
// phone's clock does. Ages, countdowns and the corrected server time are
// counted on it, so a suspend can neither make something look younger than
// it is nor hold back the server's time.
double realMonotonic() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

double KVClock::wallNow() {
    std::lock_guard lock(g_clock.mutex);
    return g_clock.manual ? g_clock.wall : realWall();
}

double KVClock::monotonicNow() {
    std::lock_guard lock(g_clock.mutex);
    return g_clock.manual ? g_clock.monotonic : realMonotonic();
}

bool KVClock::isManual() {
    std::lock_guard lock(g_clock.mutex);
    return g_clock.manual;
}

void KVClock::useManualClock(double wallStart, double monotonicStart) {
    double delta;
    {
        std::lock_guard lock(g_clock.mutex);
        const double before = g_clock.manual ? g_clock.monotonic : realMonotonic();
        g_clock.manual = true;
        g_clock.wall = wallStart;
        g_clock.monotonic = monotonicStart;
        delta = monotonicStart - before;
    }
    kv::dispatch::clockSwapped(delta);
}

void KVClock::useRealClock() {
    double delta;
    {
        std::lock_guard lock(g_clock.mutex);
        if (!g_clock.manual) return;
        g_clock.manual = false;
        delta = realMonotonic() - g_clock.monotonic;
    }
    kv::dispatch::clockSwapped(delta);
}

void KVClock::advance(double seconds) {
    {
        std::lock_guard lock(g_clock.mutex);
        if (!g_clock.manual) {
            std::fprintf(stderr, "KVClock::advance ignored: the real clock is in use\n");
            return;
        }
        if (!(seconds > 0)) return;  // the monotonic clock never goes back (NaN included)
        g_clock.wall += seconds;
        g_clock.monotonic += seconds;
    }
    kv::dispatch::clockAdvanced();
}

void KVClock::setWall(double wallSeconds) {
    std::lock_guard lock(g_clock.mutex);
    if (!g_clock.manual) {
        std::fprintf(stderr, "KVClock::setWall ignored: the real clock is in use\n");
        return;
    }
    g_clock.wall = wallSeconds;
}

namespace kv::dispatch {

void advanceManualClockTo(double when) {
    {
        std::lock_guard lock(g_clock.mutex);
        if (!g_clock.manual || !(when > g_clock.monotonic)) return;
        g_clock.wall += when - g_clock.monotonic;
        g_clock.monotonic = when;
    }
    clockAdvanced();
}

}  // namespace kv::dispatch
