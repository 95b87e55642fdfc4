/*
 * Checks the calendar control from its date arithmetic up to its drawn pages. The first tests call
 * the week, month and scratch-component helpers and the page calculator directly; the later ones
 * put a calendar in the test window and work it with taps, a scroll and a manual clock. A shared
 * fixture fixes the time zone and locale through the environment and records the delegate calls,
 * so that reported dates and bounds can be compared with the calendar's own state. Tests that vary
 * the zone or locale set the variable first and create the calendar after it, since day starts and
 * weekday order depend on them.
 */
#include <cstdlib>
#include <map>
#include <set>
#include <thread>

#include "ControlsTestSupport.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQUI/Calendar/JQCalendar.h"
#include "JQUI/Calendar/JQCalendarCell.h"
#include "JQUI/Calendar/NSCalendar+JQCalendar.h"

using controls_test::ControlsTest;

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // The name is kept as a bare pointer, so it must outlive the object; the callers here pass
    // literals. The value is needed only during the call, because setenv copies it.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied before setenv runs, because the pointer from getenv may stop being valid once the
        // environment changes. A variable that was not set leaves old_ empty, which tells the
        // destructor to unset it rather than set it to an empty string.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    // Objects for the same variable must end in reverse order, which nested scopes ensure: a
    // loop's TZ goes back to the fixture's Asia/Shanghai, and the fixture's goes back to what the
    // process had.
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Keeps the delegate calls in the order they came. It changes nothing in reply, so a new frame
// seen by a test was not set by the delegate.
class Recorder : public JQCalendarDelegate {
public:
    void calendarWillChangeBounds(JQCalendar*, CGRect bounds) override { boundsChanges.push_back(bounds); }
    void calendarDidSelectedDate(JQCalendar*, double date) override { selected.push_back(date); }
    void calendarDidChangePage(JQCalendar*, double page) override { pages.push_back(page); }
    std::vector<CGRect> boundsChanges;
    std::vector<double> selected, pages;
};

// Indexed by calendar weekday minus one: weekday 1 is Sunday, so kNames[0] belongs to Sunday and
// kNames[6] to Saturday.
const char* const kNames[7] = {"日", "一", "二", "三", "四", "五", "六"};

// The zone and locale members take effect when the fixture is constructed, before SetUp runs, and
// are undone when it is destroyed. Dates are therefore read and shown in Shanghai time with US
// English settings unless a test lays its own ScopedEnv over them.
class CalendarTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        recorder = std::make_shared<Recorder>();
    }

    // "yyyy-MM-dd[ HH:mm]" in the process's local zone.
    static double day(const std::string& text) {
        // Tests change TZ between calls, and a new formatter each time carries nothing over from
        // the last zone. The length picks the format: "2024-03-10" has 10 characters and means the
        // day alone, "2024-03-10 01:30" has 16 and is read with its time. Text that does not parse
        // fails the test and yields 0.
        NSDateFormatter f;
        f.setDateFormat(text.size() > 10 ? "yyyy-MM-dd HH:mm" : "yyyy-MM-dd");
        auto date = f.dateFromString(text);
        EXPECT_TRUE(date) << text;
        return date.value_or(0);
    }
    // An absent date becomes "nil", so it can be compared and printed like any other. Seconds are
    // left out: two times within the same minute look equal here.
    static std::string show(std::optional<double> date) {
        if (!date) return "nil";
        NSDateFormatter f;
        f.setDateFormat("yyyy-MM-dd HH:mm");
        return f.stringFromDate(*date);
    }

    // Type, delegate and start date are in place before the calendar joins the root view, and the
    // page comes after the start date because a page outside the range is ignored. With no start
    // date the range begins in January 1970. The layout passes and the idle run come last, so that
    // tests find cells to search and tap.
    std::shared_ptr<JQCalendar> makeCalendar(JQCalendarPlaceholderType type, const char* start = nullptr,
                                             const char* page = nullptr) {
        auto calendar = JQCalendar::create(CGRectMake(0, 100, 375, 300));
        calendar->setPlaceholderType(type);
        calendar->setDelegate(recorder);
        if (start) calendar->setStartDate(day(start));
        root->addSubview(calendar);
        if (page) calendar->setCurrentPage(day(page));
        calendar->layoutIfNeeded();
        calendar->collectionView()->layoutIfNeeded();
        driver.runUntilIdle();
        return calendar;
    }

    // Takes the first cell with this number, whatever month it belongs to. A page can show a
    // number twice: March 2024 from Sunday ends with April 1st to 6th, so 4 and 5 appear as March
    // days and as trailing ones. Where that matters, tests also check the cell's month position.
    std::shared_ptr<JQCalendarCell> visibleDay(const std::string& text) {
        return driver.findFirst<JQCalendarCell>(
            [&](const JQCalendarCell& cell) { return cell.titleLabel()->text() == text; });
    }

    ScopedEnv zone{"TZ", "Asia/Shanghai"};
    ScopedEnv locale{"LC_ALL", "en_US.UTF-8"};
    std::shared_ptr<Recorder> recorder;
};

}  // namespace

