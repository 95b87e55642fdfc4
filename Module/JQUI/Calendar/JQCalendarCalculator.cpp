/*
 * Maps grid positions to dates and back by counting months from the start page's month and days
 * from each page's head, the first day placed on that page. Page bounds and placeholder type are
 * read from the calendar view, while months, heads and row counts are cached. Cached entries rest
 * on those settings, so reloadSections has to follow a change of pages and clearCaches a change of
 * placeholder type. Missing input travels through as an empty optional or a zero count.
 */
#include "JQUI/Calendar/JQCalendarCalculator.h"

#include "JQUI/Calendar/JQCalendar.h"
#include "JQUI/Calendar/NSCalendar+JQCalendar.h"

// The calendar must be non-null and outlive this object.
JQCalendarCalculator::JQCalendarCalculator(JQCalendar* calendar)
    : calendar_(calendar), gregorian_(calendar->gregorian()) {
    reloadSections();
}

std::optional<double> JQCalendarCalculator::startMonth() const {
    return jq_firstDayOfMonth(*gregorian_, calendar_->startPage());
}

void JQCalendarCalculator::reloadSections() {
    const auto start = startMonth();
    const auto terminal = calendar_->terminalPage();
    numberOfMonths_ = 0;
    numberOfWeeks_ = 0;
    if (start && terminal) {
        // Both end months count, hence the + 1: January 1970 to December 2099 is 1559 months
        // apart, giving 1560 sections.
        numberOfMonths_ = gregorian_->componentsFromDateToDate(NSCalendarUnitMonth, *start, *terminal)->month + 1;
        if (auto week = jq_firstDayOfWeek(*gregorian_, calendar_->startPage()))
            numberOfWeeks_ =
                gregorian_->componentsFromDateToDate(NSCalendarUnitWeekOfYear, *week, *terminal)->weekOfYear + 1;
    }
    // A terminal page two months before the start would give -2 + 1 = -1; clamping keeps the
    // counts usable as sizes.
    if (numberOfMonths_ < 0) numberOfMonths_ = 0;
    if (numberOfWeeks_ < 0) numberOfWeeks_ = 0;
    clearCaches();
}

void JQCalendarCalculator::clearCaches() {
    months_.clear();
    monthHeads_.clear();
    rowCounts_.clear();
}

std::optional<double> JQCalendarCalculator::monthForSection(int64_t section) {
    if (auto it = months_.find(section); it != months_.end()) return it->second;
    const auto start = startMonth();
    if (!start) return std::nullopt;
    const auto month = gregorian_->dateByAddingUnit(NSCalendarUnitMonth, section, *start);
    if (!month) return std::nullopt;
    // Steps back over the lead. 1 October 2025 is a Wednesday (4); with Sunday (1) first the lead
    // is 3 and the head is 28 September.
    const auto head = gregorian_->dateByAddingUnit(NSCalendarUnitDay, -numberOfHeadPlaceholdersForMonth(month), *month);
    months_[section] = *month;
    if (head) monthHeads_[section] = *head;
    return month;
}

std::optional<double> JQCalendarCalculator::monthHeadForSection(int64_t section) {
    if (auto it = monthHeads_.find(section); it != monthHeads_.end()) return it->second;
    // Called for its side effect: it fills monthHeads_, which is then searched again.
    monthForSection(section);
    if (auto it = monthHeads_.find(section); it != monthHeads_.end()) return it->second;
    return std::nullopt;
}

int64_t JQCalendarCalculator::numberOfHeadPlaceholdersForMonth(std::optional<double> month) const {
    if (!month) return 0;
    const int64_t weekday = gregorian_->component(NSCalendarUnitWeekday, *month);
    // Adding 7 keeps the remainder from going negative: Sunday (1) in a Monday-first (2) week
    // gives (1 - 2 + 7) % 7 = 6.
    const int64_t p = (weekday - gregorian_->firstWeekday() + 7) % 7;
    if (p == 0) return calendar_->placeholderType() == JQCalendarPlaceholderTypeFillSixRows ? 7 : 0;
    return p;
}

