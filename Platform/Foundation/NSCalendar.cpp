/*
 * Converts between instants, held as seconds since 1970, and local Gregorian fields, and does
 * calendar arithmetic on top of that. Two helpers carry the work: fieldsOf turns an instant into
 * local fields and instantOf turns a local wall time back into an instant. Addition runs through
 * both, and the difference between two dates is found by repeated trial additions. The calendar's
 * time zone decides what "local" means, while its first weekday affects only week numbers.
 */
#include "Foundation/NSCalendar.h"

#include <unicode/ucal.h>

#include <cmath>

#include "Foundation/KVCivilTime.h"

OBJC_REGISTER(NSDateComponents);
OBJC_REGISTER(NSCalendar);

namespace {

namespace civil = kv::civil;

// Length of a day on the local clock. A real day can be 23 or 25 hours long around a clock change,
// so this is applied to local seconds and not to instants.
constexpr int64_t kDay = 86400;
// Dates are kept to about +-300,000 years (as the time zones keep them), so
// nothing below can overflow.
constexpr int64_t kYearLimit = 250000;

// The locale's first weekday from ICU's region data; Sunday when ICU does
// not know the locale.
int64_t firstWeekdayOfLocale(const std::string& identifier) {
    UErrorCode status = U_ZERO_ERROR;
    const std::string id = identifier == "en_US_POSIX" ? "en_US" : identifier;
    // The null zone leaves ICU on its default time zone, which does not matter because only the
    // week start is read.
    UCalendar* cal = ucal_open(nullptr, 0, id.c_str(), UCAL_GREGORIAN, &status);
    if (U_FAILURE(status) || !cal) return 1;
    const int32_t day = ucal_getAttribute(cal, UCAL_FIRST_DAY_OF_WEEK);
    ucal_close(cal);
    // ICU numbers the days from Sunday = 1 to Saturday = 7, as this class does, so the value needs
    // no conversion.
    return day >= 1 && day <= 7 ? day : 1;
}

// One instant split in the calendar's zone. The field days repeats year, month and day as a
// running count, which weekday and week arithmetic need.
struct Fields {
    int64_t year;
    int month, day;
    int64_t secondOfDay;  // 0 ... 86399
    int64_t days;         // local days since 1970-01-01
};

// The undefined marker is the largest int64_t, so a field must pass this test before it enters any
// sum or product.
bool defined(int64_t v) { return v != NSDateComponentUndefined; }

}  // namespace

std::shared_ptr<NSCalendar> NSCalendar::calendarWithIdentifier(const std::string& identifier) {
    if (identifier != NSCalendarIdentifierGregorian) return nullptr;
    return std::make_shared<NSCalendar>();
}

NSCalendar::NSCalendar() : timeZone_(NSTimeZone::localTimeZone()) { setLocale(NSLocale::currentLocale()); }

void NSCalendar::setLocale(NSLocale locale) {
    locale_ = std::move(locale);
    // Reads locale_, not the parameter, which has been moved from. A weekday chosen earlier with
    // setFirstWeekday is replaced, so call that after setLocale.
    firstWeekday_ = firstWeekdayOfLocale(locale_.localeIdentifier());
}

void NSCalendar::setFirstWeekday(int64_t weekday) {
    if (weekday >= 1 && weekday <= 7) firstWeekday_ = weekday;
}

namespace {

// Adds the offset in force at the instant itself, then splits the local seconds into a day number
// and a second of the day.
Fields fieldsOf(const NSTimeZone& zone, double date) {
    const int64_t utc = civil::clampedSeconds(date);
    const int64_t local = utc + zone.secondsFromGMTForDate(static_cast<double>(utc));
    Fields f{};
    // Rounding down keeps secondOfDay non-negative before 1970: local second -1 gives day -1 and
    // second 86399, which is 1969-12-31 23:59:59.
    f.days = civil::floorDiv(local, kDay);
    f.secondOfDay = local - f.days * kDay;
    const auto d = civil::civilFromDays(f.days);
    f.year = d.year;
    f.month = d.month;
    f.day = d.day;
    return f;
}

// The instant of a local wall time; a time skipped by a daylight-saving
// change moves on by the size of the change, as the clocks did.
double instantOf(const NSTimeZone& zone, int64_t localSeconds, double fraction = 0) {
    const int offset = zone.secondsFromGMTForLocalTime(static_cast<double>(localSeconds));
    int64_t utc = localSeconds - offset;
    // A wall time that exists survives the trip to UTC and back. A mismatch shows that no instant
    // carries this wall time.
    if (utc + zone.secondsFromGMTForDate(static_cast<double>(utc)) != localSeconds) {
        // The wall time was skipped: read it with the offset in force before
        // the change, which lands as far past the change as it was meant.
        const int before = zone.secondsFromGMTForDate(static_cast<double>(utc - kDay));
        // If clocks jump from 02:00 at UTC-5 to 03:00 at UTC-4, the wall time 02:30 is read at
        // UTC-5 as 07:30 UTC, which the clocks show as 03:30.
        utc = localSeconds - before;
    }
    return static_cast<double>(utc) + fraction;
}

}  // namespace

