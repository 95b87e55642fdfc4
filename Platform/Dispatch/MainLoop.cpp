#include "Dispatch/MainLoop.h"

namespace kv::dispatch {

void MainLoop::post(Job job) {
    {
        std::lock_guard lock(mutex);
        jobs.push_back(std::move(job));
        ++wakeups;
    }
    changed.notify_all();
}

void MainLoop::wake() {
    {
        std::lock_guard lock(mutex);
        ++wakeups;
    }
    changed.notify_all();
}

std::size_t MainLoop::runQueued() {
    std::size_t budget;
    {
        std::lock_guard lock(mutex);
        budget = jobs.size();
    }
    std::size_t ran = 0;
    for (; ran < budget; ++ran) {
        Job job;
        {
            std::lock_guard lock(mutex);
            if (jobs.empty()) break;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        job();
    }
    return ran;
}

}  // namespace kv::dispatch
