#include "Dispatch/RunLoop.h"
#include "Dispatch/RunLoopJobs.h"

#include <algorithm>
#include <chrono>

#include "Dispatch/DispatchRuntime.h"

using kv::dispatch::requireMainThread;
using kv::dispatch::runtime;
using SteadyClock = std::chrono::steady_clock;

namespace {

SteadyClock::time_point realDeadline(double seconds) {
    const double capped = std::clamp(seconds, 0.0, 1e9);
    return SteadyClock::now() +
           std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(capped));
}

// Releases due timed work and runs the main-thread jobs queued now.
// Returns whether any job ran.
bool runDueWork() {
    auto& rt = runtime();
    rt.scheduler.releaseDue();
    // The event source's handlers run here, directly; what they post to the
    // main queue runs just after.
    rt.loop.dispatchEventSource();
    return rt.loop.runQueued() > 0;
}

}  // namespace

RunLoop& RunLoop::main() {
    // Stateless: the state lives in the dispatch runtime. Asking for the loop
    // adopts no thread: any thread may (to post, or to begin an activity).
    static RunLoop instance;
    return instance;
}

void RunLoop::adoptCurrentThreadAsMain() {
    runtime().mainThread.store(std::this_thread::get_id());
}

bool RunLoop::runUntilIdle(double realTimeoutSeconds) {
    requireMainThread("RunLoop::runUntilIdle");
    auto& rt = runtime();
    auto& loop = rt.loop;
    const auto deadline = realDeadline(realTimeoutSeconds);
    for (;;) {
        if (runDueWork() || rt.scheduler.hasDue()) {
            if (SteadyClock::now() >= deadline) return false;
            continue;
        }
        std::unique_lock lock(loop.mutex);
        if (!loop.jobs.empty()) continue;
        const auto quiet = [&] { return rt.backgroundPending.load() == 0 && loop.activities == 0; };
        if (quiet()) return true;
        // Background work or an activity is outstanding: it will post back.
        const uint64_t seen = loop.wakeups;
        ++loop.idleWaiters;
        const bool changed = loop.waitUntil(lock, deadline, [&] { return loop.wakeups != seen || quiet(); });
        --loop.idleWaiters;
        if (!changed) return false;
    }
}

void RunLoop::runFor(double seconds) {
    requireMainThread("RunLoop::runFor");
    if (!(seconds >= 0)) seconds = 0;
    if (KVClock::isManual()) {
        const double end = KVClock::monotonicNow() + seconds;
        runUntilIdle();
        for (;;) {
            const double next = nextFireTime();
            if (next < 0 || next > end) break;
            kv::dispatch::advanceManualClockTo(next);
            runUntilIdle();
        }
        kv::dispatch::advanceManualClockTo(end);
        runUntilIdle();
        return;
    }
    auto& loop = runtime().loop;
    const auto deadline = realDeadline(seconds);
    for (;;) {
        runDueWork();
        std::unique_lock lock(loop.mutex);
        if (SteadyClock::now() >= deadline) return;
        if (!loop.jobs.empty()) continue;
        const uint64_t seen = loop.wakeups;
        loop.waitUntil(lock, deadline, [&] { return loop.wakeups != seen; });
    }
}

bool RunLoop::runUntil(const std::function<bool()>& pred, double realTimeoutSeconds) {
    requireMainThread("RunLoop::runUntil");
    auto& loop = runtime().loop;
    const auto deadline = realDeadline(realTimeoutSeconds);
    // The predicate may watch anything, not only what wakes the loop, so
    // waits are cut into short slices.
    constexpr auto slice = std::chrono::milliseconds(5);
    for (;;) {
        const bool ran = runDueWork();
        if (pred()) return true;
        const auto now = SteadyClock::now();
        if (now >= deadline) return false;
        if (ran) continue;
        std::unique_lock lock(loop.mutex);
        if (!loop.jobs.empty()) continue;
        const uint64_t seen = loop.wakeups;
        loop.waitUntil(lock, std::min(deadline, now + slice), [&] { return loop.wakeups != seen; });
    }
}

void RunLoop::run() {
    requireMainThread("RunLoop::run");
    auto& loop = runtime().loop;
    for (;;) {
        runDueWork();
        std::unique_lock lock(loop.mutex);
        if (loop.stopRequested) {
            loop.stopRequested = false;
            return;
        }
        if (!loop.jobs.empty()) continue;
        // With the real clock the scheduler thread posts due timers and
        // delayed work; with the manual clock advance() does.
        const uint64_t seen = loop.wakeups;
        loop.waitUntil(lock, SteadyClock::time_point::max(),
                       [&] { return loop.wakeups != seen || loop.stopRequested; });
    }
}

void RunLoop::stop() {
    auto& loop = runtime().loop;
    {
        std::lock_guard lock(loop.mutex);
        loop.stopRequested = true;
        ++loop.wakeups;
    }
    loop.notify();
}

void RunLoop::beginActivity() {
    auto& loop = runtime().loop;
    std::lock_guard lock(loop.mutex);
    ++loop.activities;
}

void RunLoop::endActivity() {
    auto& loop = runtime().loop;
    {
        std::lock_guard lock(loop.mutex);
        if (loop.activities == 0) kv::dispatch::fatal("RunLoop::endActivity without a matching beginActivity");
        --loop.activities;
        // Only a loop waiting to become idle looks at activities, and only
        // the last one's end can make it idle: a request's end (every
        // request's, on the engine thread) wakes nothing else.
        if (loop.activities > 0 || loop.idleWaiters == 0) return;
        ++loop.wakeups;
    }
    loop.notify();
}

double RunLoop::nextFireTime() const {
    return runtime().scheduler.nextDeadline();
}

void RunLoop::setEventSource(std::shared_ptr<RunLoopEventSource> source) {
    runtime().loop.setEventSource(std::move(source));
}

uint64_t KVRunLoopJobsRun() { return runtime().loop.jobsRun; }

std::shared_ptr<RunLoopEventSource> RunLoop::eventSource() const {
    return runtime().loop.eventSource();
}
