// Internal to the Dispatch library: included by its source files only.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace kv::dispatch {

// Timed work on the monotonic clock: dispatch_after, run-loop timers and timer
// sources. Due actions are released in (time, submission) order, by the
// scheduler thread with the real clock, and by advance() and the run loop in
// any case. An action gets the time it was scheduled for, and must not block.
class Scheduler {
public:
    using Action = std::function<void(double scheduledTime)>;

    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    uint64_t add(double deadline, Action action);
    // Removes a pending action (and releases what it holds); false when it
    // has already been released or never existed.
    bool cancel(uint64_t id);
    void releaseDue();
    bool hasDue() const;
    double nextDeadline() const;  // < 0 when nothing is pending
    // Shifts every pending deadline (the clock was swapped).
    void rebase(double delta);
    // Wakes the scheduler thread so that it looks at the clock again.
    void clockChanged();
    void shutdown();

private:
    using Key = std::pair<double, uint64_t>;
    void threadMain();

    mutable std::mutex mutex_;
    std::mutex releaseMutex_;  // keeps concurrent releasers in order
    std::condition_variable changed_;
    std::map<Key, Action> items_;
    uint64_t nextId_ = 1;
    std::thread thread_;
    bool stopping_ = false;
};

}  // namespace kv::dispatch
