/*
 * Keeps one recorder for the whole process behind a mutex; recordEvent copies it under the lock
 * and calls the copy.
 */
#include "QVAddressManager/QVAddressStatistics.h"

#include <mutex>

namespace {
struct RecorderSlot {
    std::mutex mutex;
    QVAddressEventRecorder recorder;
};
RecorderSlot& slot() {
    // Never deleted, so events recorded during static destruction still find a live mutex.
    static auto* s = new RecorderSlot;
    return *s;
}
}  // namespace

void QVAddressStatistics::setRecorder(QVAddressEventRecorder recorder) {
    std::lock_guard lock(slot().mutex);
    slot().recorder = std::move(recorder);
}

void QVAddressStatistics::recordEvent(const std::string& event, const nlohmann::json& parameters) {
    QVAddressEventRecorder recorder;
    {
        std::lock_guard lock(slot().mutex);
        recorder = slot().recorder;
    }
    // Called outside the lock: a recorder may record again.
    if (recorder) recorder(event, parameters);
}