int64_t JQCalendarCalculator::numberOfRowsInMonth(std::optional<double> month) {
    if (!month) return 0;
    if (calendar_->placeholderType() == JQCalendarPlaceholderTypeFillSixRows) return 6;
    if (auto it = rowCounts_.find(*month); it != rowCounts_.end()) return it->second;
    const auto first = jq_firstDayOfMonth(*gregorian_, month);
    const int64_t lead = (gregorian_->component(NSCalendarUnitWeekday, *first) - gregorian_->firstWeekday() + 7) % 7;
    const int64_t n = jq_numberOfDaysInMonth(*gregorian_, month) + lead;
    // Rounds up to whole weeks: 31 days after a lead of 6 make 37 places, so 5 + 1 = 6 rows; 28
    // days with no lead need 4.
    const int64_t rows = n / 7 + (n % 7 > 0 ? 1 : 0);
    rowCounts_[*month] = rows;
    return rows;
}

int64_t JQCalendarCalculator::numberOfRowsInSection(int64_t section) {
    return numberOfRowsInMonth(monthForSection(section));
}

std::optional<double> JQCalendarCalculator::dateForIndexPath(const std::optional<NSIndexPath>& indexPath) {
    if (!indexPath) return std::nullopt;
    const auto head = monthHeadForSection(indexPath->section());
    if (!head) return std::nullopt;
    return gregorian_->dateByAddingUnit(NSCalendarUnitDay, indexPath->item(), *head);
}

JQCalendarMonthPosition JQCalendarCalculator::monthPositionForIndexPath(const std::optional<NSIndexPath>& indexPath) {
    const auto date = dateForIndexPath(indexPath);
    const auto month = indexPath ? monthForSection(indexPath->section()) : std::nullopt;
    // An unresolvable path also reads as Current, so this result does not prove that a date
    // exists.
    if (!date || !month) return JQCalendarMonthPositionCurrent;
    switch (gregorian_->compareDateToDateToUnitGranularity(*date, *month, NSCalendarUnitMonth)) {
        case NSOrderedAscending: return JQCalendarMonthPositionPrevious;
        case NSOrderedSame: return JQCalendarMonthPositionCurrent;
        default: return JQCalendarMonthPositionNext;
    }
}

std::optional<NSIndexPath> JQCalendarCalculator::indexPathForDate(std::optional<double> date,
                                                                  JQCalendarMonthPosition position) {
    if (!date) return std::nullopt;
    const auto start = startMonth();
    const auto month = jq_firstDayOfMonth(*gregorian_, date);
    if (!start || !month) return std::nullopt;
    int64_t section = gregorian_->componentsFromDateToDate(NSCalendarUnitMonth, *start, *month)->month;
    // A day shown as Previous sits on the page after its own month. 30 September 2025 on October's
    // page, with head 28 September, becomes September's section + 1, item 2. The item is not
    // range-checked, so the position must match a page that really shows the day.
    if (position == JQCalendarMonthPositionPrevious) section += 1;
    if (position == JQCalendarMonthPositionNext) section -= 1;
    const auto head = monthHeadForSection(section);
    if (!head) return std::nullopt;
    const int64_t item = gregorian_->componentsFromDateToDate(NSCalendarUnitDay, *head, *date)->day;
    return NSIndexPath::indexPathForItem(item, section);
}

std::optional<double> JQCalendarCalculator::safeDateForDate(std::optional<double> date) const {
    if (!date) return std::nullopt;
    const auto start = calendar_->startPage();
    const auto terminal = calendar_->terminalPage();
    // Comparing by day leaves a date on the boundary day unchanged, whatever its hour. An empty
    // bound does not limit.
    if (start && gregorian_->compareDateToDateToUnitGranularity(*date, *start, NSCalendarUnitDay) == NSOrderedAscending)
        return start;
    if (terminal &&
        gregorian_->compareDateToDateToUnitGranularity(*date, *terminal, NSCalendarUnitDay) == NSOrderedDescending)
        return terminal;
    return date;
}
