/*
 * Carries the process's background and timed work: a pool of worker threads runs submitted jobs, a
 * scheduler keeps timed actions sorted by deadline, and a job list is drained by whichever thread
 * turns the main loop. All of them hang off one Runtime reached through runtime(). Timed actions
 * are released by the scheduler thread under the real clock, and also by the loop or a clock
 * advance through releaseDue(). Methods ending in Locked expect the caller to hold the mutex. Jobs
 * and actions are run with the mutexes guarding their containers released, so they can submit, add
 * or post more work.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Dispatch/DispatchRuntime.h"

namespace kv::dispatch {

void fatal(const std::string& message) {
    std::fprintf(stderr, "Dispatch: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

// ---------------------------------------------------------------- worker pool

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

// Blocked workers don't count towards the base but do count towards the maximum. With a base of 4,
// 4 live and 1 blocked, 3 < 4 allows a fifth thread, provided more jobs are queued than workers
// are idle.
bool WorkerPool::needsWorkerLocked() const {
    // Idle workers already woken for earlier jobs may not have taken them yet.
    return !stopping_ && queuedLocked() > idle_ && live_ - blocked_ < baseThreads_ && live_ < maxThreads_;
}

bool WorkerPool::surplusLocked() const {
    return live_ - blocked_ > baseThreads_;
}

// Joins workers that have retired, then starts one. The caller's lock holds the new thread at the
// top of workerMain until worker.thread is assigned. The thread keeps a pointer to its Worker, so
// that entry must stay at the same address while it runs.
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
        // A surplus worker retires only when no job is queued; stopping ends it regardless.
        if (stopping_ || (!hasJobsLocked() && surplusLocked())) break;
        Job job;
        // Bands are scanned in index order, so a later band gets a worker only when the earlier
        // ones are empty. Within a band, jobs start first in, first out.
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
    // Set under the lock and followed by no further locking, so whoever sees it while holding the
    // mutex can join this thread without deadlock.
    self->exited = true;
    --live_;
    workerExited_.notify_all();
}

// Called by a worker about to block: raising blocked_ may make room for a replacement, so jobs the
// blocked one waits for can still run.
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

// The answer is kept in active_ so that the destructor undoes exactly what was done here; off the
// pool both do nothing.
WorkerPool::BlockingScope::BlockingScope() : active_(onWorkerThread()) {
    if (active_) runtime().pool.blockingBegin();
}

WorkerPool::BlockingScope::~BlockingScope() {
    if (active_) runtime().pool.blockingEnd();
}

// Queued jobs are dropped unrun; jobs already running get up to `grace` to finish. A second call
// returns at once.
void WorkerPool::shutdown(std::chrono::milliseconds grace) {
    std::array<std::deque<Job>, kBandCount> dropped;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
        dropped.swap(bands_);
    }
    workAvailable_.notify_all();
    // Destroying a job releases its captures, which may run arbitrary code, so it happens outside
    // the lock.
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

// ---------------------------------------------------------------- scheduler

namespace {

std::chrono::steady_clock::time_point steadyPoint(double monotonicSeconds) {
    // The real monotonic clock is steady_clock's count since its epoch.
    using namespace std::chrono;
    const double capped = std::min(monotonicSeconds, 1e12);
    return steady_clock::time_point(duration_cast<steady_clock::duration>(duration<double>(capped)));
}

}  // namespace

uint64_t Scheduler::add(double deadline, Action action) {
    uint64_t id;
    bool earliest;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return 0;
        id = nextId_++;
        auto it = items_.emplace(Key{deadline, id}, std::move(action)).first;
        earliest = it == items_.begin();
        if (!thread_.joinable()) thread_ = std::thread([this] { threadMain(); });
    }
    if (earliest) changed_.notify_all();
    return id;
}

// Searches by id alone, since the map is sorted by deadline. False also means the action was
// already taken out by releaseDue(), even if it is still running.
bool Scheduler::cancel(uint64_t id) {
    if (id == 0) return false;
    Action dropped;
    {
        std::lock_guard lock(mutex_);
        auto it =
            std::find_if(items_.begin(), items_.end(), [id](const auto& entry) { return entry.first.second == id; });
        if (it == items_.end()) return false;
        dropped = std::move(it->second);
        items_.erase(it);
    }
    return true;  // `dropped` is released here, outside the lock
}

void Scheduler::releaseDue() {
    // Held for the whole pass, so two threads can't interleave their releases and break deadline
    // order.
    std::lock_guard releasing(releaseMutex_);
    // Read once: at 10.0, items due at 9.5 and 10.0 go and 10.2 stays, however long the actions
    // take.
    const double now = KVClock::monotonicNow();
    for (;;) {
        Action action;
        double when;
        {
            std::lock_guard lock(mutex_);
            if (items_.empty() || items_.begin()->first.first > now) return;
            when = items_.begin()->first.first;
            action = std::move(items_.begin()->second);
            items_.erase(items_.begin());
        }
        action(when);
    }
}

// Must use the same test as releaseDue(), a deadline equal to now being due, because runUntilIdle
// keeps looping while this is true.
bool Scheduler::hasDue() const {
    const double now = KVClock::monotonicNow();
    std::lock_guard lock(mutex_);
    return !items_.empty() && items_.begin()->first.first <= now;
}

double Scheduler::nextDeadline() const {
    std::lock_guard lock(mutex_);
    return items_.empty() ? -1.0 : items_.begin()->first.first;
}

// Shifts each deadline by the clock's jump so the remaining time is kept: with delta -100, 105
// becomes 5. Ids are unchanged, so cancel() still finds the items.
void Scheduler::rebase(double delta) {
    {
        std::lock_guard lock(mutex_);
        std::map<Key, Action> shifted;
        for (auto& [key, action] : items_) shifted.emplace(Key{key.first + delta, key.second}, std::move(action));
        items_.swap(shifted);
    }
    changed_.notify_all();
}

void Scheduler::clockChanged() {
    { std::lock_guard lock(mutex_); }  // a waiter between its check and its wait sees the change
    changed_.notify_all();
}

void Scheduler::threadMain() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (items_.empty() || KVClock::isManual()) {
            // With the manual clock, advance() releases due work itself.
            changed_.wait(lock);
            continue;
        }
        const double next = items_.begin()->first.first;
        if (next > KVClock::monotonicNow()) {
            changed_.wait_until(lock, steadyPoint(next));
            continue;
        }
        // releaseDue() takes this mutex itself.
        lock.unlock();
        releaseDue();
        lock.lock();
    }
}

void Scheduler::shutdown() {
    std::map<Key, Action> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(items_);
    }
    changed_.notify_all();
    dropped.clear();
    // Skipped on the scheduler's own thread, which can't join itself.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

// ---------------------------------------------------------------- main loop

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

// Runs only as many jobs as were queued on entry. If one of three posts a fourth, that waits for
// the next turn, so a job that keeps reposting itself can't stop the loop from checking its
// deadline or stop request.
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
            // A job may turn the loop itself and drain the list, leaving fewer than the budget.
            if (jobs.empty()) break;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        job();
    }
    return ran;
}

// ---------------------------------------------------------------- queue frames

namespace {
thread_local QueueFrame* t_frame = nullptr;
}

// Frames form a per-thread stack linked through `outer`, so they must be destroyed on the same
// thread in reverse order.
QueueFrame::QueueFrame(const DispatchQueue* queue) : queue(queue), outer(t_frame) {
    t_frame = this;
}
QueueFrame::~QueueFrame() {
    t_frame = outer;
}
QueueFrame* QueueFrame::current() {
    return t_frame;
}

// ---------------------------------------------------------------- runtime

namespace {

unsigned poolSize() {
    // hardware_concurrency() may return 0; the minimum covers that.
    return std::max(4u, std::thread::hardware_concurrency());
}

struct ShutdownAtExit {
    ~ShutdownAtExit() { runtime().shutdown(); }
};

}  // namespace

Runtime::Runtime()
    : pool(poolSize()),
      mainQueue(std::make_shared<DispatchQueue>(DispatchQueue::Kind::Main, "com.apple.main-thread")),
      globalQueues{
          std::make_shared<DispatchQueue>(DispatchQueue::Kind::Global, "com.apple.root.user-initiated-qos", Band::High),
          std::make_shared<DispatchQueue>(DispatchQueue::Kind::Global, "com.apple.root.default-qos", Band::Default),
          std::make_shared<DispatchQueue>(DispatchQueue::Kind::Global, "com.apple.root.utility-qos", Band::Low),
          std::make_shared<DispatchQueue>(DispatchQueue::Kind::Global, "com.apple.root.background-qos",
                                          Band::Background),
      } {}

void Runtime::backgroundWorkDone() {
    // fetch_sub returns the previous value, so 1 means the last pending work ended. Work must post
    // its results before calling this, or runUntilIdle could see nothing pending and return too
    // early.
    if (backgroundPending.fetch_sub(1) == 1) loop.wake();
}

void Runtime::shutdown() {
    scheduler.shutdown();
    pool.shutdown(std::chrono::milliseconds(250));
}

Runtime& runtime() {
    // Never destroyed (see the header); the guard, constructed right after,
    // stops the threads when static objects are destroyed at exit.
    static NoDestroy<Runtime> instance;
    static ShutdownAtExit guard;
    return instance.get();
}

void requireMainThread(const char* what) {
    auto& rt = runtime();
    const auto self = std::this_thread::get_id();
    std::thread::id expected{};
    // No thread adopted yet: the thread that runs the loop becomes the main
    // one, unless it is a worker of the pool.
    if (rt.mainThread.load() == expected && !WorkerPool::onWorkerThread() &&
        rt.mainThread.compare_exchange_strong(expected, self)) {
        return;
    }
    // Also catches a thread that lost the race to be adopted.
    if (rt.mainThread.load() != self) fatal(std::string(what) + " must be called on the main thread");
}

void clockAdvanced() {
    auto& rt = runtime();
    // The scheduler thread releases nothing under the manual clock, so due work is released here,
    // on the calling thread.
    rt.scheduler.releaseDue();
    rt.scheduler.clockChanged();
    rt.loop.wake();
}

void clockSwapped(double monotonicDelta) {
    auto& rt = runtime();
    rt.scheduler.rebase(monotonicDelta);
    rt.loop.wake();
}

}  // namespace kv::dispatch

bool KVIsMainThread() {
    const auto main = kv::dispatch::runtime().mainThread.load();
    // Before adoption, the initial thread is recognised by its thread id equalling the process id,
    // as on Linux. Unlike requireMainThread(), asking adopts nothing.
    if (main == std::thread::id{}) return ::gettid() == ::getpid();
    return main == std::this_thread::get_id();
}
