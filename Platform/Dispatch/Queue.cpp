/*
 * Implements queues, synchronous and delayed submission, groups and timer sources on top of the
 * shared pool, main loop and scheduler. A serial queue has one owner at a time, a drain job or a
 * synchronous caller, and its draining flag stays set while ownership is passed on. A concurrent
 * queue counts what is running and tries to start more whenever something is added or ends. State
 * changes under the mutex of the queue, group or source, and blocks run after it is released.
 * Asynchronous blocks bound for the pool count as pending from before they are queued until their
 * captures are gone.
 */
#include "Dispatch/Dispatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Dispatch/DispatchRuntime.h"

using kv::dispatch::Band;
using kv::dispatch::fatal;
using kv::dispatch::Job;
using kv::dispatch::QueueFrame;
using kv::dispatch::runtime;

// A dispatch_sync caller waiting for its turn on a queue.
struct SyncTurn {
    std::mutex mutex;
    std::condition_variable granted;
    bool isGranted = false;

    void grant() {
        // Notified under the lock: the waiter owns this object and may
        // destroy it as soon as it sees the flag.
        std::lock_guard lock(mutex);
        isGranted = true;
        granted.notify_all();
    }
    void wait() {
        kv::dispatch::WorkerPool::BlockingScope blocking;
        std::unique_lock lock(mutex);
        granted.wait(lock, [this] { return isGranted; });
    }
};

