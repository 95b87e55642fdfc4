// Reads the real clock once, between two readings of the kernel's clocks,
// and prints "<monotonic> <boottime before> <KVClock::monotonicNow> <boottime after>"
// in seconds. Run by DispatchTests in a time namespace of its own, never by CTest.
#include <time.h>

#include <cstdio>

#include "Dispatch/KVClock.h"

namespace {
double seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
}  // namespace

int main() {
    const double monotonic = seconds(CLOCK_MONOTONIC);
    const double before = seconds(CLOCK_BOOTTIME);
    const double clock = KVClock::monotonicNow();
    const double after = seconds(CLOCK_BOOTTIME);
    std::printf("%.6f %.6f %.6f %.6f\n", monotonic, before, clock, after);
    return 0;
}
