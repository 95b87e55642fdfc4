// File logging: a logger that appends formatted records to log files, and
// the log-file manager that names, lists and prunes those files.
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
#include "Foundation/NSDateFormatter.h"

// Where log files live and how many are kept. Replaceable: a file logger
// only asks it for the current files and for a new one.
class KVLogFileManager {
public:
    virtual ~KVLogFileManager() = default;

    virtual std::string logDirectory() const = 0;

    // Number of log files kept; 0 keeps every file.
    virtual uint64_t maximumNumberOfLogFiles() const = 0;
    virtual void setMaximumNumberOfLogFiles(uint64_t count) = 0;

    // Paths of the log files of the directory, newest first by creation date.
    virtual std::vector<std::string> sortedLogFilePaths() const = 0;

    // Creates a new, empty log file (the directory too when it is missing),
    // then deletes the oldest files beyond maximumNumberOfLogFiles, never the
    // new one. Answers its path, or nullopt when it cannot be created.
    virtual std::optional<std::string> startNewLogFile() = 0;
};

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
