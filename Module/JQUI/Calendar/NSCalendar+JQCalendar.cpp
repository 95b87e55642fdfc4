/*
 * Finds month and week boundaries by splitting a date into components, changing them and letting
 * the calendar build the date again. The two week functions share one helper and differ only in
 * the days added to the week's start. A separate function keeps reusable components attached to
 * the calendar object.
 */
#include "JQUI/Calendar/NSCalendar+JQCalendar.h"

#include <any>

namespace {

// One key per thread: the scratch set of a calendar is per thread as well.
thread_local const char kPrivateComponentsKey = 0;

// Minutes and seconds are left out, so 15:42 comes back as 15:00.
constexpr uint64_t kYMDH = NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay | NSCalendarUnitHour;

// The date's week start (offset 0) or end (offset 6), at 00:00.
std::optional<double> dayOfWeek(const NSCalendar& calendar, std::optional<double> date, int64_t extra) {
    if (!date) return std::nullopt;
    const int64_t weekday = calendar.component(NSCalendarUnitWeekday, *date);
    int64_t offset = calendar.firstWeekday() - weekday;
    // Subtracting 7 first keeps the remainder from being positive. With Monday first (2), a Sunday
    // (1) gives 1, then -6 % 7 = -6, back to the Monday before; without it the step would go one
    // day forward.
    offset = (offset - 7) % 7;  // -6 ... 0: back to the first weekday
    NSDateComponents step;
    step.day = offset + extra;
    const auto day = calendar.dateByAddingComponents(step, *date);
    if (!day) return std::nullopt;
    auto c = calendar.components(NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay, *day);
    c->hour = c->minute = c->second = 0;
    return calendar.dateFromComponents(*c);
}

}  // namespace

std::optional<double> jq_firstDayOfMonth(const NSCalendar& calendar, std::optional<double> date) {
    if (!date) return std::nullopt;
    auto c = calendar.components(kYMDH, *date);
    c->day = 1;
    return calendar.dateFromComponents(*c);
}

std::optional<double> jq_lastDayOfMonth(const NSCalendar& calendar, std::optional<double> date) {
    if (!date) return std::nullopt;
    auto c = calendar.components(kYMDH, *date);
    // December gives month 13, which the calendar carries into the next year, so day 0 is 31
    // December. A date in February 2024 gives day 0 of March, the 29th.
    c->month += 1;
    c->day = 0;  // the day before the 1st of the next month
    return calendar.dateFromComponents(*c);
}

std::optional<double> jq_firstDayOfWeek(const NSCalendar& calendar, std::optional<double> date) {
    return dayOfWeek(calendar, date, 0);
}

std::optional<double> jq_lastDayOfWeek(const NSCalendar& calendar, std::optional<double> date) {
    return dayOfWeek(calendar, date, 6);
}

int64_t jq_numberOfDaysInMonth(const NSCalendar& calendar, std::optional<double> date) {
    if (!date) return 0;
    return static_cast<int64_t>(calendar.rangeOfUnitInUnitForDate(NSCalendarUnitDay, NSCalendarUnitMonth, *date).length);
}

// Later calls on the same thread get the same object, with whatever fields the previous user left
// set. A null calendar gives null.
std::shared_ptr<NSDateComponents> jq_privateComponents(const std::shared_ptr<NSCalendar>& calendar) {
    if (!calendar) return nullptr;
    // The key is the variable's address, which differs per thread. The local copy must outlive the
    // pointer any_cast takes into it.
    const std::any held = calendar->associatedObject(&kPrivateComponentsKey);
    if (auto* components = std::any_cast<std::shared_ptr<NSDateComponents>>(&held); components && *components)
        return *components;
    auto components = std::make_shared<NSDateComponents>();
    calendar->setAssociatedObject(&kPrivateComponentsKey, components);
    return components;
}
