/*
 * Moves recorded events into the event queue and hands them to the statistics delegate one batch
 * at a time. sendEvents, the answers, the timeouts and the retries all enter through barrier
 * blocks on one concurrent queue, which keeps them from overlapping on uploading_, token_ and
 * failures_. proceedOnQueue takes a batch and numbers it with a token; proceedOnQueueSuccess
 * matches the answer to that token, then either goes straight on to the next batch or requeues
 * this one and sets a retry timer.
 */
#include "OVStatistics/Event/OVSConnectionManager.h"

#include <algorithm>
#include <cmath>

#include "Dispatch/Dispatch.h"
#include "OVStatistics/Event/OVSEventPersistency.h"
#include "OVStatistics/Event/OVSReportModel.h"
#include "OVStatistics/OVSAdditionalLogger.h"
#include "OVStatistics/OVSConfig.h"
#include "OVStatistics/OVStatistics.h"

OVSConnectionManager& OVSConnectionManager::sharedInstance() {
    // Never destroyed, so blocks still on the queue that captured `this` stay valid while the
    // process exits.
    static OVSConnectionManager* const instance = new OVSConnectionManager();
    return *instance;
}

void OVSConnectionManager::sendEvents() {
    dispatch_barrier_async(OVStatistics::ovsConcurrentQueue(), [this] {
        auto& queue = OVSEventPersistency::sharedInstance();
        auto drained = queue.serializedRecordedEvents();
        if (!drained.empty()) queue.addToQueue(drained);
        // Events already waiting (a refused batch, events of an earlier run)
        // go out too, so nothing waits for a new event to be recorded.
        if (drained.empty() && queue.queueCount() == 0) return;
        queue.refreshIndex();
        proceedOnQueue();
        // The delegate hears of a start only when new events were drained, even if proceedOnQueue
        // handed nothing over because a batch is in flight or a back-off is running.
        if (!drained.empty()) {
            if (auto delegate = OVStatistics::sharedInstance()->delegate()) delegate->ovsUploadStart();
        }
    });
}

void OVSConnectionManager::proceedOnQueue() {
    if (uploading_) return;
    // The 1 ms of slack lets through a retry timer that fires slightly early by this clock; turned
    // away, it would leave the queue waiting for the next sendEvents.
    if (KVClock::monotonicNow() + 0.001 < retryNotBefore_) return;
    auto delegate = OVStatistics::sharedInstance()->delegate();
    if (!delegate) return;
    auto& queue = OVSEventPersistency::sharedInstance();
    auto batch = queue.nextSeriesItemInQueue();
    if (batch.empty()) return;
    queue.removeFromQueue(batch);
    queue.setInFlight(batch);
    OVSReportModel report;
    report.events = batch;
    const nlohmann::json envelope = report.dictionaryRepresentation();
    uploading_ = true;
    const uint64_t token = ++token_;
    const double timeout = OVSConfig::sharedInstance().uploadTimeout();
    if (timeout > 0) {
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(timeout * NSEC_PER_SEC)),
                       OVStatistics::ovsConcurrentQueue(), [this, batch, token] {
                           dispatch_barrier_async(OVStatistics::ovsConcurrentQueue(), [this, batch, token] {
                               // A batch that was answered still has its timer running: with batch
                               // 5 answered and batch 6 in flight, 5 != 6 ends it here.
                               if (!uploading_ || token != token_) return;
                               OVSLog(5, "[OVStatistics] upload of %zu event(s) unanswered; tried again later",
                                      batch.size());
                               proceedOnQueueSuccess(batch, false, token);
                           });
                       });
    }
    // The answer is only enqueued, so a delegate may call this from any thread, even before its
    // upload method returns, without re-entering proceedOnQueue.
    auto complete = [batch, token](bool success) {
        dispatch_barrier_async(OVStatistics::ovsConcurrentQueue(), [batch, success, token] {
            OVSConnectionManager::sharedInstance().proceedOnQueueSuccess(batch, success, token);
        });
    };
    if (batch.front()->realtime) {
        delegate->ovsUploadRealtimeData(envelope, batch.front()->event_name.value_or(""), complete);
    } else {
        delegate->ovsUploadData(envelope, complete);
    }
}

void OVSConnectionManager::proceedOnQueueSuccess(const std::vector<OVSEventModelPtr>& batch, bool success,
                                                 uint64_t token) {
    auto& queue = OVSEventPersistency::sharedInstance();
    if (token != token_ || !uploading_) {
        // The batch timed out and went back to the queue; the host took it
        // after all, so it must not go out again.
        if (success) {
            std::vector<std::string> ids;
            for (const auto& event : batch) ids.push_back(event->event_id);
            queue.dropQueued(ids);
        }
        return;
    }
    uploading_ = false;
    queue.setInFlight({});
    if (success) {
        failures_ = 0;
        retryNotBefore_ = 0;
        queue.accepted(batch);
        queue.refreshIndex();
        proceedOnQueue();
        return;
    }
    queue.requeue(batch);
    ++failures_;
    const OVSConfig& config = OVSConfig::sharedInstance();
    // With an initial delay of 1 s, the third failure in a row waits 1 * 2^2 = 4 s unless the
    // maximum is lower; the exponent stops at 30 however long the run.
    const double delay =
        std::min(config.retryMaxDelay(), config.retryInitialDelay() * std::pow(2.0, std::min(failures_ - 1, 30u)));
    retryNotBefore_ = KVClock::monotonicNow() + delay;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(delay * NSEC_PER_SEC)),
                   OVStatistics::ovsConcurrentQueue(), [this, generation = backoffGeneration_.load()] {
                       dispatch_barrier_async(OVStatistics::ovsConcurrentQueue(), [this, generation] {
                           if (generation != backoffGeneration_.load()) return;
                           OVSEventPersistency::sharedInstance().refreshIndex();
                           proceedOnQueue();
                       });
                   });
}

// The two counters do the disarming: a new generation stops retries already scheduled, and a new
// token makes pending timeouts and answers stale.
void OVSConnectionManager::resetForTesting() {
    ++backoffGeneration_;
    uploading_ = false;
    ++token_;
    failures_ = 0;
    retryNotBefore_ = 0;
}