TEST_F(CalendarTest, WeekBoundariesFallOnTheFirstWeekdayForEveryFirstWeekdayAndZone) {
    // Sundays and Mondays around daylight-saving changes and a year end.
    const char* zones[] = {"Asia/Shanghai", "America/New_York", "Europe/Berlin", "America/Sao_Paulo", "Pacific/Auckland"};
    // Some of these local times do not exist in some of the zones: clocks skip 02:30 on 2024-03-31
    // in Berlin and 00:30 on 2018-11-04 in Sao Paulo. On 2024-11-03, 01:30 happens twice in New
    // York. day() must still give a date for each.
    const char* dates[] = {"2024-03-10 01:30", "2024-03-31 02:30", "2024-11-03 01:30", "2018-11-04 00:30",
                           "2024-12-31 23:59", "2025-01-01 00:00", "2024-09-29 03:00"};
    for (const char* z : zones) {
        ScopedEnv tz("TZ", z);
        auto calendar = NSCalendar::calendarWithIdentifier("gregorian");
        for (int64_t first = 1; first <= 7; ++first) {
            calendar->setFirstWeekday(first);
            for (const char* d : dates) {
                const std::string record = std::string(z) + " first " + std::to_string(first) + " " + d;
                const double date = day(d);
                const auto start = jq_firstDayOfWeek(*calendar, date);
                const auto end = jq_lastDayOfWeek(*calendar, date);
                ASSERT_TRUE(start && end) << record;
                EXPECT_EQ(calendar->component(NSCalendarUnitWeekday, *start), first) << record;
                // The last weekday is the one before the first, wrapped within 1 to 7: first 1
                // gives 6 % 7 + 1 = 7 (Saturday), first 2 gives 7 % 7 + 1 = 1 (Sunday).
                EXPECT_EQ(calendar->component(NSCalendarUnitWeekday, *end), (first + 5) % 7 + 1) << record;
                EXPECT_EQ(*start, calendar->startOfDayForDate(*start)) << record;
                // The week must contain the date, so its start lies zero to six days back.
                // Counting from the start of the day keeps the date's own hour out of the
                // difference.
                const int64_t back = calendar->componentsFromDateToDate(NSCalendarUnitDay, calendar->startOfDayForDate(date), *start)->day;
                EXPECT_TRUE(back <= 0 && back >= -6) << record << " " << back;
                // Compared by day and not by instant, because a clock change within the week can
                // alter the hour at which a day starts.
                EXPECT_TRUE(calendar->isDateInSameDayAsDate(*calendar->dateByAddingUnit(NSCalendarUnitDay, 6, *start), *end))
                    << record;
            }
        }
    }
}

