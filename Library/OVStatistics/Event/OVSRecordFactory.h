// Completes one recorded event on the statistics queue: fills what the caller
// left out from the per-event defaults and the event name, adds the
// configuration's and the delegate's values, and stores a clean event in the
// event queue (at once, or waiting for the page a click leads to).
#pragma once

#include <memory>

#include "OVStatistics/Event/OVSEventModel.h"
#include "OVStatistics/Event/OVSJqPositionModel.h"

class OVSRecordFactory : public std::enable_shared_from_this<OVSRecordFactory> {
public:
    OVSEventModelPtr eventModel;
    OVSJqPositionModelPtr eventSeq;

    // Submits calculate as a barrier block on the statistics queue.
    void async();
    // The finished event (stored in the event queue as well).
    OVSEventModelPtr calculate();
};
