// The process-wide replaceable clock: every time the platform reads comes
// from here, so tests can switch to a manual clock and advance it.
#pragma once

// One replaceable clock for the whole process. Wall time is seconds since
// 1970 (the platform's NSDate reference for this port); monotonic time is
// seconds since an arbitrary origin and never goes back.
class KVClock {
public:
    static double wallNow();       // seconds since 1970, with fractions
    static double monotonicNow();  // seconds, with fractions

    // Switch to a manual clock starting at the given times. From then on time
    // moves only through advance() / setWall(). Pending delayed work fires
    // when its time has come and the run loop (or queue) runs. Switching
    // clocks keeps the time left of every pending timer and delayed work.
    static void useManualClock(double wallStart, double monotonicStart = 1000.0);
    static void useRealClock();
    static bool isManual();
    // Moves both clocks forward (manual clock only; negative steps are
    // ignored) and releases the delayed work of background queues that has
    // come due; main-thread work waits for the run loop.
    static void advance(double seconds);
    // Sets the wall clock alone, as a user changing the device's time would
    // (manual clock only); the monotonic clock is untouched.
    static void setWall(double wallSeconds);
};
