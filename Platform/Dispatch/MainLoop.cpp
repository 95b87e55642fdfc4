/*
 * Queues jobs for the main thread and wakes the loop that runs them. State changes under the mutex
 * and the notification follows once it is released. Jobs run with no lock held, so a job may post
 * others or run the loop again.
 */
#include "Dispatch/MainLoop.h"

namespace kv::dispatch {

void MainLoop::post(Job job) {
    {
        std::lock_guard lock(mutex);
        jobs.push_back(std::move(job));
        ++wakeups;
    }
    notify();
}

void MainLoop::wake() {
    {
        std::lock_guard lock(mutex);
        ++wakeups;
    }
    notify();
}

void MainLoop::wakeIdleWaiters() {
    {
        std::lock_guard lock(mutex);
        if (idleWaiters == 0) return;
        ++wakeups;
    }
    notify();
}

void MainLoop::notify() {
    changed.notify_all();
    if (auto source = eventSource()) source->wake();
}

std::shared_ptr<RunLoopEventSource> MainLoop::eventSource() const {
    std::lock_guard lock(sourceMutex_);
    return source_;
}

void MainLoop::setEventSource(std::shared_ptr<RunLoopEventSource> source) {
    {
        std::lock_guard lock(sourceMutex_);
        source_ = std::move(source);
    }
    notify();
}

bool MainLoop::dispatchEventSource() {
    // A source's handler that runs the loop again (a nested wait) must not
    // re-enter the source's dispatch.
    if (dispatching_) return false;
    auto source = eventSource();
    if (!source) return false;
    dispatching_ = true;
    const bool any = source->dispatchPending();
    dispatching_ = false;
    return any;
}

std::size_t MainLoop::runQueued() {
    std::size_t budget;
    {
        std::lock_guard lock(mutex);
        // Fixes the limit for this call: with 3 jobs queued, a fourth posted by one of them waits
        // for the next call.
        budget = jobs.size();
    }
    std::size_t ran = 0;
    for (; ran < budget; ++ran) {
        Job job;
        {
            std::lock_guard lock(mutex);
            // A job that ran the loop itself may have taken the remaining ones.
            if (jobs.empty()) break;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        ++jobsRun;
        job();
    }
    return ran;
}

}  // namespace kv::dispatch