// Month boundaries keep the hour and drop the minutes, 15:20 becoming 15:00, while week boundaries
// go to the start of the day, 18:00 becoming 00:00. Code that compares the two kinds must allow
// for this.
TEST_F(CalendarTest, MonthBoundariesKeepTheHourAndNothingGivesNothing) {
    auto calendar = NSCalendar::calendarWithIdentifier("gregorian");
    EXPECT_EQ(show(jq_firstDayOfMonth(*calendar, day("2024-03-10 15:20"))), "2024-03-01 15:00");
    EXPECT_EQ(show(jq_lastDayOfMonth(*calendar, day("2024-02-10 15:20"))), "2024-02-29 15:00");
    EXPECT_EQ(show(jq_lastDayOfMonth(*calendar, day("2024-12-10 00:00"))), "2024-12-31 00:00");
    EXPECT_EQ(jq_numberOfDaysInMonth(*calendar, day("2023-02-01")), 28);
    calendar->setFirstWeekday(2);
    // 10 March 2024 is a Sunday. With Monday (2) as first weekday it closes the week of the 4th to
    // the 10th instead of opening a new one.
    EXPECT_EQ(show(jq_firstDayOfWeek(*calendar, day("2024-03-10 18:00"))), "2024-03-04 00:00");
    EXPECT_EQ(show(jq_lastDayOfWeek(*calendar, day("2024-03-10 18:00"))), "2024-03-10 00:00");
    // No date in gives no date out, and a day count of 0, rather than a result for some default
    // day.
    EXPECT_FALSE(jq_firstDayOfMonth(*calendar, std::nullopt));
    EXPECT_FALSE(jq_lastDayOfWeek(*calendar, std::nullopt));
    EXPECT_EQ(jq_numberOfDaysInMonth(*calendar, std::nullopt), 0);
}

TEST_F(CalendarTest, ScratchComponentsAreOnePerCalendarAndThread) {
    auto calendar = NSCalendar::calendarWithIdentifier("gregorian");
    auto mine = jq_privateComponents(calendar);
    // The same calendar on the same thread gets the same object back, so a caller must not count
    // on its fields surviving another user of it. Holding it in mine also keeps its address from
    // being reused, which makes the pointer comparisons below meaningful.
    EXPECT_EQ(jq_privateComponents(calendar), mine);
    EXPECT_NE(jq_privateComponents(NSCalendar::calendarWithIdentifier("gregorian")), mine);
    std::shared_ptr<NSDateComponents> theirs;
    // Joined at once, so theirs is written before it is read. It shares ownership of the other
    // thread's object, which therefore still exists after that thread has ended.
    std::thread([&] { theirs = jq_privateComponents(calendar); }).join();
    EXPECT_TRUE(theirs);
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(mine->day, NSDateComponentUndefined);
}

TEST_F(CalendarTest, PagesAndPlaceholdersFollowTheFirstWeekdayAndPlaceholderType) {
    struct Case {
        const char* record;
        const char* locale;
        JQCalendarPlaceholderType type;
        const char* month;
        // The lead is the number of cells before the 1st. Without forced six rows, the rows are
        // lead plus days, divided by 7 and rounded up: August 2020 starts on a Saturday, so from
        // Sunday it needs 6 + 31 = 37 cells and from Monday 5 + 31 = 36, six rows either way.
        int64_t lead, rows;
        const char* head;
        JQCalendarMonthPosition firstItem;
    } cases[] = {
        {"Feb 2015 from Sunday", "en_US.UTF-8", JQCalendarPlaceholderTypeNone, "2015-02-01", 0, 4, "2015-02-01",
         JQCalendarMonthPositionCurrent},
        {"Feb 2015 from Sunday, type 1", "en_US.UTF-8", JQCalendarPlaceholderTypeFillHeadTail, "2015-02-01", 0, 4,
         "2015-02-01", JQCalendarMonthPositionCurrent},
        {"Feb 2015 from Sunday, type 2", "en_US.UTF-8", JQCalendarPlaceholderTypeFillSixRows, "2015-02-01", 7, 6,
         "2015-01-25", JQCalendarMonthPositionPrevious},
        {"Aug 2020 from Sunday", "en_US.UTF-8", JQCalendarPlaceholderTypeNone, "2020-08-01", 6, 6, "2020-07-26",
         JQCalendarMonthPositionPrevious},
        {"Aug 2020 from Monday", "en_GB.UTF-8", JQCalendarPlaceholderTypeNone, "2020-08-01", 5, 6, "2020-07-27",
         JQCalendarMonthPositionPrevious},
        {"Mar 2025 from Saturday", "ar_EG.UTF-8", JQCalendarPlaceholderTypeNone, "2025-03-01", 0, 5, "2025-03-01",
         JQCalendarMonthPositionCurrent},
    };
    for (const auto& c : cases) {
        // The locale decides the first weekday and must be set before the calendar is created:
        // Sunday for en_US, Monday for en_GB, Saturday for ar_EG.
        ScopedEnv lc("LC_ALL", c.locale);
        auto calendar = JQCalendar::create(CGRectMake(0, 0, 375, 300));
        calendar->setPlaceholderType(c.type);
        auto& calc = calendar->calculator();
        // One section per month from January 1970 to December 2099: 130 years of 12 months.
        EXPECT_EQ(calc.numberOfSections(), 1560) << c.record;
        // A section is the number of months since the range's first month, so February 2015 is 45
        // * 12 + 1 = 541.
        const int64_t section =
            calendar->gregorian()->componentsFromDateToDate(NSCalendarUnitMonth, day("1970-01-01"), day(c.month))->month;
        // With six forced rows, a month that starts on the first weekday still gets a whole
        // leading week. February 2015 then has a lead of 7, its page begins on 25 January, and
        // item 0 belongs to the previous month.
        EXPECT_EQ(calc.numberOfHeadPlaceholdersForMonth(day(c.month)), c.lead) << c.record;
        EXPECT_EQ(calc.numberOfRowsInMonth(day(c.month)), c.rows) << c.record;
        EXPECT_EQ(show(calc.monthHeadForSection(section)), std::string(c.head) + " 00:00") << c.record;
        EXPECT_EQ(calc.monthPositionForIndexPath(NSIndexPath::indexPathForItem(0, section)), c.firstItem) << c.record;
        // The way back: the 1st must map to an item in its own section, and that item to the same
        // day again.
        const auto back = calc.indexPathForDate(day(c.month), JQCalendarMonthPositionCurrent);
        ASSERT_TRUE(back) << c.record;
        EXPECT_EQ(back->section(), section) << c.record;
        EXPECT_EQ(show(calc.dateForIndexPath(*back)), std::string(c.month) + " 00:00") << c.record;
    }
    auto calendar = JQCalendar::create(CGRectMake(0, 0, 375, 300));
    auto& calc = calendar->calculator();
    // Days outside the range are moved to its nearest end, at the start of that day; a date inside
    // it passes through with its hour, as 13:00 shows.
    EXPECT_EQ(show(calc.safeDateForDate(day("1969-12-31"))), "1970-01-01 00:00");
    EXPECT_EQ(show(calc.safeDateForDate(day("2100-01-01"))), "2099-12-31 00:00");
    EXPECT_EQ(show(calc.safeDateForDate(day("2024-05-06 13:00"))), "2024-05-06 13:00");
    EXPECT_EQ(calc.numberOfRowsInMonth(std::nullopt), 0);
    EXPECT_FALSE(calc.dateForIndexPath(std::nullopt));
}

