// Hands the queue to the statistics delegate one batch at a time. Only one
// batch is ever in flight. A batch the delegate refuses goes back to the tail
// of the queue and is tried again after a back-off (1 s, doubling, at most
// OVSConfig::retryMaxDelay) without waiting for a new event; a batch left
// unanswered for OVSConfig::uploadTimeout counts as refused, so a host that
// never answers cannot stall the queue. An answer that comes after its batch
// timed out is not applied to a later batch: a late acceptance only drops the
// batch's events from the queue.
#pragma once

#include <atomic>

#include <cstdint>
#include <vector>

#include "OVStatistics/Event/OVSEventModel.h"

class OVSConnectionManager {
public:
    static OVSConnectionManager& sharedInstance();

    // Starts a send (as a barrier on the statistics queue); returns at once.
    void sendEvents();
    // Hands the next batch to the delegate unless one is in flight or a
    // retry is waiting. Runs on the statistics queue.
    void proceedOnQueue();
    // The delegate's answer for a batch (as a barrier on the statistics queue).
    void proceedOnQueueSuccess(const std::vector<OVSEventModelPtr>& batch, bool success, uint64_t token);

    bool uploading() const { return uploading_; }
    // Failures in a row since the last accepted batch.
    unsigned consecutiveFailures() const { return failures_; }
    // Forgets the batch in flight and the back-off, and disarms retries
    // already scheduled (tests: a fresh start).
    void resetForTesting();

private:
    bool uploading_ = false;
    uint64_t token_ = 0;
    unsigned failures_ = 0;
    double retryNotBefore_ = 0;
    // A retry fires only for the back-off it was scheduled in.
    std::atomic<uint64_t> backoffGeneration_{0};
};
