// Internal to the Dispatch library: included by its source files only.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace kv::dispatch {

using Job = std::function<void()>;

// Priority bands of the worker pool, highest first.
enum class Band { High = 0, Default = 1, Low = 2, Background = 3 };
inline constexpr std::size_t kBandCount = 4;

// Worker threads taking jobs from the highest non-empty band. The pool keeps
// `baseThreads` workers able to run: while workers are blocked waiting for
// other dispatch work (dispatch_sync, dispatch_group_wait), it starts extra
// ones, up to a cap, and lets them go once the blocked workers resume.
class WorkerPool {
public:
    explicit WorkerPool(unsigned baseThreads);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Jobs submitted after shutdown are dropped.
    void submit(Band band, Job job);
    // Stops taking jobs, drops those still queued and joins the workers that
    // finish within `grace`; a worker stuck in a block is left alone.
    void shutdown(std::chrono::milliseconds grace);
    static bool onWorkerThread();

    // Marks the calling worker as waiting on other dispatch work for its
    // lifetime (no effect off the pool).
    class BlockingScope {
    public:
        BlockingScope();
        ~BlockingScope();
        BlockingScope(const BlockingScope&) = delete;
        BlockingScope& operator=(const BlockingScope&) = delete;

    private:
        bool active_;
    };

private:
    struct Worker {
        std::thread thread;
        bool exited = false;
    };
    std::size_t queuedLocked() const;
    bool hasJobsLocked() const;
    bool needsWorkerLocked() const;
    bool surplusLocked() const;
    void spawnLocked();
    void blockingBegin();
    void blockingEnd();
    void workerMain(Worker* self);

    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable workerExited_;
    std::array<std::deque<Job>, kBandCount> bands_;
    std::list<Worker> workers_;  // stable addresses; exited ones are joined when the next one starts
    std::size_t live_ = 0;
    std::size_t idle_ = 0;
    std::size_t blocked_ = 0;
    const std::size_t baseThreads_;
    const std::size_t maxThreads_;
    bool stopping_ = false;
};

}  // namespace kv::dispatch
