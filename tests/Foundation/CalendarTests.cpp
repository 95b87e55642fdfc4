/*
 * Checks calendar arithmetic, differences between dates, day starts and week rules against
 * wall-clock text in named time zones. Dates are plain seconds, so one helper parses text into a
 * date in a zone, the calendar under test works on it, and another helper writes the result back
 * as text in the same zone. A mismatch therefore reads as two wall times instead of two large
 * numbers. The calendar must be set to the same zone as the text, or the results shift by the
 * offset between them.
 */
#include "Foundation/NSCalendar.h"
#include "Foundation/NSDateFormatter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The zone lookup is dereferenced without a check, so the name must be one that timeZoneWithName
// knows.
std::shared_ptr<NSCalendar> calendarIn(const std::string& zone) {
    auto calendar = NSCalendar::calendarWithIdentifier("gregorian");
    calendar->setTimeZone(*NSTimeZone::timeZoneWithName(zone));
    return calendar;
}

// "yyyy-MM-dd HH:mm:ss" in the zone.
double at(const std::string& zone, const std::string& text) {
    NSDateFormatter f;
    f.setDateFormat("yyyy-MM-dd HH:mm:ss");
    f.setTimeZone(*NSTimeZone::timeZoneWithName(zone));
    auto date = f.dateFromString(text);
    // Text that does not parse is recorded as a failure and then counts as 0, so the remaining
    // cases still run.
    EXPECT_TRUE(date) << text;
    return date.value_or(0);
}

std::string show(const std::string& zone, std::optional<double> date) {
    // An absent date becomes text too, so a calculation that gave no result fails as an ordinary
    // mismatch with the expected time.
    if (!date) return "nil";
    NSDateFormatter f;
    f.setDateFormat("yyyy-MM-dd HH:mm:ss");
    f.setTimeZone(*NSTimeZone::timeZoneWithName(zone));
    return f.stringFromDate(*date);
}

}  // namespace

// Days, weeks and months move the wall-clock date, while hours add elapsed seconds. In New York
// 2024-03-10 has no 02:30, so a day after 02:30 on the 9th lands at 03:30; one hour after 01:00 on
// the 10th is 3600 seconds later, which the clocks show as 03:00.
TEST(NSCalendarTest, AdditionIsCalendarArithmeticAcrossDaylightSavingAndYearEnds) {
    struct Case {
        const char* record;
        const char* zone;
        const char* from;
        NSCalendarUnit unit;
        int64_t amount;
        const char* expected;
    } cases[] = {
        {"a day over spring-forward keeps the wall time", "America/New_York", "2024-03-09 12:00:00", NSCalendarUnitDay, 1,
         "2024-03-10 12:00:00"},
        {"a day over fall-back keeps the wall time", "Europe/Berlin", "2024-10-26 00:00:00", NSCalendarUnitDay, 1,
         "2024-10-27 00:00:00"},
        {"back a day over spring-forward", "Europe/Berlin", "2024-04-01 00:00:00", NSCalendarUnitDay, -7,
         "2024-03-25 00:00:00"},
        {"a skipped wall time moves past the change", "America/New_York", "2024-03-09 02:30:00", NSCalendarUnitDay, 1,
         "2024-03-10 03:30:00"},
        {"year end", "Asia/Shanghai", "2024-12-31 08:00:00", NSCalendarUnitDay, 1, "2025-01-01 08:00:00"},
        {"month end clamps to a leap day", "Asia/Shanghai", "2024-01-31 10:00:00", NSCalendarUnitMonth, 1,
         "2024-02-29 10:00:00"},
        {"month end clamps in a common year", "Asia/Shanghai", "2023-01-31 10:00:00", NSCalendarUnitMonth, 1,
         "2023-02-28 10:00:00"},
        {"months back over a year end", "UTC", "2024-01-15 00:00:00", NSCalendarUnitMonth, -13, "2022-12-15 00:00:00"},
        {"hours are elapsed time", "America/New_York", "2024-03-10 01:00:00", NSCalendarUnitHour, 1,
         "2024-03-10 03:00:00"},
        {"weeks are seven days", "UTC", "2024-12-30 00:00:00", NSCalendarUnitWeekOfYear, 1, "2025-01-06 00:00:00"},
    };
    for (const auto& c : cases) {
        auto calendar = calendarIn(c.zone);
        EXPECT_EQ(show(c.zone, calendar->dateByAddingUnit(c.unit, c.amount, at(c.zone, c.from))), c.expected) << c.record;
    }
}

