/*
 * Keeps events in a vector behind one mutex; array() copies the list out, while drain() empties it
 * in the same step, and null events are never stored.
 */
#include "OVStatistics/Event/OVSEventArray.h"

#include <algorithm>

void OVSEventArray::addEvent(const OVSEventModelPtr& event) {
    if (!event) return;
    std::lock_guard lock(mutex_);
    dataList_.push_back(event);
}

void OVSEventArray::addEvents(const std::vector<OVSEventModelPtr>& events) {
    std::lock_guard lock(mutex_);
    for (const auto& event : events) {
        if (event) dataList_.push_back(event);
    }
}

void OVSEventArray::removeEvent(const OVSEventModelPtr& event) {
    std::lock_guard lock(mutex_);
    // Erases only the first entry equal to `event`: one added twice keeps its later entry.
    auto it = std::find(dataList_.begin(), dataList_.end(), event);
    if (it != dataList_.end()) dataList_.erase(it);
}

void OVSEventArray::removeAll() {
    std::lock_guard lock(mutex_);
    dataList_.clear();
}

std::vector<OVSEventModelPtr> OVSEventArray::array() const {
    std::lock_guard lock(mutex_);
    return dataList_;
}

size_t OVSEventArray::count() const {
    std::lock_guard lock(mutex_);
    return dataList_.size();
}

std::vector<OVSEventModelPtr> OVSEventArray::drain() {
    std::lock_guard lock(mutex_);
    std::vector<OVSEventModelPtr> out;
    // Swapping under one lock means an event added meanwhile is either in this result or left for
    // the next drain.
    out.swap(dataList_);
    return out;
}
