#include "Dispatch/WorkerPool.h"

#include "Dispatch/DispatchRuntime.h"

namespace kv::dispatch {

namespace {
thread_local bool t_isWorker = false;
}

WorkerPool::WorkerPool(unsigned baseThreads) : baseThreads_(baseThreads), maxThreads_(baseThreads + 64) {}

bool WorkerPool::onWorkerThread() {
    return t_isWorker;
}

std::size_t WorkerPool::queuedLocked() const {
    std::size_t queued = 0;
    for (const auto& band : bands_) queued += band.size();
    return queued;
}

bool WorkerPool::hasJobsLocked() const {
    return queuedLocked() > 0;
}

bool WorkerPool::needsWorkerLocked() const {
    // Idle workers already woken for earlier jobs may not have taken them yet.
    return !stopping_ && queuedLocked() > idle_ && live_ - blocked_ < baseThreads_ && live_ < maxThreads_;
}

bool WorkerPool::surplusLocked() const {
    return live_ - blocked_ > baseThreads_;
}

void WorkerPool::spawnLocked() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->exited) {
            it->thread.join();  // it has left the lock for good: the join is short
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
    Worker& worker = workers_.emplace_back();
    ++live_;
    worker.thread = std::thread([this, &worker] { workerMain(&worker); });
}

void WorkerPool::submit(Band band, Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;  // `job` is released on return, outside the lock
        bands_[static_cast<std::size_t>(band)].push_back(std::move(job));
        if (needsWorkerLocked()) spawnLocked();
    }
    workAvailable_.notify_one();
}

void WorkerPool::workerMain(Worker* self) {
    t_isWorker = true;
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        workAvailable_.wait(lock, [this] { return stopping_ || hasJobsLocked() || surplusLocked(); });
        --idle_;
        if (stopping_ || (!hasJobsLocked() && surplusLocked())) break;
        Job job;
        for (auto& band : bands_) {
            if (!band.empty()) {
                job = std::move(band.front());
                band.pop_front();
                break;
            }
        }
        lock.unlock();
        job();
        job = nullptr;  // release the block's captures before taking the lock again
        lock.lock();
        if (surplusLocked() && !hasJobsLocked()) break;
    }
    self->exited = true;
    --live_;
    workerExited_.notify_all();
}

void WorkerPool::blockingBegin() {
    std::lock_guard lock(mutex_);
    ++blocked_;
    if (needsWorkerLocked()) spawnLocked();
}

void WorkerPool::blockingEnd() {
    {
        std::lock_guard lock(mutex_);
        --blocked_;
    }
    workAvailable_.notify_all();  // a surplus idle worker may now retire
}

WorkerPool::BlockingScope::BlockingScope() : active_(onWorkerThread()) {
    if (active_) runtime().pool.blockingBegin();
}

WorkerPool::BlockingScope::~BlockingScope() {
    if (active_) runtime().pool.blockingEnd();
}

void WorkerPool::shutdown(std::chrono::milliseconds grace) {
    std::array<std::deque<Job>, kBandCount> dropped;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
        dropped.swap(bands_);
    }
    workAvailable_.notify_all();
    for (auto& band : dropped) band.clear();
    if (onWorkerThread()) return;  // exit() from a block: nobody to wait for safely
    std::unique_lock lock(mutex_);
    workerExited_.wait_for(lock, grace, [this] { return live_ == 0; });
    for (auto& worker : workers_) {
        // A worker still inside a block keeps its std::thread; the pool is
        // never destroyed, so that object is never destroyed either.
        if (worker.exited && worker.thread.joinable()) worker.thread.join();
    }
}

}  // namespace kv::dispatch
