// Internal to the Dispatch library: included by its source files only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "Dispatch/RunLoop.h"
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
    // Loops waiting to become idle (runUntilIdle). Only they care when the
    // last activity or background job ends; any other wait would only be
    // woken for nothing.
    int idleWaiters = 0;

    void post(Job job);
    void wake();
    // Wakes a loop that waits to become idle, if there is one.
    void wakeIdleWaiters();
    // Wakes whatever the loop waits in: the condition and the event source.
    // Call after changing state under the mutex, without holding it.
    void notify();

    // Waits (lock held on entry and exit) until pred() or the deadline;
    // answers pred(). With an event source the wait happens in the source,
    // which returns for its own events and for notify()'s wake (remembered
    // when it comes before the wait), so an idle loop sleeps until something
    // happens instead of waking in slices.
    template <class Pred>
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point deadline, Pred pred) {
        auto source = eventSource();
        if (!source) return changed.wait_until(lock, deadline, pred);
        while (!pred()) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) return false;
            const double seconds = std::chrono::duration<double>(deadline - now).count();
            lock.unlock();
            source->wait(seconds);
            lock.lock();
        }
        return true;
    }

    std::shared_ptr<RunLoopEventSource> eventSource() const;
    void setEventSource(std::shared_ptr<RunLoopEventSource> source);
    // Lets the source deliver what is ready; whether anything was.
    bool dispatchEventSource();

private:
    mutable std::mutex sourceMutex_;
    std::shared_ptr<RunLoopEventSource> source_;
    bool dispatching_ = false;
public:
    // Runs, one at a time and in order, the jobs queued when called.
    // Returns how many ran.
    std::size_t runQueued();
    // Jobs run so far (main thread only).
    std::uint64_t jobsRun = 0;
};

}  // namespace kv::dispatch
