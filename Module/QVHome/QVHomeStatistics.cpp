/*
 * Keeps one process-wide recorder behind a mutex and calls a copy of it outside the lock, so a
 * recorder that installs another from inside its own call does not deadlock.
 */
#include "QVHome/QVHomeStatistics.h"

#include <mutex>

namespace {
std::mutex gHomeRecorderMutex;
QVHomeRecordNTK& homeRecorder() {
    static QVHomeRecordNTK recorder;
    return recorder;
}
}  // namespace

void QVHomeStatistics::setRecordNTK(QVHomeRecordNTK recorder) {
    std::lock_guard lock(gHomeRecorderMutex);
    homeRecorder() = std::move(recorder);
}

void QVHomeStatistics::recordNTK(const std::string& event, const nlohmann::json& params) {
    QVHomeRecordNTK recorder;
    {
        std::lock_guard lock(gHomeRecorderMutex);
        recorder = homeRecorder();
    }
    if (recorder) recorder(event, params);
}
