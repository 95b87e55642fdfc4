/*
 * Passes events to one process-wide recorder, which a mutex guards against being replaced while it
 * is read.
 */
#include "QVTabBar/QVTabBarStatistics.h"

#include <mutex>

namespace {
std::mutex& recorderMutex() {
    static std::mutex mutex;
    return mutex;
}
QVTabBarRecordNTK& recorder() {
    static QVTabBarRecordNTK block;
    return block;
}
}  // namespace

void QVTabBarStatistics::setRecordNTK(QVTabBarRecordNTK block) {
    std::lock_guard lock(recorderMutex());
    recorder() = std::move(block);
}

void QVTabBarStatistics::recordNTK(const std::string& event, const nlohmann::json& params) {
    QVTabBarRecordNTK block;
    {
        // The recorder is copied under the lock and called after it is released, so a recorder may
        // itself call setRecordNTK without deadlocking.
        std::lock_guard lock(recorderMutex());
        block = recorder();
    }
    if (block) block(event, params);
}
