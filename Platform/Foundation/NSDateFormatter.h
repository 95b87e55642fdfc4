// Dates as seconds since 1970 (double), formatted and parsed with Unicode
// date patterns.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Runtime/Runtime.h"

// A time zone: a fixed offset ("UTC", "GMT", "GMT+0800", "GMT+8",
// "GMT-05:30", "+0800") or a tz database zone read from /usr/share/zoneinfo
// ("Asia/Shanghai"). Values are cheap to copy.
class NSTimeZone {
public:
    // nullopt when the name is neither a fixed offset nor a known zone.
    static std::optional<NSTimeZone> timeZoneWithName(const std::string& name);
    static NSTimeZone timeZoneForSecondsFromGMT(int seconds);
    // The machine's zone (TZ, else /etc/localtime, else UTC).
    static NSTimeZone localTimeZone();
    static NSTimeZone systemTimeZone() { return localTimeZone(); }

    const std::string& name() const;
    // Offset from GMT in seconds at the given instant.
    int secondsFromGMTForDate(double date) const;
    // Offset that applies to a local wall time given as seconds since 1970
    // counted in local time (the earlier one in a repeated hour).
    int secondsFromGMTForLocalTime(double localSeconds) const;

    struct Data;
    explicit NSTimeZone(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

private:
    std::shared_ptr<const Data> data_;
};

// Only its identifier matters here: "en_US_POSIX" (the default) and other
// "en..." use English names; "zh..." uses Chinese month, weekday and AM/PM
// names.
class NSLocale {
public:
    static NSLocale localeWithLocaleIdentifier(std::string identifier) { return NSLocale(std::move(identifier)); }
    const std::string& localeIdentifier() const { return identifier_; }
    explicit NSLocale(std::string identifier = "en_US_POSIX") : identifier_(std::move(identifier)) {}

private:
    std::string identifier_;
};

// Pattern letters: G (era AD/BC), y yy yyyy, M MM MMM MMMM, d dd, D (day of
// year), H HH, h hh, K, k, m mm, s ss, S... (fraction), a, E EEE EEEE, Z
// (+0800), ZZZZZ (+08:00 / Z), z zzz (GMT+8 / GMT), zzzz (GMT+08:00); 'text'
// quotes literal text and '' is a single quote. Parsing is strict: every
// literal must match, fields must be in range, and the whole string must be
// used; missing fields default to 2000-01-01 00:00:00. A zone in the text
// overrides the formatter's zone. "yy" parses into the 100 years around now.
class NSDateFormatter : public NSObject {
    OBJC_CLASS(NSDateFormatter, NSObject)
public:
    NSDateFormatter();
    const std::string& dateFormat() const { return format_; }
    void setDateFormat(std::string format) { format_ = std::move(format); }
    const NSTimeZone& timeZone() const { return timeZone_; }
    void setTimeZone(NSTimeZone zone) { timeZone_ = std::move(zone); }  // default: local
    const NSLocale& locale() const { return locale_; }
    void setLocale(NSLocale locale) { locale_ = std::move(locale); }

    std::string stringFromDate(double date) const;
    std::optional<double> dateFromString(std::string_view string) const;

private:
    std::string format_;
    NSTimeZone timeZone_;
    NSLocale locale_;
};

// HTTP dates: RFC 822/1123 ("Sun, 06 Nov 1994 08:49:37 GMT", weekday
// optional, 2- or 4-digit year, seconds optional), RFC 850
// ("Sunday, 06-Nov-94 08:49:37 GMT") and asctime ("Sun Nov  6 08:49:37 1994").
// Zones: GMT, UT, UTC, Z, the US zones (EST, EDT, CST, CDT, MST, MDT, PST,
// PDT) and numeric +hhmm/-hhmm. nullopt when malformed or out of range.
std::optional<double> KVParseRFC822Date(std::string_view string);
