/*
 * Hands statistics events to one process-wide recorder that can be replaced at any time, from any
 * thread.
 */
#include "QVShop/QVShopStatistics.h"

#include <mutex>

namespace {
struct RecorderSlot {
    std::mutex mutex;
    QVShopEventRecorder recorder;
};
RecorderSlot& slot() {
    // Never destroyed, so events recorded while the process exits still find a valid mutex.
    static auto* s = new RecorderSlot;
    return *s;
}
}  // namespace

void QVShopStatistics::setRecorder(QVShopEventRecorder recorder) {
    std::lock_guard lock(slot().mutex);
    slot().recorder = std::move(recorder);
}

void QVShopStatistics::recordEvent(const std::string& event, const nlohmann::json& parameters) {
    QVShopEventRecorder recorder;
    {
        std::lock_guard lock(slot().mutex);
        // Works on a copy, so an event already under way finishes with the old recorder if
        // setRecorder replaces it meanwhile.
        recorder = slot().recorder;
    }
    // Called outside the lock: a recorder may record again.
    if (recorder) recorder(event, parameters);
}
