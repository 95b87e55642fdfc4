// An ordered list of events that any thread may use: each mutation takes
// effect before the call returns, so a snapshot shows every mutation
// requested before it and never overlaps one.
#pragma once

#include <mutex>
#include <vector>

#include "OVStatistics/Event/OVSEventModel.h"

class OVSEventArray {
public:
    OVSEventArray() = default;
    OVSEventArray(const OVSEventArray& other) : dataList_(other.array()) {}

    void addEvent(const OVSEventModelPtr& event);
    void addEvents(const std::vector<OVSEventModelPtr>& events);
    // Removes the oldest event of the list.
    void removeEvent(const OVSEventModelPtr& event);
    void removeAll();
    std::vector<OVSEventModelPtr> array() const;
    size_t count() const;
    // Takes every event out, oldest first.
    std::vector<OVSEventModelPtr> drain();

private:
    mutable std::mutex mutex_;
    std::vector<OVSEventModelPtr> dataList_;
};
