// Dates as seconds since 1970 (double), formatted and parsed with Unicode
// date patterns.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/NSLocale.h"
#include "Foundation/NSTimeZone.h"
#include "Runtime/Runtime.h"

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
