// Month and week boundaries on the platform's calendar, for the month
// calendar's pages. Dates are seconds since 1970; nullopt stands for no date
// and gives no date (or 0) back. All of it is calendar arithmetic in the
// calendar's own time zone, so a week or a month across a daylight-saving
// change or a year end still starts and ends on the right days.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Foundation/NSCalendar.h"

// The 1st of the date's month, at the date's own hour (00:00 for a date at
// 00:00).
std::optional<double> jq_firstDayOfMonth(const NSCalendar& calendar, std::optional<double> date);
// The last day of the date's month, at the date's own hour.
std::optional<double> jq_lastDayOfMonth(const NSCalendar& calendar, std::optional<double> date);
// 00:00 of the first (last) day of the date's week, the week starting on the
// calendar's first weekday.
std::optional<double> jq_firstDayOfWeek(const NSCalendar& calendar, std::optional<double> date);
std::optional<double> jq_lastDayOfWeek(const NSCalendar& calendar, std::optional<double> date);
// 28 ... 31; 0 for no date.
int64_t jq_numberOfDaysInMonth(const NSCalendar& calendar, std::optional<double> date);
// Scratch components attached to the calendar object, made empty on first
// use. Each thread gets its own set, so two threads working with one
// calendar never write into each other's components.
std::shared_ptr<NSDateComponents> jq_privateComponents(const std::shared_ptr<NSCalendar>& calendar);
