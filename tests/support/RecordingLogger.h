// A logger for tests: keeps every record the logging framework hands it.
// Add it with KVLog::add, call KVLog::flushAll before reading.
#pragma once

#include <mutex>
#include <vector>

#include "Logging/KVLog.h"

namespace kvtest {

class RecordingLogger : public KVLogger {
public:
    void receive(const KVLogMessage& message) override {
        std::lock_guard lock(mutex_);
        records_.push_back(message);
    }
    std::vector<KVLogMessage> records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<KVLogMessage> records_;
};

}  // namespace kvtest
