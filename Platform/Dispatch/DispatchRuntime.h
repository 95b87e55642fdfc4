// Internals of the dispatch stand-in, shared by its source files only.
//
// One process-wide Runtime holds the worker pool, the scheduler of timed work,
// the main thread's job queue and the well-known queues. It is created on
// first use and never destroyed: worker threads, and code that dispatches from
// static destructors, can always reach it. At exit its threads are stopped and
// joined (see Runtime::shutdown).
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <list>
#include <map>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "Dispatch/Dispatch.h"

namespace kv::dispatch {

using Job = std::function<void()>;

[[noreturn]] void fatal(const std::string& message);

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

// Thread-local record of the queues whose work runs on this thread, innermost
// first (dispatch_sync nests them).
struct QueueFrame {
    explicit QueueFrame(const DispatchQueue* queue);
    ~QueueFrame();
    QueueFrame(const QueueFrame&) = delete;
    QueueFrame& operator=(const QueueFrame&) = delete;

    const DispatchQueue* queue;
    QueueFrame* outer;
    static QueueFrame* current();
};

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

// Clock hooks (Clock.cpp -> Runtime.cpp).
void clockAdvanced();
void clockSwapped(double monotonicDelta);
// Manual clock only: moves the monotonic clock to `when` (never back) and the
// wall clock by the same amount.
void advanceManualClockTo(double when);

// Storage for an object that is never destroyed.
template <class T>
class NoDestroy {
public:
    NoDestroy() { ::new (static_cast<void*>(storage_)) T(); }
    NoDestroy(const NoDestroy&) = delete;
    NoDestroy& operator=(const NoDestroy&) = delete;
    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) std::byte storage_[sizeof(T)];
};

}  // namespace kv::dispatch

// ---------------------------------------------------------------- queue object

struct QueueItem {
    dispatch_block_t block;
    bool barrier = false;
    bool countsAsBackground = false;
    // Set for a dispatch_sync turn: the caller runs the block itself once the
    // queue grants it.
    struct SyncTurn* turn = nullptr;
};

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    enum class Kind { Main, Global, Serial, Concurrent };

    DispatchQueue(Kind kind, std::string label, kv::dispatch::Band band = kv::dispatch::Band::Default)
        : kind(kind), label(std::move(label)), band(band) {}

    const Kind kind;
    const std::string label;
    const kv::dispatch::Band band;  // global queues: their band

    dispatch_queue_t target() const {
        std::lock_guard lock(targetMutex_);
        return target_;
    }
    void setTarget(dispatch_queue_t target) {
        std::lock_guard lock(targetMutex_);
        target_ = std::move(target);
    }

    // Work state, guarded by `mutex`.
    std::mutex mutex;
    std::deque<QueueItem> items;
    bool draining = false;        // serial: a drain job or a sync caller owns the queue
    int running = 0;              // concurrent: blocks running now
    bool barrierRunning = false;  // concurrent

private:
    mutable std::mutex targetMutex_;
    dispatch_queue_t target_;  // empty: the default-priority global queue
};
