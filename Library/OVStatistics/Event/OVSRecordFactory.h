// Completes one recorded event: fills what the caller left out from the
// per-event defaults and the event name, adds the configuration's and the
// delegate's values, and stores a clean event in the event queue (at once, or
// waiting for the page a click leads to).
//
// The recorder's own events are completed on the recording thread, their
// queue-file records encoded there too, and stored on the statistics queue in
// batches: eight threads recording at once share no serial stage but the
// hand-over of finished records.
#pragma once

#include <memory>

#include "OVStatistics/Event/OVSEventModel.h"
#include "OVStatistics/Event/OVSJqPositionModel.h"

class OVSRecordFactory : public std::enable_shared_from_this<OVSRecordFactory> {
public:
    OVSEventModelPtr eventModel;
    OVSJqPositionModelPtr eventSeq;

    // Completes the event and encodes its record on the calling thread, then
    // hands both to the statistics queue, where one barrier block stores
    // every record handed over before it runs (and those handed over while
    // it runs): a block submitted to the queue after this call runs after
    // the event is stored.
    void async();
    // Completes and stores the event at once (on the statistics queue).
    OVSEventModelPtr calculate();
    // The finished event, not stored.
    OVSEventModelPtr complete() const;
};
