#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Severity flags; a mask is any combination of them.
enum KVLogFlag : uint32_t {
    KVLogFlagError = 1u << 0,
    KVLogFlagWarning = 1u << 1,
    KVLogFlagInfo = 1u << 2,
    KVLogFlagDebug = 1u << 3,
    KVLogFlagVerbose = 1u << 4,
};

// One log record.
struct KVLogMessage {
    std::string message;
    uint64_t level = 0;        // the mask in force when the record was made
    uint32_t flag = 0;         // one KVLogFlag
    int64_t context = 0;
    std::string file;          // source file path as given
    std::string fileName;      // last path component of `file` without its extension
    std::string function;      // may be empty
    unsigned long line = 0;
    std::optional<std::string> tag;
    double timestamp = 0;      // seconds since 1970 (KVClock wall time)
    std::string queueLabel;    // label of the dispatch queue the call ran on ("" when none)
    std::string threadID;      // kernel thread id, decimal
};

// The file name of a path: last component, extension removed.
std::string KVLogFileNameFromPath(const std::string& path);