// Walks whole pages day by day in zones whose clocks change. Stepping by 24 hours instead of by
// calendar days would repeat or skip a day here, or leave dates off their day's start.
TEST_F(CalendarTest, PagesAcrossClockChangesAndYearEndsShowConsecutiveDaysAtTheirStart) {
    struct Case {
        const char* zone;
        const char* month;  // a month with a clock change or a year end in its page
    } cases[] = {
        {"America/New_York", "2024-03-01"}, {"America/New_York", "2024-11-01"}, {"Europe/Berlin", "2024-03-01"},
        {"Europe/Berlin", "2024-10-01"},    {"Pacific/Auckland", "2024-04-01"}, {"Pacific/Auckland", "2024-09-01"},
        {"America/Sao_Paulo", "2018-11-01"},  // the clock skips midnight on the 4th
        {"Asia/Shanghai", "2024-12-01"},    {"America/New_York", "2025-01-01"},
    };
    for (const auto& c : cases) {
        ScopedEnv tz("TZ", c.zone);
        for (auto type : {JQCalendarPlaceholderTypeNone, JQCalendarPlaceholderTypeFillSixRows}) {
            const std::string record = std::string(c.zone) + " " + c.month + " type " + std::to_string(type);
            auto calendar = JQCalendar::create(CGRectMake(0, 0, 375, 300));
            calendar->setPlaceholderType(type);
            auto gregorian = calendar->gregorian();
            auto& calc = calendar->calculator();
            const int64_t section =
                gregorian->componentsFromDateToDate(NSCalendarUnitMonth, day("1970-01-01"), day(c.month))->month;
            const auto month = calc.monthForSection(section);
            ASSERT_TRUE(month) << record;
            EXPECT_EQ(show(month), std::string(c.month) + " 00:00") << record;
            int64_t own = 0;
            std::optional<double> previous;
            // A full six rows of seven, also for the type without placeholders: the calculator
            // must give dates past the month's own rows too.
            for (long item = 0; item < 42; ++item) {
                const auto date = calc.dateForIndexPath(NSIndexPath::indexPathForItem(item, section));
                ASSERT_TRUE(date) << record << " item " << item;
                EXPECT_EQ(*date, gregorian->startOfDayForDate(*date)) << record << " item " << item << " " << show(date);
                // The next calendar day (not 24 hours on: a day may start
                // at 01:00 where the clock skips midnight).
                if (previous)
                    EXPECT_TRUE(gregorian->isDateInSameDayAsDate(
                        *gregorian->dateByAddingUnit(NSCalendarUnitDay, 1, *previous), *date))
                        << record << " item " << item << " " << show(date);
                // Counts the items that belong to the page's own month. The total must equal the
                // month's length, so a day lost, repeated or given to a neighbouring month shows
                // up.
                if (calc.monthPositionForIndexPath(NSIndexPath::indexPathForItem(item, section)) ==
                    JQCalendarMonthPositionCurrent)
                    ++own;
                previous = date;
            }
            EXPECT_EQ(own, jq_numberOfDaysInMonth(*gregorian, *month)) << record;
            const auto back = calc.indexPathForDate(day(c.month), JQCalendarMonthPositionCurrent);
            ASSERT_TRUE(back) << record;
            // Items count from 0, so the item of the 1st equals the number of placeholders before
            // it.
            EXPECT_EQ(back->item(), calc.numberOfHeadPlaceholdersForMonth(*month)) << record;
        }
    }
}

