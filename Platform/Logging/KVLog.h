// The logging framework: log records, loggers and the central dispatcher.
//
// A record is built on the calling thread (time, queue label, thread id) and
// handed to every added logger on the framework's own serial queue. Callers
// choose per record whether to wait for the loggers (synchronous) or not.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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

// Turns a record into text. An empty optional drops the record.
class KVLogFormatter {
public:
    virtual ~KVLogFormatter() = default;
    virtual std::optional<std::string> formatLogMessage(const KVLogMessage& message) = 0;
};

// A destination of records. receive and flush are called on the
// framework's logging queue only, one record at a time.
class KVLogger {
public:
    virtual ~KVLogger() = default;
    virtual void receive(const KVLogMessage& message) = 0;
    virtual void flush() {}

    std::shared_ptr<KVLogFormatter> formatter() const;
    void setFormatter(std::shared_ptr<KVLogFormatter> formatter);

private:
    mutable std::mutex formatterMutex_;
    std::shared_ptr<KVLogFormatter> formatter_;
};

// The central dispatcher. Thread-safe; every member is static.
class KVLog {
public:
    static void add(std::shared_ptr<KVLogger> logger);
    static void remove(const std::shared_ptr<KVLogger>& logger);
    static void removeAll();
    static std::vector<std::shared_ptr<KVLogger>> loggers();

    // Builds a record on the calling thread and hands it to every logger.
    // Asynchronous records are queued in call order; a synchronous record
    // returns after every logger has taken it (and after every record queued
    // before it). `function` and `tag` may be null.
    static void log(bool asynchronous, uint64_t level, uint32_t flag, int64_t context, const char* file,
                    const char* function, unsigned long line, const char* tag, std::string message);
    // Same, for a record built by the caller (time, queue and thread kept).
    static void log(bool asynchronous, KVLogMessage message);

    // Waits until every queued record has reached the loggers, then asks each
    // logger to flush.
    static void flushAll();

    // Label of the framework's serial logging queue.
    static const char* loggingQueueLabel();
};
