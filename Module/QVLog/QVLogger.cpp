/*
 * Filters log records by level and passes the rest to KVLog. Formatted calls enter through
 * QVLogger::logWithLevel, which expands the arguments and continues to jq_ALLog; finished text can
 * enter at jq_ALLog directly, so both test the mask.
 */
#include "QVLog/QVLogger.h"

#include <cstdarg>

#include "JQLog/JQLogConfig.h"
#include "Logging/KVLog.h"
#include "Foundation/NSString.h"

unsigned QVLogFlagForLevel(long level) {
    switch (level) {
        case 1: return KVLogFlagVerbose;
        case 2: return KVLogFlagDebug;
        case 3: return KVLogFlagInfo;
        case 4: return KVLogFlagWarning;
        case 5: return KVLogFlagError;
        // Levels outside 1 to 5 count as info, so 0 or 9 passes whenever level 3 does.
        default: return KVLogFlagInfo;
    }
}

void QVLogger::logWithLevel(long level, const char* file, long line, const char* prefix, const char* format, ...) {
    // A record the sink would drop is not formatted at all.
    if ((QVLogFlagForLevel(level) & JQLogConfig::sharedInstance()->commenLogLevel()) == 0) return;
    va_list args;
    va_start(args, format);
    std::string message = NSStringFormatV(format, args);
    va_end(args);
    jq_ALLog(level, file, line, prefix, message);
}

void jq_ALLog(long level, const char* fullpath, long line, const char* prefix, const std::string& content) {
    const unsigned flag = QVLogFlagForLevel(level);
    const uint64_t mask = JQLogConfig::sharedInstance()->commenLogLevel();
    if ((flag & mask) == 0) return;
    // A negative line would wrap to a huge unsigned value, so -1 is sent as 0. The first argument
    // is false for level 5 alone.
    KVLog::log(level != 5, mask, flag, 0, fullpath, nullptr, line > 0 ? static_cast<unsigned long>(line) : 0, prefix,
               content);
}
