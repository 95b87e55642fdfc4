// Internal to the Dispatch library: the process-wide state its source files
// share.
//
// One process-wide Runtime holds the worker pool, the scheduler of timed work,
// the main thread's job queue and the well-known queues. It is created on
// first use and never destroyed: worker threads, and code that dispatches from
// static destructors, can always reach it. At exit its threads are stopped and
// joined (see Runtime::shutdown). Its parts have headers of their own beside this
// one.
#pragma once

#include <array>
#include <atomic>
#include <string>
#include <thread>

#include "Dispatch/Dispatch.h"
#include "Dispatch/DispatchQueue.h"
#include "Dispatch/MainLoop.h"
#include "Dispatch/NoDestroy.h"
#include "Dispatch/Scheduler.h"
#include "Dispatch/WorkerPool.h"

namespace kv::dispatch {

[[noreturn]] void fatal(const std::string& message);

struct Runtime {
    Runtime();

    WorkerPool pool;
    Scheduler scheduler;
    MainLoop loop;
    dispatch_queue_t mainQueue;
    std::array<dispatch_queue_t, kBandCount> globalQueues;
    // Work queued or running on background queues. The run loop waits for it
    // to drain; reaching zero wakes it.
    std::atomic<long> backgroundPending{0};
    std::atomic<std::thread::id> mainThread{};

    void backgroundWorkDone();
    void shutdown();
};

Runtime& runtime();

// Makes sure the calling thread may run the main loop (adopting it when no
// thread was adopted yet); aborts otherwise.
void requireMainThread(const char* what);

// Clock hooks (KVClock.cpp -> DispatchRuntime.cpp).
void clockAdvanced();
void clockSwapped(double monotonicDelta);
// Manual clock only: moves the monotonic clock to `when` (never back) and the
// wall clock by the same amount.
void advanceManualClockTo(double when);

}  // namespace kv::dispatch