TEST_F(CalendarTest, WeekdayNamesMatchTheirColumnsForEveryFirstWeekdayAndZone) {
    const char* locales[] = {"en_US.UTF-8", "en_GB.UTF-8", "ar_EG.UTF-8"};
    const char* zones[] = {"Asia/Shanghai", "America/New_York", "Pacific/Auckland"};
    for (const char* l : locales) {
        for (const char* z : zones) {
            // Both variables are set before the calendar is created, so its weekday labels and its
            // page dates are built from the same first weekday and zone.
            ScopedEnv lc("LC_ALL", l), tz("TZ", z);
            const std::string record = std::string(l) + " " + z;
            auto calendar = JQCalendar::create(CGRectMake(0, 0, 375, 300));
            calendar->setPlaceholderType(JQCalendarPlaceholderTypeFillSixRows);
            const auto labels = calendar->weekdayView()->weekdayPointers();
            ASSERT_EQ(labels.size(), 7u);
            for (long column = 0; column < 7; ++column) {
                // Any page: a column's days all have the column's weekday.
                for (long section : {0L, 650L, 1559L}) {
                    // Adding 14 picks the same column in the third row. The sections are the first
                    // page, one in the middle and the last of the 1560.
                    const auto date = calendar->calculator().dateForIndexPath(NSIndexPath::indexPathForItem(column + 14, section));
                    ASSERT_TRUE(date) << record;
                    const int64_t weekday = calendar->gregorian()->component(NSCalendarUnitWeekday, *date);
                    EXPECT_EQ(labels[column]->text(), kNames[weekday - 1]) << record << " column " << column;
                }
            }
        }
    }
}

