/*
 * Keeps one replaceable recorder behind a mutex and passes events to it.
 */
#include "QVReservation/Common/QVReservationStatistics.h"

#include <mutex>

namespace {
std::mutex& recorderMutex() {
    static std::mutex m;
    return m;
}
QVReservationEventRecorder& recorderSlot() {
    static QVReservationEventRecorder recorder;
    return recorder;
}
}  // namespace

void QVReservationStatistics::setRecorder(QVReservationEventRecorder recorder) {
    std::lock_guard lock(recorderMutex());
    recorderSlot() = std::move(recorder);
}

void QVReservationStatistics::recordEvent(const std::string& event, const nlohmann::json& parameters) {
    QVReservationEventRecorder recorder;
    {
        // The recorder is copied under the lock and called after it, so a recorder that calls back
        // into this class does not deadlock.
        std::lock_guard lock(recorderMutex());
        recorder = recorderSlot();
    }
    if (recorder) recorder(event, parameters);
}
