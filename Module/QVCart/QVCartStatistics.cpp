/*
 * Passes events to the installed recorder and drops them when there is none. The recorder is
 * copied under the mutex but called after unlocking, so it may itself call setRecorder without a
 * deadlock.
 */
#include "QVCart/QVCartStatistics.h"

#include <mutex>

namespace {
std::mutex gMutex;
QVCartStatisticsRecorder& recorder() {
    static QVCartStatisticsRecorder r;
    return r;
}
}  // namespace

void QVCartStatistics::recordEvent(const std::string& event, const nlohmann::json& parameters) {
    QVCartStatisticsRecorder r;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        r = recorder();
    }
    if (r) r(event, parameters);
}

void QVCartStatistics::setRecorder(QVCartStatisticsRecorder r) {
    std::lock_guard<std::mutex> lock(gMutex);
    recorder() = std::move(r);
}
