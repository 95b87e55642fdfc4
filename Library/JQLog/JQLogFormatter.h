// Turns a log record into one line of the app's log files:
//   [<date> <tag> <flag> <queue>:<thread> <file>:<line>]:<message>
// followed by a blank line; the tag and its blank are left out when the
// record has none. Dates are China time (GMT+0800) with milliseconds,
// whatever the machine's zone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Logging/KVLog.h"
#include "Foundation/NSDateFormatter.h"

class JQLogFormatter : public KVLogFormatter {
public:
    JQLogFormatter();

    std::optional<std::string> formatLogMessage(const KVLogMessage& message) override;

    // "yyyy-MM-dd HH:mm:ss:SSS" in GMT+0800.
    std::string stringFromDate(double date) const;
    // "error", "warning", "info", "debug", "verbose"; "unknown" for anything else.
    std::string convertToString(uint32_t flag) const;

    const std::shared_ptr<NSDateFormatter>& logMessageDateFormatter() const { return logMessageDateFormatter_; }

private:
    std::shared_ptr<NSDateFormatter> logMessageDateFormatter_;
};