// Fields whose bit is not set in units stay undefined. The era bit fills nothing.
std::shared_ptr<NSDateComponents> NSCalendar::components(uint64_t units, double date) const {
    auto c = std::make_shared<NSDateComponents>();
    const Fields f = fieldsOf(timeZone_, date);
    if (units & NSCalendarUnitYear) c->year = f.year;
    if (units & NSCalendarUnitMonth) c->month = f.month;
    if (units & NSCalendarUnitDay) c->day = f.day;
    // Second 45296 of the day gives 45296 / 3600 = 12 hours, 754 % 60 = 34 minutes and 56 seconds.
    if (units & NSCalendarUnitHour) c->hour = f.secondOfDay / 3600;
    if (units & NSCalendarUnitMinute) c->minute = f.secondOfDay / 60 % 60;
    if (units & NSCalendarUnitSecond) c->second = f.secondOfDay % 60;
    if (units & NSCalendarUnitWeekday) c->weekday = civil::weekday(f.days) + 1;
    if (units & NSCalendarUnitWeekOfYear) {
        const int64_t jan1 = civil::daysFromCivil(f.year, 1, 1);
        // With weeks starting on Sunday and January 1st a Wednesday, lead is (4 - 1 + 7) % 7 = 3.
        // January 4th is then (3 + 3) / 7 + 1 = week 1 and January 5th is week 2. The last days of
        // December keep counting in their own year and do not become week 1 of the next.
        const int64_t lead = (civil::weekday(jan1) + 1 - firstWeekday_ + 7) % 7;  // days of week 1 before Jan 1
        c->weekOfYear = (f.days - jan1 + lead) / 7 + 1;
    }
    return c;
}

// Expects a single unit. The era or a combination of bits matches no case and gives the undefined
// marker.
int64_t NSCalendar::component(NSCalendarUnit unit, double date) const {
    const auto c = components(unit, date);
    switch (unit) {
        case NSCalendarUnitYear: return c->year;
        case NSCalendarUnitMonth: return c->month;
        case NSCalendarUnitDay: return c->day;
        case NSCalendarUnitHour: return c->hour;
        case NSCalendarUnitMinute: return c->minute;
        case NSCalendarUnitSecond: return c->second;
        case NSCalendarUnitWeekday: return c->weekday;
        case NSCalendarUnitWeekOfYear: return c->weekOfYear;
        default: return NSDateComponentUndefined;
    }
}

std::optional<double> NSCalendar::dateFromComponents(const NSDateComponents& c) const {
    const int64_t limit = kYearLimit * 12;
    // Defined fields must lie strictly within 93,000,000 either way (250000 * 12 * 31). That keeps
    // the products below far inside int64_t, even for hours times 3600.
    auto within = [&](int64_t v) { return !defined(v) || (v > -limit * 31 && v < limit * 31); };
    if (!within(c.year) || !within(c.month) || !within(c.day) || !within(c.hour) || !within(c.minute) ||
        !within(c.second))
        return std::nullopt;
    int64_t year = defined(c.year) ? c.year : 1;
    int64_t month0 = (defined(c.month) ? c.month : 1) - 1;  // months past January
    // Month 13 has month0 = 12, giving the next year and month0 = 0. Month 0 has month0 = -1,
    // giving the year before and month0 = 11, December. The year must be carried before month0 is
    // reduced, since both steps divide the same value.
    year += civil::floorDiv(month0, 12);
    month0 -= civil::floorDiv(month0, 12) * 12;
    if (year > kYearLimit || year < -kYearLimit) return std::nullopt;
    // Days are counted on from the first of the month, so April 31st becomes May 1st without
    // special handling.
    const int64_t days = civil::daysFromCivil(year, static_cast<int>(month0) + 1, 1) + (defined(c.day) ? c.day : 1) - 1;
    // Hours, minutes and seconds are part of the wall time here, unlike in dateByAddingComponents,
    // where they are elapsed time. Hour 25 simply runs into the next day.
    const int64_t seconds = (defined(c.hour) ? c.hour : 0) * 3600 + (defined(c.minute) ? c.minute : 0) * 60 +
                            (defined(c.second) ? c.second : 0);
    return instantOf(timeZone_, days * kDay + seconds);
}