namespace {

constexpr int kSerialBatch = 16;  // blocks a serial queue runs before yielding its worker
constexpr int kMaxTargetDepth = 64;

// Where a queue's work runs: the main thread, or the pool at some band.
struct Executor {
    bool onMain = false;
    Band band = Band::Default;
};

// Follows the targets until it meets the main queue or a global one, which decides. A serial queue
// that targets a concurrent one, which in turn targets the utility queue, runs in the low band. A
// chain that ends without a target, or goes on past 64 steps, gets the default band.
Executor executorOf(const DispatchQueue& queue) {
    const DispatchQueue* q = &queue;
    dispatch_queue_t hold;  // keeps the target being looked at alive
    for (int depth = 0; depth < kMaxTargetDepth; ++depth) {
        if (q->kind == DispatchQueue::Kind::Main) return {true, Band::Default};
        if (q->kind == DispatchQueue::Kind::Global) return {false, q->band};
        hold = q->target();
        if (!hold) return {false, Band::Default};
        q = hold.get();
    }
    return {false, Band::Default};
}

void submit(const Executor& executor, Job job) {
    if (executor.onMain) {
        runtime().loop.post(std::move(job));
    } else {
        runtime().pool.submit(executor.band, std::move(job));
    }
}

const DispatchQueue& requireQueue(const dispatch_queue_t& queue, const char* what) {
    if (!queue) fatal(std::string(what) + " called with no queue");
    return *queue;
}

// Runs one asynchronous block as work of `queue`, then accounts for it.
void runItem(const DispatchQueue& queue, QueueItem& item) {
    {
        QueueFrame frame(&queue);
        item.block();
    }
    const bool counted = item.countsAsBackground;
    item.block = nullptr;  // its captures go before the work counts as done
    if (counted) runtime().backgroundWorkDone();
}

bool runsOnThisThread(const DispatchQueue& queue) {
    for (auto* frame = QueueFrame::current(); frame; frame = frame->outer) {
        if (frame->queue == &queue) return true;
    }
    return false;
}

// ------------------------------------------------ serial queues

void drainSerial(const std::shared_ptr<DispatchQueue>& queue);

// Call with draining set and the mutex released. Each drain job stands for ownership of the queue,
// so two at once would run its blocks in parallel. The executor is worked out anew for each job,
// so a changed target counts from the next batch.
void scheduleDrain(const std::shared_ptr<DispatchQueue>& queue) {
    submit(executorOf(*queue), [queue] { drainSerial(queue); });
}

void drainSerial(const std::shared_ptr<DispatchQueue>& queue) {
    // With 20 blocks waiting, one job runs 16; the next runs the last 4, finds the queue empty and
    // clears the flag.
    for (int n = 0; n < kSerialBatch; ++n) {
        QueueItem item;
        {
            std::lock_guard lock(queue->mutex);
            if (queue->items.empty()) {
                // Cleared under the same lock as the check for emptiness: a block added afterwards
                // sees false and starts a new drain, so none is left behind.
                queue->draining = false;
                return;
            }
            item = std::move(queue->items.front());
            queue->items.pop_front();
            if (item.turn) {
                // The queue passes to the dispatch_sync caller, who hands it
                // back when its block is done.
                item.turn->grant();
                // draining stays true, so newcomers line up behind the caller. The turn lives on
                // that caller's stack and must not be touched after the grant.
                return;
            }
        }
        runItem(*queue, item);
    }
    scheduleDrain(queue);  // still draining: let other queues have the worker
}

// Ends the turn of a dispatch_sync caller, which owned the queue with no drain job behind it. The
// flag is cleared only when nothing waits; otherwise it stays set for the next owner.
void endSerialTurn(const std::shared_ptr<DispatchQueue>& queue) {
    {
        std::lock_guard lock(queue->mutex);
        if (queue->items.empty()) {
            queue->draining = false;
            return;
        }
        if (auto* next = queue->items.front().turn) {
            // Straight to the next waiting caller: no worker is needed.
            queue->items.pop_front();
            next->grant();
            return;
        }
    }
    scheduleDrain(queue);
}

// ------------------------------------------------ concurrent queues

void finishConcurrent(const std::shared_ptr<DispatchQueue>& queue, bool barrier);

// Starts what may start now. Called with queue->mutex held; returns the
// blocks to submit once it is released.
std::vector<QueueItem> startConcurrentLocked(DispatchQueue& queue) {
    std::vector<QueueItem> ready;
    const bool honoursBarriers = queue.kind != DispatchQueue::Kind::Global;
    // Example: two plain blocks are running and the queue holds barrier B, then C. The loop stops
    // at B; once running falls to 0, B starts alone, and C waits until B has finished.
    while (!queue.items.empty() && !queue.barrierRunning) {
        QueueItem& front = queue.items.front();
        const bool barrier = honoursBarriers && front.barrier;
        if (barrier && queue.running > 0) break;
        // Stores the effective answer, false on global queues, because finishConcurrent later
        // clears barrierRunning only for items marked here.
        front.barrier = barrier;
        ++queue.running;
        if (barrier) queue.barrierRunning = true;
        if (front.turn) {
            front.turn->grant();
        } else {
            ready.push_back(std::move(front));
        }
        queue.items.pop_front();
        if (barrier) break;
    }
    return ready;
}

void submitConcurrent(const std::shared_ptr<DispatchQueue>& queue, std::vector<QueueItem> ready) {
    if (ready.empty()) return;
    const Executor executor = executorOf(*queue);
    for (auto& item : ready) {
        // The job holds the queue, which therefore lives until its started blocks have ended even
        // if its owner lets go of it.
        submit(executor, [queue, item = std::move(item)]() mutable {
            const bool barrier = item.barrier;
            runItem(*queue, item);
            finishConcurrent(queue, barrier);
        });
    }
}

void finishConcurrent(const std::shared_ptr<DispatchQueue>& queue, bool barrier) {
    std::vector<QueueItem> ready;
    {
        std::lock_guard lock(queue->mutex);
        // The slot is freed and the next items are started under one lock, so no newcomer can slip
        // in ahead of those already queued.
        --queue->running;
        if (barrier) queue->barrierRunning = false;
        ready = startConcurrentLocked(*queue);
    }
    submitConcurrent(queue, std::move(ready));
}

// Runs a block on the calling thread as work of a concurrent queue that has
// already counted it as running, and ends that turn afterwards (also when the
// block throws).
void runConcurrentTurn(const dispatch_queue_t& queue, const dispatch_block_t& block) {
    // Declared before the frame and so destroyed after it: this thread no longer counts as running
    // the queue's work when the turn ends.
    struct Finish {
        const dispatch_queue_t& queue;
        ~Finish() { finishConcurrent(queue, false); }
    } finish{queue};
    QueueFrame frame(queue.get());
    block();
}

// ------------------------------------------------ submission

void enqueue(const dispatch_queue_t& queue, dispatch_block_t block, bool barrier) {
    auto& rt = runtime();
    if (queue->kind == DispatchQueue::Kind::Main) {
        rt.loop.post([queue, block = std::move(block)] {
            QueueFrame frame(queue.get());
            block();
        });
        return;
    }
    // Work whose targets lead to the main queue is not counted as background, since it waits among
    // the main loop's jobs instead of in the pool.
    QueueItem item{std::move(block), barrier, !executorOf(*queue).onMain, nullptr};
    // Counted before a worker can see the item; otherwise a quick block could lower the count
    // first and take it below zero.
    if (item.countsAsBackground) rt.backgroundPending.fetch_add(1);

    if (queue->kind == DispatchQueue::Kind::Serial) {
        bool start = false;
        {
            std::lock_guard lock(queue->mutex);
            queue->items.push_back(std::move(item));
            // Only the caller that turns the flag on schedules a drain. While it is on, the
            // present owner sees to the new block when it looks at the items again.
            if (!queue->draining) start = queue->draining = true;
        }
        if (start) scheduleDrain(queue);
        return;
    }
    std::vector<QueueItem> ready;
    {
        std::lock_guard lock(queue->mutex);
        queue->items.push_back(std::move(item));
        ready = startConcurrentLocked(*queue);
    }
    submitConcurrent(queue, std::move(ready));
}

}  // namespace

