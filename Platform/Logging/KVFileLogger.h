// File logging: a logger that appends formatted records to the log files its
// log-file manager names, lists and prunes.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Logging/KVLog.h"
#include "Logging/KVLogFileManager.h"
#include "Logging/KVLogger.h"
#include "Foundation/NSDateFormatter.h"

// Appends each record, formatted by its formatter (the bare message and a
// newline without one), to the current log file of its manager. The current
// file is closed and a new one started once it reaches maximumFileSize, or
// once it is older than rollingFrequency. On its first record the logger
// carries on in the newest existing log file when that one may still grow.
class KVFileLogger : public KVLogger {
public:
    explicit KVFileLogger(std::shared_ptr<KVLogFileManager> manager = nullptr);
    ~KVFileLogger() override;

    const std::shared_ptr<KVLogFileManager>& logFileManager() const { return manager_; }

    // Bytes; 0 means no size limit. Default 1 MiB.
    uint64_t maximumFileSize() const { return maximumFileSize_; }
    void setMaximumFileSize(uint64_t bytes) { maximumFileSize_ = bytes; }
    // Seconds; 0 or less turns time-based rolling off. Default one day.
    double rollingFrequency() const { return rollingFrequency_; }
    void setRollingFrequency(double seconds) { rollingFrequency_ = seconds; }

    void receive(const KVLogMessage& message) override;
    void flush() override;

    // Path of the file being written ("" before the first record / after a roll).
    std::string activeFilePath() const;
    // Closes the current file; the next record starts a new one.
    void retireCurrentFile();

private:
    bool openLogFile();
    void closeLogFile();
    bool currentFileIsUsable(double now) const;

    std::shared_ptr<KVLogFileManager> manager_;
    std::atomic<uint64_t> maximumFileSize_{1024 * 1024};
    std::atomic<double> rollingFrequency_{24 * 60 * 60};

    mutable std::mutex fileMutex_;
    int fd_ = -1;
    std::string path_;
    double openedAt_ = 0;   // KVClock wall time when the file was started or taken up
    bool triedReuse_ = false;
};
