// Internal to the Dispatch library: included by its source files only.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "Dispatch/Dispatch.h"
#include "Dispatch/WorkerPool.h"

namespace kv::dispatch {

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

}  // namespace kv::dispatch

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
