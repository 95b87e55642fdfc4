// Stand-in for the platform's dispatch queues, run loop and clock.
//
// The main thread runs a run loop (RunLoop::main()); queues are backed by a
// small thread pool. All time comes from KVClock so that tests can replace it
// and advance it instead of sleeping.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

using dispatch_block_t = std::function<void()>;

// ---------------------------------------------------------------- clock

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

// ---------------------------------------------------------------- queues

class DispatchQueue;
using dispatch_queue_t = std::shared_ptr<DispatchQueue>;

enum : long {
    DISPATCH_QUEUE_PRIORITY_HIGH = 2,
    DISPATCH_QUEUE_PRIORITY_DEFAULT = 0,
    DISPATCH_QUEUE_PRIORITY_LOW = -2,
    DISPATCH_QUEUE_PRIORITY_BACKGROUND = -32768,
};

enum class DispatchQueueAttr { Serial, Concurrent };
inline constexpr DispatchQueueAttr DISPATCH_QUEUE_SERIAL = DispatchQueueAttr::Serial;
inline constexpr DispatchQueueAttr DISPATCH_QUEUE_CONCURRENT = DispatchQueueAttr::Concurrent;

dispatch_queue_t dispatch_get_main_queue();
dispatch_queue_t dispatch_get_global_queue(long priority, unsigned long flags = 0);
dispatch_queue_t dispatch_queue_create(const std::string& label, DispatchQueueAttr attr = DISPATCH_QUEUE_SERIAL);
// Work of a serial queue keeps its order; the target only decides which
// worker threads run it.
void dispatch_set_target_queue(const dispatch_queue_t& queue, const dispatch_queue_t& target);
std::string dispatch_queue_get_label(const dispatch_queue_t& queue);
// Label of the queue whose work runs on the calling thread ("" when none);
// the main thread answers "com.apple.main-thread".
std::string dispatch_current_queue_label();

void dispatch_async(const dispatch_queue_t& queue, dispatch_block_t block);
// Runs the block on the queue and waits for it. On the main queue from the
// main thread it runs the block at once. On other queues the block runs on
// the calling thread once the queue lets it (after earlier work of a serial
// queue, outside barriers of a concurrent one), as the queue's work: labels
// and ordering are the queue's. Calling it on a serial queue from a block
// already running on that queue would wait for itself: the process aborts
// with a message naming the queue instead of hanging.
void dispatch_sync(const dispatch_queue_t& queue, const dispatch_block_t& block);
// On a concurrent queue: waits for work submitted before, runs alone, then
// lets later work go.
void dispatch_barrier_async(const dispatch_queue_t& queue, dispatch_block_t block);

using dispatch_time_t = double;  // monotonic seconds of KVClock
inline constexpr dispatch_time_t DISPATCH_TIME_NOW = 0;
inline constexpr int64_t NSEC_PER_SEC = 1000000000LL;
inline constexpr int64_t NSEC_PER_MSEC = 1000000LL;
dispatch_time_t dispatch_time(dispatch_time_t when, int64_t deltaNanoseconds);
void dispatch_after(dispatch_time_t when, const dispatch_queue_t& queue, dispatch_block_t block);

// Groups.
class DispatchGroup;
using dispatch_group_t = std::shared_ptr<DispatchGroup>;
dispatch_group_t dispatch_group_create();
void dispatch_group_enter(const dispatch_group_t& group);
void dispatch_group_leave(const dispatch_group_t& group);
void dispatch_group_async(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block);
void dispatch_group_notify(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block);
// Waits in real time up to timeoutSeconds (< 0: forever). Returns 0 when the
// group emptied, non-zero on time-out. Never call it on the main thread while
// the group waits for main-queue work.
long dispatch_group_wait(const dispatch_group_t& group, double timeoutSeconds = -1);

