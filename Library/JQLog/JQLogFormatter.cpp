/*
 * Builds the text of a record by appending its fields to one string, using a date formatter that
 * the constructor sets up once. The helpers for date and flag keep no state of their own.
 */
#include "JQLog/JQLogFormatter.h"

JQLogFormatter::JQLogFormatter() : logMessageDateFormatter_(std::make_shared<NSDateFormatter>()) {
    logMessageDateFormatter_->setDateFormat("yyyy-MM-dd HH:mm:ss:SSS");
    logMessageDateFormatter_->setLocale(NSLocale::localeWithLocaleIdentifier("zh_CN"));
    // When the zone cannot be found, the formatter keeps the zone it was created with.
    if (auto zone = NSTimeZone::timeZoneWithName("GMT+0800")) logMessageDateFormatter_->setTimeZone(*zone);
}

std::string JQLogFormatter::stringFromDate(double date) const { return logMessageDateFormatter_->stringFromDate(date); }

// Compares whole values, not bits: a flag of 3, error and warning together, gives "unknown".
std::string JQLogFormatter::convertToString(uint32_t flag) const {
    switch (flag) {
        case KVLogFlagError: return "error";
        case KVLogFlagWarning: return "warning";
        case KVLogFlagInfo: return "info";
        case KVLogFlagDebug: return "debug";
        case KVLogFlagVerbose: return "verbose";
        default: return "unknown";
    }
}

std::optional<std::string> JQLogFormatter::formatLogMessage(const KVLogMessage& message) {
    // Joined piece by piece rather than through a printf format, so that a
    // message keeps every byte (a zero byte included).
    std::string line;
    // The extra 128 bytes are room for the bracketed prefix and the line ends; a longer prefix
    // only costs another allocation.
    line.reserve(message.message.size() + 128);
    line += '[';
    line += stringFromDate(message.timestamp);
    line += ' ';
    if (message.tag) {
        line += *message.tag;
        line += ' ';
    }
    line += convertToString(message.flag);
    line += ' ';
    line += message.queueLabel;
    line += ':';
    line += message.threadID;
    line += ' ';
    line += message.fileName;
    line += ':';
    line += std::to_string(message.line);
    line += "]:";
    line += message.message;
    line += "\n\n";
    return line;
}