// The height is a 40 point header, a 25 point weekday row and 37.5 points for each row of days:
// 215 for four rows, 252.5 for five, 290 for six.
TEST_F(CalendarTest, AFourRowMonthSizesTheCalendarAndPagingToSixRowsAnimatesItsHeight) {
    auto calendar = makeCalendar(JQCalendarPlaceholderTypeNone, "2015-01-01", "2015-02-01");
    ASSERT_EQ(show(calendar->currentPage()), "2015-02-01 00:00");
    calendar->setNeedsLayout();
    calendar->layoutIfNeeded();
    EXPECT_EQ(calendar->frame().size.height, 215);
    ASSERT_FALSE(recorder->boundsChanges.empty());
    EXPECT_EQ(recorder->boundsChanges.back(), calendar->frame());
    EXPECT_TRUE(driver.findByText("2015年2月"));
    EXPECT_TRUE(calendar->headerView()->backwardButton()->isEnabled());

    // Forward to March 2015 (5 rows) then back through to January 2015 (5
    // rows) by the arrows; then August 2015 (6 rows) by dragging.
    recorder->boundsChanges.clear();
    // One tap starts the change. The title, the bounds given to the delegate and the content
    // view's height are checked before the clock is advanced by the transition time, the
    // calendar's own frame after it.
    ASSERT_TRUE(driver.tap(calendar->headerView()->forwardButton()));
    EXPECT_TRUE(driver.findByText("2015年3月"));
    ASSERT_FALSE(recorder->boundsChanges.empty());
    EXPECT_EQ(recorder->boundsChanges.back().size.height, 40 + 25 + 5 * 37.5);
    EXPECT_EQ(calendar->contentView()->frame().size.height, 252.5);
    driver.advance(JQCalendar::kArrowTransitionDuration);
    EXPECT_EQ(calendar->frame().size.height, 252.5) << "laid out again when the animation ends";
    ASSERT_FALSE(recorder->pages.empty());
    EXPECT_EQ(show(recorder->pages.back()), "2015-03-01 00:00");

    // Two pages back, from March past February to January, where the range begins.
    ASSERT_TRUE(driver.tap(calendar->headerView()->backwardButton()));
    ASSERT_TRUE(driver.tap(calendar->headerView()->backwardButton()));
    driver.settle();
    EXPECT_EQ(show(calendar->currentPage()), "2015-01-01 00:00");
    EXPECT_FALSE(calendar->headerView()->backwardButton()->isEnabled()) << "the start page's month";
    // Either answer from tap is accepted for the disabled arrow; the check fails only if the tap
    // was delivered and the page also moved.
    EXPECT_FALSE(driver.tap(calendar->headerView()->backwardButton()) && calendar->currentPage() != day("2015-01-01"));
    EXPECT_EQ(show(calendar->currentPage()), "2015-01-01 00:00");

    calendar->setCurrentPage(day("2015-07-01"));
    driver.settle();
    recorder->boundsChanges.clear();
    auto grid = calendar->collectionView();
    // One page is 375 points wide and the range starts in January, so July is section 6.
    EXPECT_EQ(grid->contentOffset().x, 375 * 6);
    // Less than a full page of 375, so settling must carry the grid on to the next page boundary,
    // at 375 * 7.
    driver.scroll(grid, CGPointMake(300, 0));
    driver.settle();
    EXPECT_EQ(show(calendar->currentPage()), "2015-08-01 00:00");
    EXPECT_EQ(grid->contentOffset().x, 375 * 7);
    EXPECT_EQ(calendar->frame().size.height, 290) << "August 2015 from Sunday has six rows";
    EXPECT_EQ(show(recorder->pages.back()), "2015-08-01 00:00");
}

TEST_F(CalendarTest, ASixRowCalendarKeepsItsHeightWhileTheHeaderFollowsThePage) {
    auto calendar = makeCalendar(JQCalendarPlaceholderTypeFillSixRows, "2015-01-01", "2015-02-01");
    const CGFloat height = calendar->frame().size.height;
    EXPECT_EQ(height, 300);
    // Drops the reports from the first layout, so that only paging could add one below.
    recorder->boundsChanges.clear();
    driver.tap(calendar->headerView()->forwardButton());
    driver.settle();
    EXPECT_TRUE(driver.findByText("2015年3月"));
    EXPECT_EQ(calendar->frame().size.height, height);
    EXPECT_TRUE(recorder->boundsChanges.empty());
}