// Timer sources. A source starts suspended: set its timer and handler, then
// dispatch_resume it. Each firing submits the handler to the source's queue;
// firings that come while the handler is still queued are merged into one
// (a timer that fell behind fires once, then keeps its period). An interval
// of 0 makes a one-shot timer. The source fires only while someone holds it:
// releasing the last reference stops it, as does dispatch_source_cancel.
class DispatchSource;
using dispatch_source_t = std::shared_ptr<DispatchSource>;
enum class DispatchSourceType { Timer };
inline constexpr DispatchSourceType DISPATCH_SOURCE_TYPE_TIMER = DispatchSourceType::Timer;
dispatch_source_t dispatch_source_create(DispatchSourceType type, uintptr_t handle, unsigned long mask,
                                         const dispatch_queue_t& queue);
void dispatch_source_set_timer(const dispatch_source_t& source, dispatch_time_t start, uint64_t intervalNanoseconds,
                               uint64_t leewayNanoseconds);
void dispatch_source_set_event_handler(const dispatch_source_t& source, dispatch_block_t handler);
void dispatch_source_cancel(const dispatch_source_t& source);
long dispatch_source_testcancel(const dispatch_source_t& source);  // non-zero once cancelled
void dispatch_resume(const dispatch_source_t& source);
void dispatch_suspend(const dispatch_source_t& source);

using dispatch_once_t = std::once_flag;
inline void dispatch_once(dispatch_once_t* once, const dispatch_block_t& block) {
    std::call_once(*once, block);
}

// True on the thread adopted as the main thread. Before any thread has been
// adopted, the process's initial thread counts as the main one.
bool KVIsMainThread();

// ---------------------------------------------------------------- run loop

class NSTimer;

// The main thread's run loop. Blocks sent to the main queue, timers and
// delayed work run here, one at a time, on the thread that runs the loop.
// Its loops must be run by the main thread: running them on another thread
// aborts with a message.
class RunLoop {
public:
    static RunLoop& main();

    // Makes the calling thread the main thread (done once at start-up by the
    // application entry and by the test support). Until a thread is adopted,
    // the process's initial thread is the main one, and the first thread to
    // run the loop is adopted. Merely calling main() adopts nothing, so that
    // other threads may post to the loop or begin activities on it.
    void adoptCurrentThreadAsMain();

    // Runs due work until there is none: no queued main-queue block, no timer
    // or delayed work due at the current clock time, no background queue
    // busy, no registered activity outstanding. With the real clock it waits
    // (up to realTimeoutSeconds in real time) for background work and
    // activities; with the manual clock it never advances time itself.
    // Returns true when it became idle, false on time-out.
    bool runUntilIdle(double realTimeoutSeconds = 10.0);

    // Manual clock: advances the clock in steps to each pending timer /
    // delayed-work time within `seconds`, running the loop until idle at
    // each step, then to the end. Real clock: runs the loop for that long.
    void runFor(double seconds);

    // Runs until pred() holds or realTimeoutSeconds pass (real time); the
    // manual clock is not advanced. pred() is checked after each piece of
    // main-thread work and, while the loop waits, every few milliseconds
    // (it may watch state that does not wake the loop). Returns pred()'s
    // final value.
    bool runUntil(const std::function<bool()>& pred, double realTimeoutSeconds = 10.0);

    // Runs the loop until stop() is called (the application's main loop).
    // A stop() made while no run() is active ends the next run() at once,
    // so a stop sent during start-up is not lost.
    void run();
    void stop();

    // Outstanding work that will post back to the main queue (a network
    // request in flight, for instance): runUntilIdle waits for it.
    void beginActivity();
    void endActivity();

    // Earliest pending timer / delayed-work time (monotonic seconds), or a
    // negative value when none is pending.
    double nextFireTime() const;
};

// A run-loop timer on the main run loop.
class NSTimer : public std::enable_shared_from_this<NSTimer> {
public:
    using Block = std::function<void(const std::shared_ptr<NSTimer>&)>;
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(double interval, bool repeats, Block block);
    void invalidate();
    bool isValid() const;
    double timeInterval() const;  // 0 for a non-repeating timer, as the platform answers
    void fire();                  // runs the block now; a repeating timer keeps its schedule
    struct Impl;
    explicit NSTimer(std::shared_ptr<Impl> impl);
    ~NSTimer();

private:
    std::shared_ptr<Impl> impl_;
};
