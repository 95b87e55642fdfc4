// Stand-in for the platform's dispatch API: queues, groups, timer sources and
// once. It brings in the clock, the run loop and run-loop timers with it, as
// the platform's umbrella does.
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

#include "Dispatch/KVClock.h"
#include "Dispatch/NSTimer.h"
#include "Dispatch/RunLoop.h"

using dispatch_block_t = std::function<void()>;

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
// A hand-off without a thread switch: runs the block at once on the calling
// thread, as work of `queue` (its label; barriers submitted meanwhile wait
// for it), when `queue` is a concurrent or global queue that would start the
// block right now anyway: no barrier running or waiting. Answers false and
// leaves the block alone otherwise, and always for the main queue, serial
// queues (their owners expect their work, often long, to run off the
// submitting thread, one block after another) and queues that run on the
// main thread. For a producer that would otherwise wake a worker only to run
// one short block: it falls back to dispatch_async when this answers false.
bool KVDispatchRunIfFree(const dispatch_queue_t& queue, const dispatch_block_t& block);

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
