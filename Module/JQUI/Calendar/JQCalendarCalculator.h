// Maps the month calendar's pages (one a month, 42 days each: six rows of
// seven, column 0 the first weekday) and grid places to dates and back. It
// belongs to one calendar (held weakly) and reads the calendar's Gregorian
// calendar object, page range and placeholder type; months, page heads and
// row counts are cached until the next reloadSections.
//
// Month positions: 0 the day lies in the month before the page's, 1 in the
// page's own month, 2 in the month after.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "Foundation/NSCalendar.h"
#include "UIKit/NSIndexPath.h"

class JQCalendar;

enum JQCalendarMonthPosition : uint64_t {
    JQCalendarMonthPositionPrevious = 0,
    JQCalendarMonthPositionCurrent = 1,
    JQCalendarMonthPositionNext = 2,
};

class JQCalendarCalculator {
public:
    explicit JQCalendarCalculator(JQCalendar* calendar);

    void reloadSections();
    void clearCaches();

    int64_t numberOfSections() const { return numberOfMonths_; }
    int64_t numberOfWeeks() const { return numberOfWeeks_; }
    std::optional<double> monthForSection(int64_t section);
    std::optional<double> monthHeadForSection(int64_t section);
    int64_t numberOfHeadPlaceholdersForMonth(std::optional<double> month) const;
    int64_t numberOfRowsInMonth(std::optional<double> month);
    int64_t numberOfRowsInSection(int64_t section);
    std::optional<double> dateForIndexPath(const std::optional<NSIndexPath>& indexPath);
    JQCalendarMonthPosition monthPositionForIndexPath(const std::optional<NSIndexPath>& indexPath);
    std::optional<NSIndexPath> indexPathForDate(std::optional<double> date, JQCalendarMonthPosition position);
    std::optional<double> safeDateForDate(std::optional<double> date) const;

    const std::shared_ptr<NSCalendar>& gregorian() const { return gregorian_; }

private:
    std::optional<double> startMonth() const;

    JQCalendar* calendar_;  // the owner, which outlives its calculator
    int64_t numberOfMonths_ = 0;
    std::map<int64_t, double> months_;
    std::map<int64_t, double> monthHeads_;
    int64_t numberOfWeeks_ = 0;
    std::map<double, int64_t> rowCounts_;
    std::shared_ptr<NSCalendar> gregorian_;
};