// ---------------------------------------------------------------- public API

dispatch_queue_t dispatch_get_main_queue() {
    return runtime().mainQueue;
}

dispatch_queue_t dispatch_get_global_queue(long priority, unsigned long /*flags*/) {
    Band band = Band::Default;
    switch (priority) {
        case DISPATCH_QUEUE_PRIORITY_HIGH:
            band = Band::High;
            break;
        case DISPATCH_QUEUE_PRIORITY_LOW:
            band = Band::Low;
            break;
        case DISPATCH_QUEUE_PRIORITY_BACKGROUND:
            band = Band::Background;
            break;
        default:
            break;
    }
    // The band is the index, so Runtime's constructor must list the global queues in the order of
    // Band's values.
    return runtime().globalQueues[static_cast<std::size_t>(band)];
}

dispatch_queue_t dispatch_queue_create(const std::string& label, DispatchQueueAttr attr) {
    const auto kind = attr == DISPATCH_QUEUE_CONCURRENT ? DispatchQueue::Kind::Concurrent : DispatchQueue::Kind::Serial;
    return std::make_shared<DispatchQueue>(kind, label);
}

void dispatch_set_target_queue(const dispatch_queue_t& queue, const dispatch_queue_t& target) {
    requireQueue(queue, "dispatch_set_target_queue");
    if (queue->kind == DispatchQueue::Kind::Main || queue->kind == DispatchQueue::Kind::Global) return;
    // Walks the new target's own chain: if A already targets B, giving B the target A meets B
    // again and is refused. A null target ends the walk at once.
    for (auto q = target; q; q = q->target()) {
        if (q == queue) {
            std::fprintf(stderr, "Dispatch: target of queue \"%s\" left unchanged: it would form a cycle\n",
                         queue->label.c_str());
            return;
        }
    }
    queue->setTarget(target);
}

std::string dispatch_queue_get_label(const dispatch_queue_t& queue) {
    return queue ? queue->label : dispatch_current_queue_label();
}

std::string dispatch_current_queue_label() {
    // The innermost running block decides; outside any block the main thread still answers with
    // the main queue's label.
    if (auto* frame = QueueFrame::current()) return frame->queue->label;
    return KVIsMainThread() ? runtime().mainQueue->label : std::string();
}

void dispatch_async(const dispatch_queue_t& queue, dispatch_block_t block) {
    requireQueue(queue, "dispatch_async");
    if (!block) return;
    enqueue(queue, std::move(block), false);
}

void dispatch_barrier_async(const dispatch_queue_t& queue, dispatch_block_t block) {
    requireQueue(queue, "dispatch_barrier_async");
    if (!block) return;
    enqueue(queue, std::move(block), true);
}

