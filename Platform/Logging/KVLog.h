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

#include "Logging/KVLogFormatter.h"
#include "Logging/KVLogMessage.h"
#include "Logging/KVLogger.h"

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