std::optional<double> NSCalendar::dateByAddingComponents(const NSDateComponents& c, double date) const {
    if (!std::isfinite(date)) return std::nullopt;
    const int64_t limit = kYearLimit * 12;
    auto amount = [&](int64_t v) { return defined(v) ? v : 0; };
    for (int64_t v : {c.year, c.month, c.day, c.weekOfYear, c.hour, c.minute, c.second})
        if (defined(v) && (v > limit * 31 || v < -limit * 31)) return std::nullopt;
    // fieldsOf works in whole seconds, so the fraction is set aside and handed to instantOf.
    // Taking it from the floor keeps it in 0 ... 1 for dates before 1970 too.
    const double fraction = date - std::floor(date);
    Fields f = fieldsOf(timeZone_, date);
    // Counts months from year 0 so that years and months carry together. January 2024 plus one
    // month is 24288 + 0 + 1 = 24289, which splits into year 2024 and month 2.
    int64_t months = f.year * 12 + (f.month - 1) + amount(c.year) * 12 + amount(c.month);
    const int64_t year = civil::floorDiv(months, 12);
    if (year > kYearLimit || year < -kYearLimit) return std::nullopt;
    const int month = static_cast<int>(months - year * 12) + 1;
    // The day is shortened before days and weeks are added: January 31st plus one month and one
    // day goes through February 29th, 2024 to March 1st.
    const int day = std::min(f.day, civil::daysInMonth(year, month));
    const int64_t days = civil::daysFromCivil(year, month, day) + amount(c.day) + 7 * amount(c.weekOfYear);
    double result = instantOf(timeZone_, days * kDay + f.secondOfDay, fraction);
    // Added to the finished instant, so these are real seconds. When clocks go forward overnight,
    // noon plus one day is noon again, but noon plus 24 hours is 13:00.
    result += static_cast<double>(amount(c.hour) * 3600 + amount(c.minute) * 60 + amount(c.second));
    return result;
}

// Puts the value into one field and leaves the rest undefined, which the addition treats as zero.
// Units without an amount to add, such as the weekday, give nullopt.
std::optional<double> NSCalendar::dateByAddingUnit(NSCalendarUnit unit, int64_t value, double date) const {
    NSDateComponents c;
    switch (unit) {
        case NSCalendarUnitYear: c.year = value; break;
        case NSCalendarUnitMonth: c.month = value; break;
        case NSCalendarUnitDay: c.day = value; break;
        case NSCalendarUnitWeekOfYear: c.weekOfYear = value; break;
        case NSCalendarUnitHour: c.hour = value; break;
        case NSCalendarUnitMinute: c.minute = value; break;
        case NSCalendarUnitSecond: c.second = value; break;
        default: return std::nullopt;
    }
    return dateByAddingComponents(c, date);
}

