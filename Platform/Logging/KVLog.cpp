/*
 * Takes log records from any thread and hands them to the added loggers on one serial queue. Both
 * log overloads end in deliver, which runs through runOnLoggingQueue; flushAll goes the same way,
 * so from outside the queue it takes its place behind the records queued before it. The list of
 * loggers is shared state behind a mutex, while the queue alone orders the calls into the loggers.
 */
#include "Logging/KVLog.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "Dispatch/Dispatch.h"

namespace {

constexpr const char* kLoggingQueueLabel = "kv.logging.queue";

// Set while the logging queue's work runs on this thread: a synchronous
// record logged from a logger (or from a crash inside one) then runs inline
// instead of waiting for itself.
thread_local bool tOnLoggingQueue = false;

struct Registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<KVLogger>> loggers;
    dispatch_queue_t queue = dispatch_queue_create(kLoggingQueueLabel, DISPATCH_QUEUE_SERIAL);

    // Copies the list so that loggers run without the mutex held: one may add or remove loggers
    // from receive without a deadlock, and a logger removed meanwhile stays alive until the copy
    // is gone.
    std::vector<std::shared_ptr<KVLogger>> snapshot() {
        std::lock_guard lock(mutex);
        return loggers;
    }
};

Registry& registry() {
    // Never destroyed: records may still be logged while static objects of
    // other translation units are torn down at exit.
    static Registry* const instance = new Registry;
    return *instance;
}

void runOnLoggingQueue(bool asynchronous, dispatch_block_t work) {
    Registry& r = registry();
    auto wrapped = [work = std::move(work)] {
        // The previous value is put back, not false: after a nested record has run inline, the
        // outer work still counts as running on the queue.
        const bool outer = tOnLoggingQueue;
        tOnLoggingQueue = true;
        work();
        tOnLoggingQueue = outer;
    };
    // Tested before the asynchronous case, so a record logged by a logger is delivered at once,
    // even one marked asynchronous, ahead of those already queued.
    if (tOnLoggingQueue) {
        wrapped();
    } else if (asynchronous) {
        dispatch_async(r.queue, std::move(wrapped));
    } else {
        dispatch_sync(r.queue, wrapped);
    }
}

void deliver(const KVLogMessage& message) {
    for (const auto& logger : registry().snapshot()) logger->receive(message);
}

}  // namespace

void KVLog::add(std::shared_ptr<KVLogger> logger) {
    if (!logger) return;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // A logger added twice gets each record twice; remove drops both entries.
    r.loggers.push_back(std::move(logger));
}

void KVLog::remove(const std::shared_ptr<KVLogger>& logger) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.loggers.erase(std::remove(r.loggers.begin(), r.loggers.end(), logger), r.loggers.end());
}

void KVLog::removeAll() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.loggers.clear();
}

std::vector<std::shared_ptr<KVLogger>> KVLog::loggers() { return registry().snapshot(); }

void KVLog::log(bool asynchronous, uint64_t level, uint32_t flag, int64_t context, const char* file,
                const char* function, unsigned long line, const char* tag, std::string message) {
    KVLogMessage record;
    record.message = std::move(message);
    record.level = level;
    record.flag = flag;
    record.context = context;
    record.file = file ? file : "";
    record.fileName = KVLogFileNameFromPath(record.file);
    record.function = function ? function : "";
    record.line = line;
    if (tag) record.tag = tag;
    record.timestamp = KVClock::wallNow();
    record.queueLabel = dispatch_current_queue_label();
    record.threadID = std::to_string(static_cast<long long>(gettid()));
    log(asynchronous, std::move(record));
}

void KVLog::log(bool asynchronous, KVLogMessage message) {
    if (asynchronous) {
        runOnLoggingQueue(true, [message = std::move(message)] { deliver(message); });
    } else {
        // A reference is enough here, as the call returns only after the work has run. The
        // asynchronous branch has to own its message.
        runOnLoggingQueue(false, [&message] { deliver(message); });
    }
}

void KVLog::flushAll() {
    runOnLoggingQueue(false, [] {
        for (const auto& logger : registry().snapshot()) logger->flush();
    });
}

const char* KVLog::loggingQueueLabel() { return kLoggingQueueLabel; }
