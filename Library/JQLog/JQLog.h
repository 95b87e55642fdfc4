// Starts file logging for the app and carries the modules' log call.
#pragma once

#include <cstdint>
#include <memory>

#include "JQLog/JQLogConfig.h"
#include "Logging/KVLog.h"

class JQLog {
public:
    // Adds one file logger over the shared JQLogFileManager, with a new
    // JQLogFormatter, the config's file size, no time-based rolling and the
    // config's file count. Does nothing when the config is null or its
    // fileLoggerNum is 0 or less. Each call adds one more logger: call it once.
    static void initLogSystemWithConfig(const std::shared_ptr<JQLogConfig>& config);
};

// The log call of the modules and libraries: drops the record unless `flag`
// is in the shared config's commenLogLevel (before formatting anything);
// otherwise logs it with level = that mask, tag = logModuleName, errors
// synchronously and everything else asynchronously.
void JQLogWrite(uint32_t flag, const char* file, const char* function, unsigned long line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

#define JQLogError(format, ...) JQLogWrite(KVLogFlagError, __FILE__, __func__, __LINE__, format __VA_OPT__(, ) __VA_ARGS__)
#define JQLogWarn(format, ...) JQLogWrite(KVLogFlagWarning, __FILE__, __func__, __LINE__, format __VA_OPT__(, ) __VA_ARGS__)
#define JQLogInfo(format, ...) JQLogWrite(KVLogFlagInfo, __FILE__, __func__, __LINE__, format __VA_OPT__(, ) __VA_ARGS__)
#define JQLogDebug(format, ...) JQLogWrite(KVLogFlagDebug, __FILE__, __func__, __LINE__, format __VA_OPT__(, ) __VA_ARGS__)
#define JQLogVerbose(format, ...) JQLogWrite(KVLogFlagVerbose, __FILE__, __func__, __LINE__, format __VA_OPT__(, ) __VA_ARGS__)
