/*
 * Takes stamps on both clocks and works out their age later, counting the monotonic reading only
 * within the boot it was taken in.
 */
#include "Dispatch/KVClockStamp.h"

#include <algorithm>
#include <fstream>
#include <limits>

#include "Dispatch/KVClock.h"

KVClockStamp KVClockStamp::now() {
    return {KVClock::wallNow(), KVClock::monotonicNow(), currentBoot()};
}

std::string KVClockStamp::currentBoot() {
    if (KVClock::isManual()) return "manual";
    static const std::string boot = [] {
        std::ifstream in("/proc/sys/kernel/random/boot_id");
        std::string id;
        std::getline(in, id);
        return id.empty() ? std::string("unknown") : id;
    }();
    return boot;
}

double KVClockStamp::age() const {
    const double wallAge = KVClock::wallNow() - wall;
    if (wallAge < 0) return std::numeric_limits<double>::infinity();
    const double monotonicAge = KVClock::monotonicNow() - monotonic;
    if (boot.empty() || boot != currentBoot() || monotonicAge < 0) return wallAge;
    return std::max(wallAge, monotonicAge);
}

bool KVClockStamp::isOlderThan(double lifetime) const {
    // Negated so that a NaN age counts as older; an age equal to the lifetime does too, so 60
    // seconds out of 60 is stale.
    return !(age() < lifetime);
}
