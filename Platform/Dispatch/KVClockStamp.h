// When something was stored, on both clocks: the wall clock (which the
// device's owner can set back or forward) and the monotonic clock (which
// never goes back while the device stays up), with the boot the monotonic
// reading belongs to. A cached lifetime counted from such a stamp cannot be
// lengthened by setting the clock back: its age is the larger of the two
// clocks' readings, a wall time in the future makes it stale at once, and
// after a reboot (another boot, or a monotonic clock that stands behind the
// stamp) the wall clock alone counts.
#pragma once

#include <string>

struct KVClockStamp {
    double wall = 0;       // seconds since 1970 (KVClock::wallNow)
    double monotonic = 0;  // KVClock::monotonicNow
    std::string boot;      // KVClockStamp::currentBoot() when it was taken

    static KVClockStamp now();
    // The identity of the running boot: the kernel's boot id with the real
    // clock, a fixed text with the tests' manual clock.
    static std::string currentBoot();

    // Whether something stored at this stamp with that lifetime (seconds)
    // has lived it out by now.
    bool isOlderThan(double lifetime) const;
    // Seconds since the stamp; infinite when its wall time lies in the
    // future (the clock went back since).
    double age() const;
};
