/*
 * Keeps one process-wide recorder behind a mutex and forwards events to it.
 */
#include "QVHome/Cells/QVHomeStatistics.h"

#include <mutex>

namespace {
std::mutex& recorderMutex() {
    static std::mutex mutex;
    return mutex;
}
QVHomeRecordNTK& recorder() {
    static QVHomeRecordNTK block;
    return block;
}
}  // namespace

void QVHomeStatistics::setRecordNTK(QVHomeRecordNTK block) {
    std::lock_guard lock(recorderMutex());
    recorder() = std::move(block);
}

void QVHomeStatistics::recordNTK(const std::string& event, const nlohmann::json& params) {
    QVHomeRecordNTK block;
    {
        std::lock_guard lock(recorderMutex());
        // Copied so that the block runs unlocked; one that calls back into this class would
        // otherwise deadlock on the mutex.
        block = recorder();
    }
    if (block) block(event, params);
}
