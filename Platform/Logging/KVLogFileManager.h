#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
