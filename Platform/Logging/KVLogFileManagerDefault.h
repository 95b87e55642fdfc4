#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSDateFormatter.h"
#include "Logging/KVLogFileManager.h"

// The standard manager: files named "<application name> <date>.log" in one
// directory, the date written by logFileDateFormatter(); when that name is
// taken, " 2", " 3" and so on go before ".log".
class KVLogFileManagerDefault : public KVLogFileManager {
public:
    // An empty directory means "<Library/Caches>/Logs" of the app container.
    explicit KVLogFileManagerDefault(std::string logDirectory = {});

    std::string logDirectory() const override { return logDirectory_; }
    uint64_t maximumNumberOfLogFiles() const override { return maximumNumberOfLogFiles_; }
    void setMaximumNumberOfLogFiles(uint64_t count) override { maximumNumberOfLogFiles_ = count; }
    std::vector<std::string> sortedLogFilePaths() const override;
    std::optional<std::string> startNewLogFile() override;

    // Overridable naming. The application name is the main bundle's
    // identifier, else the process name, else "".
    virtual std::string appName() const;
    // The formatter of file-name dates. Default: "yyyy'-'MM'-'dd' 'HH'-'mm'-'ss" in UTC.
    virtual std::shared_ptr<NSDateFormatter> logFileDateFormatter() const;
    // "<application name> <date>.log" for a file created at `date` (seconds since 1970).
    virtual std::string logFileNameForDate(double date) const;
    // Whether a file name of the directory is one of this manager's log files:
    // it starts with the application name and ends in ".log", the part between
    // is longer than 16 characters and, split at blanks into three or four
    // pieces, carries in its second and third pieces a date that
    // logFileDateFormatter() accepts.
    virtual bool countsAsLogFile(const std::string& fileName) const;

private:
    std::string logDirectory_;
    std::atomic<uint64_t> maximumNumberOfLogFiles_{5};
    // Files created by this manager, in creation order: breaks ties between
    // creation dates that the file system stores too coarsely.
    mutable std::mutex createdMutex_;
    std::map<std::string, uint64_t> createdSequence_;
    uint64_t nextSequence_ = 1;
    std::map<std::string, uint64_t> createdSequenceSnapshot() const;
};