// Settles one unit at a time, from years down to seconds, and keeps the counts found so far in
// sum. Units not asked for stay undefined, and dates that are not finite leave the whole result
// undefined.
std::shared_ptr<NSDateComponents> NSCalendar::componentsFromDateToDate(uint64_t units, double from, double to) const {
    auto result = std::make_shared<NSDateComponents>();
    if (!std::isfinite(from) || !std::isfinite(to)) return result;
    const bool forward = to >= from;
    NSDateComponents sum;
    // The fields start out as the largest int64_t, so they must be zeroed before counts are added
    // to them.
    sum.year = sum.month = sum.day = sum.weekOfYear = sum.hour = sum.minute = sum.second = 0;
    // A sum that gives no date counts as passed, so the search steps back from it.
    auto passed = [&](const std::optional<double>& d) { return !d || (forward ? *d > to : *d < to); };
    struct Step {
        NSCalendarUnit unit;
        int64_t NSDateComponents::*field;
        double roughSeconds;
    } steps[] = {
        {NSCalendarUnitYear, &NSDateComponents::year, 365.2425 * kDay},
        {NSCalendarUnitMonth, &NSDateComponents::month, 30.436875 * kDay},
        {NSCalendarUnitWeekOfYear, &NSDateComponents::weekOfYear, 7.0 * kDay},
        {NSCalendarUnitDay, &NSDateComponents::day, double(kDay)},
        {NSCalendarUnitHour, &NSDateComponents::hour, 3600},
        {NSCalendarUnitMinute, &NSDateComponents::minute, 60},
        {NSCalendarUnitSecond, &NSDateComponents::second, 1},
    };
    // Used only to estimate the next count. The trial dates are computed from the original start.
    double reached = from;
    for (const auto& step : steps) {
        if (!(units & step.unit)) continue;
        // Start from an estimate, then find the largest count that does not
        // pass the end; an estimate is off by a few units at most.
        int64_t n = static_cast<int64_t>((to - reached) / step.roughSeconds);
        // Tries a count on top of sum and takes it out again. Adding everything to from in one go
        // avoids shortening the day twice: January 31st to March 30th, 2024 is 1 month (February
        // 29th) and 30 days.
        auto at = [&](int64_t count) {
            sum.*step.field += count;
            const auto date = dateByAddingComponents(sum, from);
            sum.*step.field -= count;
            return date;
        };
        while (n != 0 && passed(at(n))) n += forward ? -1 : 1;
        while (!passed(at(n + (forward ? 1 : -1)))) n += forward ? 1 : -1;
        // Keeps the count, so the smaller units measure only what is left.
        sum.*step.field += n;
        result.get()->*step.field = n;
        if (auto d = at(0)) reached = *d;
    }
    return result;
}

NSRange NSCalendar::rangeOfUnitInUnitForDate(NSCalendarUnit smaller, NSCalendarUnit larger, double date) const {
    const Fields f = fieldsOf(timeZone_, date);
    if (smaller == NSCalendarUnitDay && larger == NSCalendarUnitMonth)
        return {1, static_cast<size_t>(civil::daysInMonth(f.year, f.month))};
    if (smaller == NSCalendarUnitMonth && larger == NSCalendarUnitYear) return {1, 12};
    // An empty range stands for a pair of units that is not supported.
    return {0, 0};
}

double NSCalendar::startOfDayForDate(double date) const {
    const Fields f = fieldsOf(timeZone_, date);
    double start = instantOf(timeZone_, f.days * kDay);
    // Midnight skipped by a daylight-saving change: the day starts when the
    // clocks jumped, not on the day before.
    if (fieldsOf(timeZone_, start).days < f.days) {
        const Fields s = fieldsOf(timeZone_, start);
        // Moves on to the end of the day before: if start reads 23:00 there, secondOfDay is 82800
        // and 3600 seconds are added.
        start += static_cast<double>(kDay - s.secondOfDay);
    }
    return start;
}

// Compares wall-clock fields in the calendar's zone, from the year down, and stops at the first
// difference or at the requested unit. Two instants in an hour repeated by a clock change can
// therefore compare as the same.
NSComparisonResult NSCalendar::compareDateToDateToUnitGranularity(double a, double b, NSCalendarUnit unit) const {
    const Fields fa = fieldsOf(timeZone_, a);
    const Fields fb = fieldsOf(timeZone_, b);
    auto cmp = [](int64_t x, int64_t y) {
        return x < y ? NSOrderedAscending : (x > y ? NSOrderedDescending : NSOrderedSame);
    };
    if (auto r = cmp(fa.year, fb.year); r != NSOrderedSame || unit == NSCalendarUnitYear) return r;
    if (auto r = cmp(fa.month, fb.month); r != NSOrderedSame || unit == NSCalendarUnitMonth) return r;
    if (auto r = cmp(fa.day, fb.day); r != NSOrderedSame || unit == NSCalendarUnitDay) return r;
    // 10:15:30 is second 36930, which becomes hour 10 or minute 615 of the day. Other units fall
    // through to whole seconds, and fractions take no part.
    const int64_t divisor = unit == NSCalendarUnitHour ? 3600 : unit == NSCalendarUnitMinute ? 60 : 1;
    return cmp(fa.secondOfDay / divisor, fb.secondOfDay / divisor);
}

bool NSCalendar::isDateInSameDayAsDate(double a, double b) const {
    return compareDateToDateToUnitGranularity(a, b, NSCalendarUnitDay) == NSOrderedSame;
}

// The weekend is Sunday (1) and Saturday (7) whatever the locale or the first weekday.
bool NSCalendar::isDateInWeekend(double date) const {
    const int64_t weekday = component(NSCalendarUnitWeekday, date);
    return weekday == 1 || weekday == 7;
}