void dispatch_sync(const dispatch_queue_t& queue, const dispatch_block_t& block) {
    requireQueue(queue, "dispatch_sync");
    if (!block) return;

    if (queue->kind == DispatchQueue::Kind::Main) {
        // The main thread would wait for a job that only it can run, so the block runs at once,
        // ahead of jobs already posted.
        if (KVIsMainThread()) {
            QueueFrame frame(queue.get());
            block();
            return;
        }
        SyncTurn done;
        // Capturing by reference works because done.wait() keeps this stack frame alive until the
        // grant, the job's last step.
        runtime().loop.post([&] {
            {
                QueueFrame frame(queue.get());
                block();
            }
            done.grant();
        });
        done.wait();
        return;
    }

    if (queue->kind == DispatchQueue::Kind::Serial) {
        if (runsOnThisThread(*queue)) {
            fatal("dispatch_sync on serial queue \"" + queue->label +
                  "\" from a block already running on it would wait for itself");
        }
        SyncTurn turn;
        bool owned = false;
        {
            std::lock_guard lock(queue->mutex);
            if (!queue->draining) {
                // An idle queue is taken over on the spot and the block runs on this thread
                // without a worker. The flag makes later arrivals queue up behind it.
                owned = queue->draining = true;
            } else {
                // The item has no block, only a pointer to the turn on this stack, which stays
                // valid because this thread waits until it is granted.
                queue->items.push_back(QueueItem{{}, false, false, &turn});
            }
        }
        if (!owned) turn.wait();
        struct HandBack {
            const dispatch_queue_t& queue;
            // Also runs when the block throws; otherwise draining would stay set and the queue
            // would stand still.
            ~HandBack() { endSerialTurn(queue); }
        } handBack{queue};
        QueueFrame frame(queue.get());
        block();
        return;
    }

    // Concurrent or global: wait for any barrier ahead, then run alongside
    // the queue's other blocks.
    SyncTurn turn;
    std::vector<QueueItem> ready;
    {
        std::lock_guard lock(queue->mutex);
        // Queued like any other item, so the caller keeps its place behind earlier barriers. With
        // nothing in the way, the next line grants the turn at once and the wait below returns
        // immediately.
        queue->items.push_back(QueueItem{{}, false, false, &turn});
        ready = startConcurrentLocked(*queue);
    }
    submitConcurrent(queue, std::move(ready));
    turn.wait();
    runConcurrentTurn(queue, block);
}

// Runs the block on the calling thread if the queue could start it right now, and answers whether
// it did. It neither queues the block nor waits for a turn; after false the block is still the
// caller's to run. Serial queues, and those whose targets lead to the main thread, are refused.
bool KVDispatchRunIfFree(const dispatch_queue_t& queue, const dispatch_block_t& block) {
    requireQueue(queue, "KVDispatchRunIfFree");
    if (!block || queue->kind == DispatchQueue::Kind::Main || queue->kind == DispatchQueue::Kind::Serial ||
        executorOf(*queue).onMain) {
        return false;
    }
    {
        std::lock_guard lock(queue->mutex);
        if (queue->barrierRunning || !queue->items.empty()) return false;
        ++queue->running;  // a barrier submitted meanwhile waits for it
    }
    runConcurrentTurn(queue, block);
    return true;
}

// ---------------------------------------------------------------- time

dispatch_time_t dispatch_time(dispatch_time_t when, int64_t deltaNanoseconds) {
    // Times are seconds on the monotonic clock and only the delta is in nanoseconds: 1,500,000,000
    // on a base of 1000.0 gives 1001.5.
    const double base = when == DISPATCH_TIME_NOW ? KVClock::monotonicNow() : when;
    return base + static_cast<double>(deltaNanoseconds) / static_cast<double>(NSEC_PER_SEC);
}

void dispatch_after(dispatch_time_t when, const dispatch_queue_t& queue, dispatch_block_t block) {
    requireQueue(queue, "dispatch_after");
    if (!block) return;
    const double deadline = when == DISPATCH_TIME_NOW ? KVClock::monotonicNow() : when;
    // Nothing reaches the queue before the deadline. The block then lines up behind whatever is
    // queued by that time, and counts as pending work only from there on.
    runtime().scheduler.add(
        deadline, [queue, block = std::move(block)](double) mutable { dispatch_async(queue, std::move(block)); });
}

// ---------------------------------------------------------------- groups

class DispatchGroup {
public:
    std::mutex mutex;
    std::condition_variable emptied;
    long count = 0;
    std::vector<std::pair<dispatch_queue_t, dispatch_block_t>> notifications;
};

dispatch_group_t dispatch_group_create() {
    return std::make_shared<DispatchGroup>();
}

void dispatch_group_enter(const dispatch_group_t& group) {
    if (!group) fatal("dispatch_group_enter called with no group");
    std::lock_guard lock(group->mutex);
    ++group->count;
}

void dispatch_group_leave(const dispatch_group_t& group) {
    if (!group) fatal("dispatch_group_leave called with no group");
    std::vector<std::pair<dispatch_queue_t, dispatch_block_t>> due;
    {
        std::lock_guard lock(group->mutex);
        if (group->count == 0) fatal("dispatch_group_leave without a matching dispatch_group_enter");
        if (--group->count > 0) return;
        // Swapped out under the lock so that each notification goes out once. Dispatching comes
        // after the lock, so the group's mutex is not held while a queue's is taken.
        due.swap(group->notifications);
        group->emptied.notify_all();
    }
    for (auto& [queue, block] : due) dispatch_async(queue, std::move(block));
}