// A day is choosable from the start date to the terminal date. The page may be that of 1 March
// although choosing starts on the 5th, because pages go by month.
TEST_F(CalendarTest, TappingDaysSelectsOneChoosableDayAtATime) {
    auto calendar = makeCalendar(JQCalendarPlaceholderTypeFillHeadTail, "2024-03-05", "2024-03-01");
    calendar->setTerminalDate(day("2024-04-20"));
    driver.runUntilIdle();
    ASSERT_TRUE(driver.findByText("2024年3月"));

    struct Tap {
        const char* record;
        const char* text;
        bool picks;
        const char* selected;
    } taps[] = {
        {"before the start date", "4", false, "nil"},
        {"the first choosable day", "5", true, "2024-03-05 00:00"},
        {"another day replaces it", "20", true, "2024-03-20 00:00"},
        {"the same day again stays", "20", true, "2024-03-20 00:00"},
    };
    // Each cell is looked up afresh, after the changes the last tap made. Tapping the chosen day
    // again reports it to the delegate once more but does not clear it.
    for (const auto& t : taps) {
        auto cell = visibleDay(t.text);
        ASSERT_TRUE(cell) << t.record;
        const size_t before = recorder->selected.size();
        driver.tap(cell);
        EXPECT_EQ(recorder->selected.size(), before + (t.picks ? 1 : 0)) << t.record;
        EXPECT_EQ(show(calendar->selectedDate()), t.selected) << t.record;
    }
    auto chosen = visibleDay("20");
    EXPECT_TRUE(chosen->isSelected());
    EXPECT_EQ(chosen->titleLabel()->backgroundColor(), JQStylePaletteColor(&JQStyleConfiguration::brand));
    // Days that cannot be chosen are drawn in gray4.
    EXPECT_EQ(visibleDay("4")->titleLabel()->textColor(), JQStylePaletteColor(&JQStyleConfiguration::gray4));
    EXPECT_FALSE(visibleDay("5")->isSelected());

    // A trailing day (April 1st, shown in March's last row) is chosen on its
    // own month's page; the page does not move.
    const CGFloat offset = calendar->collectionView()->contentOffset().x;
    // The number alone would also match 1 March, so the month position picks out the trailing day.
    auto trailing = driver.findAll([](const UIView& v) {
        auto* cell = dynamic_cast<const JQCalendarCell*>(&v);
        return cell && cell->titleLabel()->text() == "1" && cell->monthPosition() == JQCalendarMonthPositionNext;
    });
    ASSERT_FALSE(trailing.empty());
    driver.tap(trailing.front());
    EXPECT_EQ(show(recorder->selected.back()), "2024-04-01 00:00");
    EXPECT_EQ(calendar->collectionView()->contentOffset().x, offset);
    EXPECT_TRUE(driver.findByText("2024年3月"));

    // Taps choose nothing while choosing is off; the chosen day still shows.
    calendar->setCanChoiceDate(false);
    driver.tap(visibleDay("12"));
    EXPECT_EQ(show(calendar->selectedDate()), "2024-04-01 00:00");
    driver.tap(calendar->headerView()->forwardButton());
    driver.settle();
    auto shown = driver.findAll([](const UIView& v) {
        auto* cell = dynamic_cast<const JQCalendarCell*>(&v);
        return cell && cell->titleLabel()->text() == "1" && cell->monthPosition() == JQCalendarMonthPositionCurrent;
    });
    ASSERT_FALSE(shown.empty());
    // The selection belongs to the date and not to the cell tapped: 1 April was chosen as a
    // trailing cell on March's page and is shown as selected on its own. The cast holds because
    // the search accepts only JQCalendarCell objects.
    EXPECT_TRUE(std::static_pointer_cast<JQCalendarCell>(shown.front())->isSelected());
}

TEST_F(CalendarTest, APreselectedDayBeforeTheStartIsChoosableAndMovesTheFirstPage) {
    auto calendar = makeCalendar(JQCalendarPlaceholderTypeNone, "2024-03-20", "2024-03-01");
    // Takes effect with resetContent. The range then starts at the beginning of the preselected
    // day, while the selected date itself keeps its 14:00.
    calendar->setOriginalSelectedDate(day("2024-02-10 14:00"));
    calendar->resetContent();
    driver.settle();
    EXPECT_EQ(show(calendar->startPage()), "2024-02-10 00:00");
    // Both end months count: from February 2024 to December 2099 there are 75 years and 10 months,
    // plus one, which makes 911 pages.
    EXPECT_EQ(calendar->calculator().numberOfSections(), 1 + 12 * 75 + 10);
    EXPECT_TRUE(driver.findByText("2024年2月"));
    // The range is tested by day, so 20:00 on the preselected day is inside. The days between it
    // and the start date of 20 March stay outside, although their pages can be shown.
    EXPECT_TRUE(calendar->isDateInRange(day("2024-02-10 20:00")));
    EXPECT_FALSE(calendar->isDateInRange(day("2024-02-11")));
    EXPECT_TRUE(visibleDay("10")->isSelected());
    EXPECT_EQ(visibleDay("11")->titleLabel()->textColor(), JQStylePaletteColor(&JQStyleConfiguration::gray4));
    driver.tap(visibleDay("11"));
    EXPECT_EQ(show(calendar->selectedDate()), "2024-02-10 14:00");

    // Out-of-range pages are ignored, out-of-range days clamped.
    calendar->setCurrentPage(day("2024-01-01"));
    EXPECT_EQ(show(calendar->currentPage()), "2024-02-01 00:00");
    calendar->scrollToPageForDate(day("2200-05-05"), false);
    // The far date is clamped to the range's last day, 31 December 2099, and the page is that
    // day's month.
    EXPECT_EQ(show(calendar->currentPage()), "2099-12-01 00:00");
    EXPECT_FALSE(calendar->headerView()->forwardButton()->isEnabled());
}

