// The logging call of the app's own modules and screens, and the log sink
// that it and the libraries' log hooks write through.
//
// Levels: 1 verbose, 2 debug, 3 info, 4 warning, 5 error; any other value is
// info. A record is written only when its flag is in the commenLogLevel of
// the shared JQLogConfig (by default info, warning and error). Errors are
// written synchronously: the call returns after the loggers have the record.
#pragma once

#include <string>

class QVLogger {
public:
    // Formats the message (printf style) and hands it to jq_ALLog. `prefix`
    // names the module and becomes the record's tag; it may be null.
    static void logWithLevel(long level, const char* file, long line, const char* prefix, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
};

// The log sink. Drops the record when the level's flag is not in the shared
// mask; otherwise logs `content` with the mask as level, context 0, the file
// path and line, no function name and `prefix` (when not null) as tag.
void jq_ALLog(long level, const char* fullpath, long line, const char* prefix, const std::string& content);

// The flag of a level: 1 -> 16, 2 -> 8, 3 -> 4, 4 -> 2, 5 -> 1, others -> 4.
unsigned QVLogFlagForLevel(long level);

#define QVLog(level, prefix, format, ...) \
    QVLogger::logWithLevel(level, __FILE__, __LINE__, prefix, format __VA_OPT__(, ) __VA_ARGS__)