void dispatch_group_async(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block) {
    requireQueue(queue, "dispatch_group_async");
    // Entered before the block is queued; entering inside it would let a wait or notify in between
    // find the group empty.
    dispatch_group_enter(group);
    dispatch_async(queue, [group, block = std::move(block)] {
        if (block) block();
        dispatch_group_leave(group);
    });
}

void dispatch_group_notify(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block) {
    if (!group) fatal("dispatch_group_notify called with no group");
    requireQueue(queue, "dispatch_group_notify");
    {
        std::lock_guard lock(group->mutex);
        if (group->count > 0) {
            group->notifications.emplace_back(queue, std::move(block));
            return;
        }
    }
    dispatch_async(queue, std::move(block));
}

long dispatch_group_wait(const dispatch_group_t& group, double timeoutSeconds) {
    if (!group) fatal("dispatch_group_wait called with no group");
    kv::dispatch::WorkerPool::BlockingScope blocking;
    std::unique_lock lock(group->mutex);
    const auto isEmpty = [&] { return group->count == 0; };
    if (timeoutSeconds < 0) {
        group->emptied.wait(lock, isEmpty);
        return 0;
    }
    // The cap, about 31 years, keeps a huge or infinite timeout from overflowing the clock's
    // ticks. A timeout of 0 only looks: 0 if the group is empty, 1 if not.
    const auto limit = std::chrono::duration<double>(std::min(timeoutSeconds, 1e9));
    return group->emptied.wait_for(lock, limit, isEmpty) ? 0 : 1;
}

// ---------------------------------------------------------------- timer sources

class DispatchSource : public std::enable_shared_from_this<DispatchSource> {
public:
    explicit DispatchSource(dispatch_queue_t queue) : queue(std::move(queue)) {}
    // The scheduler's callback holds only a weak reference, so a pending firing does not keep the
    // source alive, and letting go of the last shared one ends the timer.
    ~DispatchSource() { runtime().scheduler.cancel(armedId); }

    const dispatch_queue_t queue;

    // All below guarded by `mutex`.
    std::mutex mutex;
    dispatch_block_t handler;
    bool hasTimer = false;
    double nextFire = 0;
    double interval = 0;  // 0: one-shot
    // A new source starts suspended: nothing is armed until dispatch_resume has been called once.
    int suspendCount = 1;
    bool cancelled = false;
    // The handler is queued or running. Like a real dispatch source, a timer
    // never runs its handler twice at once, even on a concurrent queue:
    // firings that come while it is busy are merged into one more run after
    // the current one returns.
    bool handlerBusy = false;
    bool firedWhileBusy = false;
    uint64_t armedId = 0;
    uint64_t generation = 0;  // tells a firing that was overtaken by a re-arm

    bool activeLocked() const { return hasTimer && suspendCount == 0 && !cancelled; }

    // Called with `mutex` held.
    void armLocked() {
        std::weak_ptr<DispatchSource> weak = weak_from_this();
        // The callback carries the generation of its own arming. If the source is disarmed or
        // armed again after the scheduler released it, the numbers differ and fire drops it.
        armedId = runtime().scheduler.add(nextFire, [weak, armed = ++generation](double scheduled) {
            if (auto self = weak.lock()) self->fire(armed, scheduled);
        });
    }

    void disarmLocked() {
        runtime().scheduler.cancel(armedId);
        armedId = 0;
        ++generation;
    }

    void fire(uint64_t armed, double scheduled) {
        bool submitHandler = false;
        {
            std::lock_guard lock(mutex);
            if (armed != generation) return;  // disarmed or re-armed since released
            armedId = 0;
            if (!activeLocked()) return;
            if (handlerBusy) {
                firedWhileBusy = true;
            } else {
                submitHandler = handlerBusy = true;
            }
            if (interval > 0) {
                // Keep the period; firings missed while the clock jumped are
                // merged into this one.
                const double now = KVClock::monotonicNow();
                double next = scheduled + interval;
                // Example: interval 10, planned for 100, now 137: floor(37 / 10) + 1 = 4, so the
                // next firing is at 140 and those at 110, 120 and 130 are skipped.
                if (next <= now) next = scheduled + interval * (std::floor((now - scheduled) / interval) + 1);
                nextFire = next;
                armLocked();
            } else {
                // A one-shot timer is used up here, so a later suspend and resume does not fire it
                // again.
                hasTimer = false;
            }
        }
        if (submitHandler) submitHandlerRun();
    }

private:
    void submitHandlerRun() {
        std::weak_ptr<DispatchSource> weak = weak_from_this();
        dispatch_async(queue, [weak] {
            if (auto self = weak.lock()) self->runHandler();
        });
    }