TEST_F(CalendarTest, ColumnsShareTheWidthInHalfPointsAndTheHeaderDropsTheMonthsZero) {
    auto calendar = makeCalendar(JQCalendarPlaceholderTypeNone, nullptr, "2024-11-01");
    const auto& widths = calendar->collectionViewLayout()->widths();
    // 375 / 7 is about 53.57, and the widths must be whole half points that still fill the row:
    // six times 53.5 is 321, which leaves 54 for one column. The numbers match rounding the
    // remaining width over the remaining columns: the last two share 107.5, and 53.75 goes up to
    // 54.
    const CGFloat expected[7] = {53.5, 53.5, 53.5, 53.5, 53.5, 54, 53.5};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(widths[i], expected[i]) << i;
    EXPECT_EQ(calendar->collectionViewLayout()->lefts()[6], 375 - 53.5);
    // The weekday labels are 53 wide, 375 / 7 cut down to a whole point, and so are slightly
    // narrower than the columns.
    for (const auto& label : calendar->weekdayView()->weekdayPointers()) EXPECT_EQ(label->frame().size.width, 53);
    EXPECT_EQ(calendar->headerView()->titleLabel()->text(), "2024年11月");
    calendar->headerView()->setDate(day("2024-03-15"));
    EXPECT_EQ(calendar->headerView()->titleLabel()->text(), "2024年3月");
}

// Draws two pictures for looking at. The code checks only that they could be written, plus the
// state that each picture is meant to show.
TEST_F(CalendarTest, TheCalendarLooksFinished) {
    auto calendar = makeCalendar(JQCalendarPlaceholderTypeFillHeadTail, "2024-03-05", "2024-03-01");
    calendar->setBorderColor(UIColor::lightGrayColor());
    calendar->setBorderWidth(0.5);
    driver.tap(visibleDay("18"));
    driver.runUntilIdle();
    ASSERT_TRUE(driver.renderToPNG(picture("calendar.png")));

    // Six rows always, on the last page the range allows: the days after the
    // terminal date are shown but cannot be chosen, and the forward arrow is off.
    calendar->removeFromSuperview();
    auto six = makeCalendar(JQCalendarPlaceholderTypeFillSixRows, "2024-05-01", "2024-05-01");
    six->setTerminalDate(day("2024-06-20"));
    ASSERT_TRUE(driver.tap(six->headerView()->forwardButton()));
    driver.settle();
    ASSERT_TRUE(driver.findByText("2024年6月"));
    // The shown page's own day with that number (July's 12th shows too).
    auto june = [&](const std::string& text) {
        auto cells = driver.findAll([&](const UIView& v) {
            auto* cell = dynamic_cast<const JQCalendarCell*>(&v);
            if (!cell || cell->titleLabel()->text() != text || cell->monthPosition() != JQCalendarMonthPositionCurrent)
                return false;
            // Cells of a neighbouring page may exist off screen, and May's 12th is a current day
            // on its own page too. Only a cell whose left edge lies within the 375 point width is
            // on the page shown.
            const CGFloat x = cell->convertPointToView(CGPointZero, nullptr).x;
            return x >= 0 && x < 375;
        });
        EXPECT_EQ(cells.size(), 1u) << text;
        return cells.empty() ? nullptr : cells.front();
    };
    // The 12th can be chosen and the 25th, after the terminal date of the 20th, cannot, so the
    // selection must still be the 12th after both taps.
    for (const char* text : {"12", "25"}) {
        auto cell = june(text);
        ASSERT_TRUE(cell) << text;
        driver.tap(cell);
    }
    driver.runUntilIdle();
    EXPECT_EQ(show(six->selectedDate()), "2024-06-12 00:00");
    EXPECT_FALSE(six->headerView()->forwardButton()->isEnabled());
    ASSERT_TRUE(driver.renderToPNG(picture("calendar-six-rows.png")));
}
