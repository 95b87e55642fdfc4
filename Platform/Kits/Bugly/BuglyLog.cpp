/*
 * Turns a printf-style call into one log line and stores it twice, in a bounded in-memory list and
 * in a bounded file. Formatting and serialising happen before the lock; both stores are then
 * updated under the one mutex, which keeps their order the same and guards the file object, as it
 * has no lock of its own.
 */
#include "Kits/Bugly/BuglyLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSFileManager.h"
#include "Kits/Bugly/BuglyFiles.h"

namespace {

struct LogState {
    std::mutex mutex;
    kv::bugly::BoundedRecords<BuglyLogLine> lines;
    kv::bugly::BoundedJSONLinesFile file;
};

LogState& state() {
    static LogState s;
    return s;
}

std::string formatted(const char* format, va_list args) {
    va_list copy;
    // The measuring pass consumes the list it is given, so it works on a copy and leaves args for
    // the real pass. An empty result or a format error yields an empty message, which is still
    // recorded.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return {};
    // One extra byte for the terminator vsnprintf writes; it is cut off again below.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    return text;
}

}  // namespace

void BuglyLog::level(BuglyLogLevel level, const std::optional<std::string>& tag, const char* format, ...) {
    if (!format) return;
    BuglyLogLine line;
    va_list args;
    va_start(args, format);
    line.message = formatted(format, args);
    va_end(args);
    line.level = level;
    line.tag = tag;
    line.time = KVClock::wallNow();

    const nlohmann::json record = {{"time", line.time},
                                   {"level", static_cast<unsigned>(level)},
                                   {"tag", tag ? nlohmann::json(*tag) : nlohmann::json()},
                                   {"message", line.message}};
    LogState& s = state();
    const std::string text = kv::bugly::jsonLine(record);
    std::lock_guard lock(s.mutex);
    // The JSON length, newline included, is the size charged in memory too, so both stores measure
    // a line alike.
    s.lines.push(std::move(line), text.size());
    s.file.append(logFilePath(), text);
}

std::vector<BuglyLogLine> BuglyLog::recordedLines() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return s.lines.items();
}

std::string BuglyLog::logFilePath() {
    return kv::bugly::filePath("logs.jsonl");
}

void BuglyLog::resetForTesting() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.lines.clear();
    s.file.remove(logFilePath());
}