    void runHandler() {
        dispatch_block_t run;
        {
            std::lock_guard lock(mutex);
            firedWhileBusy = false;  // firings before the start are merged into this run
            // Copied so that the handler can be replaced or cancelled while it runs, even by
            // itself, without destroying the running code.
            if (!cancelled) run = handler;
            if (!run) {
                // Cleared although nothing ran; otherwise later firings would only be merged, and
                // a handler set afterwards would never be submitted.
                handlerBusy = false;
                return;
            }
        }
        run();
        bool again = false;
        {
            std::lock_guard lock(mutex);
            again = firedWhileBusy && !cancelled && suspendCount == 0;
            firedWhileBusy = false;
            // Stays busy when another run follows, so a firing in between merges into that run
            // instead of submitting a second one.
            handlerBusy = again;
        }
        run = nullptr;  // its captures are released outside the lock
        if (again) submitHandlerRun();
    }
};

dispatch_source_t dispatch_source_create(DispatchSourceType /*type*/, uintptr_t /*handle*/, unsigned long /*mask*/,
                                         const dispatch_queue_t& queue) {
    return std::make_shared<DispatchSource>(queue ? queue : dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT));
}

void dispatch_source_set_timer(const dispatch_source_t& source, dispatch_time_t start, uint64_t intervalNanoseconds,
                               uint64_t /*leewayNanoseconds*/) {
    if (!source) fatal("dispatch_source_set_timer called with no source");
    std::lock_guard lock(source->mutex);
    if (source->cancelled) return;
    // Drops the former firing, so a second call replaces the schedule. On a suspended source the
    // new values are only stored, and dispatch_resume arms them.
    source->disarmLocked();
    source->hasTimer = true;
    source->nextFire = start == DISPATCH_TIME_NOW ? KVClock::monotonicNow() : start;
    source->interval = static_cast<double>(intervalNanoseconds) / static_cast<double>(NSEC_PER_SEC);
    if (source->activeLocked()) source->armLocked();
}

void dispatch_source_set_event_handler(const dispatch_source_t& source, dispatch_block_t handler) {
    if (!source) fatal("dispatch_source_set_event_handler called with no source");
    dispatch_block_t previous;
    std::lock_guard lock(source->mutex);
    if (source->cancelled) return;
    previous.swap(source->handler);
    source->handler = std::move(handler);
    // `previous` goes after the lock (declared before it).
}

void dispatch_source_cancel(const dispatch_source_t& source) {
    if (!source) fatal("dispatch_source_cancel called with no source");
    dispatch_block_t handler;
    std::lock_guard lock(source->mutex);
    // Cancelling is final, as nothing clears the flag. A queued handler run that finds it set does
    // nothing, while one already running goes on to its end.
    source->cancelled = true;
    source->disarmLocked();
    handler.swap(source->handler);  // released after the lock: its captures may be anything
}

long dispatch_source_testcancel(const dispatch_source_t& source) {
    if (!source) fatal("dispatch_source_testcancel called with no source");
    std::lock_guard lock(source->mutex);
    return source->cancelled ? 1 : 0;
}

void dispatch_resume(const dispatch_source_t& source) {
    if (!source) fatal("dispatch_resume called with no source");
    std::lock_guard lock(source->mutex);
    if (source->suspendCount == 0) {
        std::fprintf(stderr, "Dispatch: dispatch_resume of a source that is not suspended ignored\n");
        return;
    }
    // Only the resume that balances the last suspend arms the timer. nextFire is passed on as it
    // stands, even if it went by during the suspension.
    if (--source->suspendCount == 0 && source->activeLocked()) source->armLocked();
}

void dispatch_suspend(const dispatch_source_t& source) {
    if (!source) fatal("dispatch_suspend called with no source");
    std::lock_guard lock(source->mutex);
    // Only the first suspend disarms; further ones just count and need as many resumes. A handler
    // run that is already queued still takes place.
    if (source->suspendCount++ == 0) source->disarmLocked();
}
