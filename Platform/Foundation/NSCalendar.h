// The Gregorian calendar over the platform's time zones: splitting dates
// into their fields, building dates from fields (out-of-range fields carry
// over: day 0 is the last day of the month before, month 13 January of the
// next year), calendar addition and whole-unit differences. Months and days
// are calendar units, never a fixed number of seconds: adding a day across a
// daylight-saving change keeps the wall-clock time.
//
// The first weekday (1 = Sunday ... 7 = Saturday) follows the calendar's
// locale, as the locale data of ICU gives it for the locale's region.
//
// A calendar is a value object: read it from any thread, change it from one.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/NSLocale.h"
#include "Foundation/NSRange.h"
#include "Foundation/NSTimeZone.h"
#include "Runtime/Runtime.h"

enum NSCalendarUnit : uint64_t {
    NSCalendarUnitEra = 1u << 1,
    NSCalendarUnitYear = 1u << 2,
    NSCalendarUnitMonth = 1u << 3,
    NSCalendarUnitDay = 1u << 4,
    NSCalendarUnitHour = 1u << 5,
    NSCalendarUnitMinute = 1u << 6,
    NSCalendarUnitSecond = 1u << 7,
    NSCalendarUnitWeekday = 1u << 9,
    NSCalendarUnitWeekOfYear = 1u << 13,
};

inline constexpr int64_t NSDateComponentUndefined = std::numeric_limits<int64_t>::max();

enum NSComparisonResult : int { NSOrderedAscending = -1, NSOrderedSame = 0, NSOrderedDescending = 1 };

// Date fields; a field left out is NSDateComponentUndefined.
class NSDateComponents : public NSObject {
    OBJC_CLASS(NSDateComponents, NSObject)
public:
    int64_t year = NSDateComponentUndefined;
    int64_t month = NSDateComponentUndefined;
    int64_t day = NSDateComponentUndefined;
    int64_t hour = NSDateComponentUndefined;
    int64_t minute = NSDateComponentUndefined;
    int64_t second = NSDateComponentUndefined;
    int64_t weekday = NSDateComponentUndefined;
    int64_t weekOfYear = NSDateComponentUndefined;
};

class NSCalendar : public NSObject {
    OBJC_CLASS(NSCalendar, NSObject)
public:
    static constexpr const char* NSCalendarIdentifierGregorian = "gregorian";

    // Only "gregorian" is known; anything else gives nullptr. The new
    // calendar has the current locale and the local time zone.
    static std::shared_ptr<NSCalendar> calendarWithIdentifier(const std::string& identifier);
    NSCalendar();

    const NSLocale& locale() const { return locale_; }
    // Also takes the locale's first weekday.
    void setLocale(NSLocale locale);
    const NSTimeZone& timeZone() const { return timeZone_; }
    void setTimeZone(NSTimeZone zone) { timeZone_ = std::move(zone); }
    // 1 = Sunday ... 7 = Saturday; other values are refused (kept as it is).
    int64_t firstWeekday() const { return firstWeekday_; }
    void setFirstWeekday(int64_t weekday);

    // The fields of `units` (weekday 1 = Sunday; weekOfYear counts weeks that
    // start on the first weekday, week 1 holding January 1st).
    std::shared_ptr<NSDateComponents> components(uint64_t units, double date) const;
    int64_t component(NSCalendarUnit unit, double date) const;
    // Missing fields: year 1, month 1, day 1, time 00:00:00. nullopt for
    // fields too large to be a date.
    std::optional<double> dateFromComponents(const NSDateComponents& components) const;
    // Years and months first (the day kept, at most the new month's last),
    // then weeks and days (the wall-clock time kept), then hours, minutes and
    // seconds as elapsed time.
    std::optional<double> dateByAddingComponents(const NSDateComponents& components, double date) const;
    std::optional<double> dateByAddingUnit(NSCalendarUnit unit, int64_t value, double date) const;
    // Whole units from `from` to `to`, largest unit first, each truncated
    // toward zero (negative when `to` is earlier).
    std::shared_ptr<NSDateComponents> componentsFromDateToDate(uint64_t units, double from, double to) const;
    // Only the day within the month and the month within the year.
    NSRange rangeOfUnitInUnitForDate(NSCalendarUnit smaller, NSCalendarUnit larger, double date) const;

    // The first moment of the date's day.
    double startOfDayForDate(double date) const;
    // Compares the two dates' fields down to `unit` (year, month, day, hour,
    // minute or second).
    NSComparisonResult compareDateToDateToUnitGranularity(double a, double b, NSCalendarUnit unit) const;
    bool isDateInSameDayAsDate(double a, double b) const;
    bool isDateInWeekend(double date) const;

private:
    NSLocale locale_;
    NSTimeZone timeZone_;
    int64_t firstWeekday_ = 1;
};
