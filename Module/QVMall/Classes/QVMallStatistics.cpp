/*
 * Keeps one process-wide recorder and one refresher behind a shared mutex, and forwards events and
 * refreshes to whichever is installed at that moment.
 */
#include "QVMall/Classes/QVMallStatistics.h"

#include <mutex>

namespace {
std::mutex gMutex;
QVMallEventRecorder gRecorder;
std::function<void()> gRefresher;
}  // namespace

void QVMallStatistics::recordEvent(const std::string& event, const nlohmann::json& parameters) {
    QVMallEventRecorder recorder;
    {
        // Copied under the lock and called after it is released, so a recorder that itself calls
        // setRecorder does not deadlock on the non-recursive mutex.
        std::lock_guard<std::mutex> lock(gMutex);
        recorder = gRecorder;
    }
    if (recorder) recorder(event, parameters);
}

void QVMallStatistics::refreshPage() {
    std::function<void()> refresher;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        refresher = gRefresher;
    }
    if (refresher) refresher();
}

void QVMallStatistics::setRecorder(QVMallEventRecorder recorder) {
    std::lock_guard<std::mutex> lock(gMutex);
    gRecorder = std::move(recorder);
}

void QVMallStatistics::setPageRefresher(std::function<void()> refresher) {
    std::lock_guard<std::mutex> lock(gMutex);
    gRefresher = std::move(refresher);
}
