// The crash-reporting kit's log: short lines that the kit keeps beside its
// reports, so a report can be read with what the app said before it.
//
// This kit keeps the lines in order in memory (for inspection) and appends
// each as one JSON object per line ({"time", "level", "tag", "message"}) to
// "<container>/Library/Caches/bugly/logs.jsonl". Both keep only the newest
// lines, within the same count and size as the reports
// (Kits/Bugly/BuglyFiles.h). Safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum BuglyLogLevel : unsigned {
    BuglyLogLevelSilent = 0,
    BuglyLogLevelError = 1,
    BuglyLogLevelWarn = 2,
    BuglyLogLevelInfo = 3,
    BuglyLogLevelDebug = 4,
    BuglyLogLevelVerbose = 5,
};

// One line the kit's log received.
struct BuglyLogLine {
    double time = 0;  // device clock at the call
    BuglyLogLevel level = BuglyLogLevelInfo;
    std::optional<std::string> tag;  // nullopt: the line has no tag
    std::string message;             // the format with its arguments applied
};

class BuglyLog {
public:
    BuglyLog() = delete;

    // +[BuglyLog level:tag:log:]: one line at `level` with an optional tag.
    // Only `format` is a printf-style format; the tag is kept as given. A nil
    // format writes nothing.
    static void level(BuglyLogLevel level, const std::optional<std::string>& tag, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    // --- inspection
    static std::vector<BuglyLogLine> recordedLines();
    // Where the lines are written.
    static std::string logFilePath();
    // Forgets every line and deletes the log file.
    static void resetForTesting();
};