TEST(NSCalendarTest, FieldsCarryOverAndDifferencesCountWholeUnits) {
    auto calendar = calendarIn("Europe/Berlin");
    NSDateComponents c;
    c.year = 2024;
    c.month = 3;
    // Fields outside their range carry over: day 0 of March is the last day of February, the 29th
    // in 2024, and month 13 of 2024 is January 2025.
    c.day = 0;
    EXPECT_EQ(show("Europe/Berlin", calendar->dateFromComponents(c)), "2024-02-29 00:00:00") << "day 0";
    c.month = 13;
    c.day = 1;
    EXPECT_EQ(show("Europe/Berlin", calendar->dateFromComponents(c)), "2025-01-01 00:00:00") << "month 13";
    // Only the day is still set here, and the undefined year and month each count as 1.
    c.year = NSDateComponentUndefined;
    c.month = NSDateComponentUndefined;
    EXPECT_EQ(show("Europe/Berlin", calendar->dateFromComponents(c)), "0001-01-01 00:00:00") << "defaults";
    // The seconds in 2^60 years do not fit 64 bits, so the answer has to be empty rather than a
    // wrapped date.
    c.year = int64_t(1) << 60;
    EXPECT_FALSE(calendar->dateFromComponents(c)) << "no date that far out";

    // Units count only when complete. From 10 March 15:00 back to 1 March 16:00 is 8 days and 23
    // hours, hence -8. From 31 January one month clamps to 29 February, and two days more reach 2
    // March. 1970-01 to 2099-12 is 129 * 12 + 11 = 1559 months.
    struct Diff {
        const char* record;
        const char* from;
        const char* to;
        uint64_t units;
        int64_t months, days;
    } diffs[] = {
        {"the spring-forward day is one whole day", "2024-03-30 12:00:00", "2024-03-31 12:00:00", NSCalendarUnitDay, 0,
         1},
        {"an hour short of a day is none", "2024-03-30 12:00:00", "2024-03-31 11:00:00", NSCalendarUnitDay, 0, 0},
        {"backwards truncates toward zero", "2024-03-10 15:00:00", "2024-03-01 16:00:00", NSCalendarUnitDay, 0, -8},
        {"a year of months less a day", "2024-01-01 00:00:00", "2024-12-31 00:00:00", NSCalendarUnitMonth, 11, 0},
        {"months then days", "2024-01-31 00:00:00", "2024-03-02 00:00:00", NSCalendarUnitMonth | NSCalendarUnitDay, 1, 2},
        {"the default range", "1970-01-01 00:00:00", "2099-12-31 00:00:00", NSCalendarUnitMonth, 1559, 0},
    };
    for (const auto& d : diffs) {
        auto r = calendar->componentsFromDateToDate(d.units, at("Europe/Berlin", d.from), at("Europe/Berlin", d.to));
        // A field is compared only when its unit was asked for; the 0 in the other column of the
        // table is a filler.
        if (d.units & NSCalendarUnitMonth) EXPECT_EQ(r->month, d.months) << d.record;
        if (d.units & NSCalendarUnitDay) EXPECT_EQ(r->day, d.days) << d.record;
    }
}

TEST(NSCalendarTest, DaysStartWhenTheClocksSayAndWeekdaysFollowTheLocale) {
    auto saoPaulo = calendarIn("America/Sao_Paulo");
    // 2018-11-04 had no midnight there: the clocks went from 00:00 to 01:00.
    EXPECT_EQ(show("America/Sao_Paulo", saoPaulo->startOfDayForDate(at("America/Sao_Paulo", "2018-11-04 12:00:00"))),
              "2018-11-04 01:00:00");
    auto shanghai = calendarIn("Asia/Shanghai");
    EXPECT_EQ(show("Asia/Shanghai", shanghai->startOfDayForDate(at("Asia/Shanghai", "2024-03-10 23:59:59"))),
              "2024-03-10 00:00:00");
    // Weekdays count from 1 for Sunday. 00:30 in Shanghai is still Saturday in UTC, so a weekday
    // worked out without the zone would be 7.
    EXPECT_EQ(shanghai->component(NSCalendarUnitWeekday, at("Asia/Shanghai", "2024-03-10 00:30:00")), 1) << "a Sunday";
    EXPECT_TRUE(shanghai->isDateInWeekend(at("Asia/Shanghai", "2024-03-09 23:00:00")));
    // Monday 00:00 in Shanghai is Sunday 16:00 in UTC, so this fails if the weekend test ignores
    // the zone.
    EXPECT_FALSE(shanghai->isDateInWeekend(at("Asia/Shanghai", "2024-03-11 00:00:00")));
    EXPECT_EQ(shanghai->rangeOfUnitInUnitForDate(NSCalendarUnitDay, NSCalendarUnitMonth, at("Asia/Shanghai", "2024-02-10 00:00:00")).length, 29u);

    struct Locale {
        const char* identifier;
        int64_t firstWeekday;
    } locales[] = {{"en_US", 1}, {"en_GB", 2}, {"de_DE", 2}, {"ar_EG", 7}, {"en_US_POSIX", 1}};
    for (const auto& l : locales) {
        shanghai->setLocale(NSLocale::localeWithLocaleIdentifier(l.identifier));
        EXPECT_EQ(shanghai->firstWeekday(), l.firstWeekday) << l.identifier;
    }
    // The loop ended on en_US_POSIX, which left the first weekday at 1. 0 and 8 lie just outside 1
    // to 7, and both calls must leave that value alone.
    shanghai->setFirstWeekday(0);
    shanghai->setFirstWeekday(8);
    EXPECT_EQ(shanghai->firstWeekday(), 1) << "out-of-range first weekdays are refused";
}
