// Internal to the Dispatch library: included by its source files only.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "Dispatch/WorkerPool.h"  // Job

namespace kv::dispatch {

// The main thread's queue of jobs plus what the run loop waits on.
struct MainLoop {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> jobs;
    int activities = 0;
    bool stopRequested = false;
    uint64_t wakeups = 0;  // bumped by anything a waiting loop must look at

    void post(Job job);
    void wake();
    // Runs, one at a time and in order, the jobs queued when called.
    // Returns how many ran.
    std::size_t runQueued();
};

}  // namespace kv::dispatch
