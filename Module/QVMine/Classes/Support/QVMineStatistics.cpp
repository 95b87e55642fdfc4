/*
 * Hands each event to one process-wide recorder that can be replaced at run time.
 */
#include "QVMine/Classes/Support/QVMineStatistics.h"

#include <mutex>

namespace {
std::mutex gMineStatisticsMutex;
QVMineEventRecorder gMineRecorder;
}  // namespace

void QVMineStatistics::recordEvent(const std::string& event, const nlohmann::json& parameters) {
    QVMineEventRecorder recorder;
    {
        // The lock covers only the copy: a recorder that records again or calls setRecorder while
        // running would otherwise deadlock on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(gMineStatisticsMutex);
        recorder = gMineRecorder;
    }
    if (recorder) recorder(event, parameters);
}

void QVMineStatistics::setRecorder(QVMineEventRecorder recorder) {
    std::lock_guard<std::mutex> lock(gMineStatisticsMutex);
    gMineRecorder = std::move(recorder);
}
