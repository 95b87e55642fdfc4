/*
 * Shows a calendar as a grid that pages sideways, one section of 42 items for each month, and lets
 * the user pick a day. The calculator translates between index paths and dates, so a change of the
 * date limits has to reload its sections before the grid. startDate_ and terminalDate_ limit what
 * can be picked, while startPage_ and terminalPage_ limit which months can be shown. Buttons, code
 * and dragging all set currentPage_ first and then call performBoundingRectTransitionFromMonth,
 * which adapts the height and the header. The full layout runs only when needsAdjustingViewFrame_
 * asks for it.
 */
#include "JQUI/Calendar/JQCalendar.h"

#include <cmath>

#include "Dispatch/KVClock.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQUI/Calendar/JQCalendarBlankCell.h"
#include "JQUI/Calendar/JQCalendarCell.h"
#include "JQUI/Calendar/NSCalendar+JQCalendar.h"

OBJC_REGISTER(JQCalendar);

namespace {

// Weekday names from Sunday; the row starts at the calendar's first weekday.
const char* const kWeekdayNames[7] = {"日", "一", "二", "三", "四", "五", "六"};

}  // namespace

std::shared_ptr<JQCalendar> JQCalendar::create(CGRect frame) {
    auto calendar = std::make_shared<JQCalendar>(frame);
    // Left out of the constructor because collectionView() hands out shared pointers to the
    // calendar, which need a shared_ptr that owns it already.
    calendar->collectionView();  // the grid's data source and delegate are the calendar itself
    return calendar;
}

JQCalendar::JQCalendar(CGRect frame) : UIView(frame) {
    // The order matters: addSubviews reads the calendar for the weekday names and the pages for
    // the header's buttons, and initialize sets both.
    initialize();
    addSubviews();
    headerView_->setDate(currentPage_);
}

JQCalendar::~JQCalendar() {
    // The grid may be held elsewhere and outlive the calendar, so it is made to forget it.
    if (collectionView_) {
        collectionView_->setDataSource(nullptr);
        collectionView_->setDelegate(nullptr);
    }
}

void JQCalendar::initialize() {
    gregorian_ = NSCalendar::calendarWithIdentifier(NSCalendar::NSCalendarIdentifierGregorian);
    formatter_ = std::make_shared<NSDateFormatter>();
    formatter_->setDateFormat("yyyy-MM-dd");
    // Formatter and calendar must share a time zone, or the midnight parsed from "1970-01-01"
    // could fall on a neighbouring day for gregorian_.
    formatter_->setTimeZone(gregorian_->timeZone());
    startDate_ = formatter_->dateFromString("1970-01-01");
    terminalDate_ = formatter_->dateFromString("2099-12-31");
    startPage_ = startDate_;
    terminalPage_ = terminalDate_;
    calculator_ = std::make_unique<JQCalendarCalculator>(this);
    // A page is held as the first day of its month: on 17 May the calendar opens with 1 May.
    currentPage_ = jq_firstDayOfMonth(*gregorian_, dayStart(KVClock::wallNow()));
}

void JQCalendar::addSubviews() {
    contentView_ = std::make_shared<UIView>();
    contentView_->setBackgroundColor(UIColor::whiteColor());
    addSubview(contentView_);

    headerView_ = std::make_shared<JQCalendarHeaderView>();
    headerView_->setCalendar(this);
    headerView_->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::background3));
    contentView_->addSubview(headerView_);

    daysContainer_ = std::make_shared<UIView>();
    daysContainer_->setBackgroundColor(UIColor::whiteColor());
    // layoutSubviews gives the grid six rows whatever the month, and this clipping hides the rows
    // the month doesn't need.
    daysContainer_->setClipsToBounds(true);
    contentView_->addSubview(daysContainer_);

    weekdayView_ = std::make_shared<JQCalendarWeekdayView>();
    weekdayView_->setBackgroundColor(UIColor::whiteColor());
    updateWeekdayTitles();
    contentView_->addSubview(weekdayView_);
    checkHeaderButtonEnble();
}

const std::shared_ptr<UICollectionView>& JQCalendar::collectionView() {
    if (collectionView_) return collectionView_;
    collectionViewLayout_ = std::make_shared<JQCalendarCollectionViewLayout>(this);
    collectionView_ = std::make_shared<UICollectionView>(CGRectZero, collectionViewLayout_);
    collectionView_->setScrollsToTop(false);
    collectionView_->setContentInset(UIEdgeInsetsZero);
    // Pages are found by offset, section times width, so an inset added by the system would shift
    // them.
    collectionView_->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::Never);
    auto self = self_as<JQCalendar>();
    collectionView_->setDataSource(std::static_pointer_cast<UICollectionViewDataSource>(self));
    collectionView_->setDelegate(std::static_pointer_cast<UICollectionViewDelegate>(self));
    collectionView_->setBackgroundColor(UIColor::clearColor());
    collectionView_->setPagingEnabled(true);
    collectionView_->setShowsHorizontalScrollIndicator(false);
    collectionView_->setShowsVerticalScrollIndicator(false);
    collectionView_->setAllowsMultipleSelection(false);
    collectionView_->setClipsToBounds(true);
    collectionView_->registerClassForCellWithReuseIdentifier(JQCalendarCell::class_(), kCellReuseIdentifier);
    collectionView_->registerClassForCellWithReuseIdentifier(JQCalendarBlankCell::class_(), kBlankCellReuseIdentifier);
    daysContainer_->addSubview(collectionView_);
    return collectionView_;
}

// Column 0 is the calendar's first weekday, so the names start there: a
// column's name is always the weekday of its days.
void JQCalendar::updateWeekdayTitles() {
    std::vector<std::string> titles;
    // firstWeekday counts from 1 for Sunday. With 2, Monday, the first column takes index (2 - 1 +
    // 0) % 7 = 1 and the last (2 - 1 + 6) % 7 = 0, which is Sunday.
    for (int64_t i = 0; i < 7; ++i) titles.push_back(kWeekdayNames[(gregorian_->firstWeekday() - 1 + i) % 7]);
    // layoutSubviews comes through here on every pass, so the view is touched only when the names
    // have changed.
    if (titles != weekdayView_->titles()) weekdayView_->setTitles(titles);
}

// ------------------------------------------------------------ dates

std::optional<double> JQCalendar::dayStart(std::optional<double> date) const {
    if (!date) return std::nullopt;
    return gregorian_->startOfDayForDate(*date);
}

bool JQCalendar::sameMonth(std::optional<double> a, std::optional<double> b) const {
    // A missing date is in no month, so two missing dates don't match either. The comparison
    // includes the year: May 2024 and May 2025 differ.
    return a && b && gregorian_->compareDateToDateToUnitGranularity(*a, *b, NSCalendarUnitMonth) == NSOrderedSame;
}

int64_t JQCalendar::wholeDays(double from, double to) const {
    // Signed, and cut towards zero: from 10 May to 12 May gives 2, the other way round -2, and 36
    // hours count as 1.
    return gregorian_->componentsFromDateToDate(NSCalendarUnitDay, from, to)->day;
}

bool JQCalendar::isDateInRange(std::optional<double> date) const {
    if (!date) return false;
    // The day that was selected originally stays valid even when it lies outside the limits.
    if (originalSelectedDate_ && gregorian_->isDateInSameDayAsDate(*date, *originalSelectedDate_)) return true;
    if (!startDate_ || !terminalDate_) return false;
    // For a start of 10 May, the 12th gives -2 and passes, while the 9th gives 1 and fails. The
    // end test mirrors this, and both limits are themselves in range.
    return wholeDays(*date, *startDate_) <= 0 && wholeDays(*date, *terminalDate_) >= 0;
}

bool JQCalendar::isPageInRange(std::optional<double> page) const {
    // Pages are measured by whole months: with a startPage_ of 17 May the page of 1 May still
    // counts, although that day can't be picked.
    const auto first = jq_firstDayOfMonth(*gregorian_, startPage_);
    const auto last = jq_lastDayOfMonth(*gregorian_, terminalPage_);
    if (!page || !first || !last) return false;
    return wholeDays(*first, *page) >= 0 && wholeDays(*page, *last) >= 0;
}

// ------------------------------------------------------------ range setters

void JQCalendar::setStartDate(std::optional<double> date) {
    if (!date) return;
    // Moves the page limit together with the picking limit. That also undoes any widening by
    // setOriginalSelectedDate, so the original selection has to be set after the start date.
    startDate_ = startPage_ = dayStart(date);
    // The grid gets its number of sections from the calculator, so the calculator has to be
    // brought up to date before reloadData.
    calculator_->reloadSections();
    collectionView()->reloadData();
}

void JQCalendar::setTerminalDate(std::optional<double> date) {
    if (!date) return;
    terminalDate_ = terminalPage_ = dayStart(date);
    calculator_->reloadSections();
    collectionView()->reloadData();
}

void JQCalendar::setOriginalSelectedDate(std::optional<double> date) {
    // The selection follows the original date, and null clears both.
    selectedDate_ = date;
    if (!date) {
        originalSelectedDate_.reset();
        return;
    }
    originalSelectedDate_ = dayStart(date);
    // A positive count means that the original day lies before the start. With a start of 10 May
    // and an original day of 28 April it is 12, so the pages begin in April; startDate_ stays, and
    // the other April days can't be picked.
    if (startDate_ && wholeDays(*originalSelectedDate_, *startDate_) > 0) startPage_ = originalSelectedDate_;
    calculator_->reloadSections();
    collectionView()->reloadData();
}

void JQCalendar::resetContent() {
    // Goes back to the month of the original selection or, without one, to the first page, not to
    // today.
    const auto page = dayStart(originalSelectedDate_ ? originalSelectedDate_ : startPage_);
    setCurrentPage(jq_firstDayOfMonth(*gregorian_, page));
    collectionView()->reloadData();
    checkHeaderButtonEnble();
    headerView_->setDate(currentPage_);
}

void JQCalendar::setBorderWidth(CGFloat width) {
    borderWidth_ = width;
    contentView_->layer()->setBorderWidth(width);
}

void JQCalendar::setBorderColor(const UIColor& color) {
    borderColor_ = color;
    contentView_->layer()->setBorderColor(color.CGColor());
}

// ------------------------------------------------------------ pages

void JQCalendar::setCurrentPageAnimated(std::optional<double> page, bool animated) {
    // A request for the month already shown ends here, without scrolling or telling the delegate.
    if (!page || sameMonth(page, currentPage_)) return;
    page = dayStart(page);
    // A page outside the limits is ignored, not moved to the nearest one, so the calls for the
    // previous and next page stop at the ends.
    if (isPageInRange(page)) scrollToPageForDate(page, animated);
}

void JQCalendar::scrollToPageForDate(std::optional<double> date, bool animated) {
    if (!date) return;
    // The first day of an allowed page may itself be out of range, as 1 May is with a start of 10
    // May, so the calculator is asked for a usable date. The month's first day is taken again
    // below.
    if (!isDateInRange(date)) date = calculator_->safeDateForDate(date);
    if (!sameMonth(date, currentPage_)) {
        const auto old = currentPage_;
        // Set before the transition, which measures the new height from currentPage_.
        currentPage_ = jq_firstDayOfMonth(*gregorian_, date);
        performBoundingRectTransitionFromMonth(old, currentPage_, kArrowTransitionDuration);
    }
    // Done even when the month hasn't changed, so that the grid lines up with currentPage_.
    scrollToDate(currentPage_, animated);
}

void JQCalendar::scrollToDate(std::optional<double> date, bool animated) {
    // A day can also appear on a neighbouring month's page; this asks for its place on its own.
    const auto indexPath = calculator_->indexPathForDate(date, JQCalendarMonthPositionCurrent);
    if (!indexPath) return;
    auto grid = collectionView();
    // A month is as wide as the grid: at a width of 375, section 3 starts at 1125.
    grid->setContentOffset(CGPointMake(grid->frame().size.width * static_cast<CGFloat>(indexPath->section()), 0),
                           animated);
    // The delegate hears of the page when the scrolling starts, even when it is animated.
    if (auto d = delegate(); d && currentPage_) d->calendarDidChangePage(this, *currentPage_);
}

void JQCalendar::scrollToPreviousPage() {
    if (!currentPage_) return;
    // Stepping from the first of a month can't hit a day the other month lacks: 1 March goes to 1
    // February.
    setCurrentPageAnimated(gregorian_->dateByAddingUnit(NSCalendarUnitMonth, -1, *currentPage_), true);
}

void JQCalendar::scrollToNextPage() {
    if (!currentPage_) return;
    setCurrentPageAnimated(gregorian_->dateByAddingUnit(NSCalendarUnitMonth, 1, *currentPage_), true);
}

void JQCalendar::scrollViewWillEndDragging(UIScrollView* scrollView, CGPoint, CGPoint* targetContentOffset) {
    const CGFloat width = scrollView->frame().size.width;
    // Before the first layout the width can be zero, and the division below needs a real one.
    if (width <= 0 || !targetContentOffset) return;
    // Takes the page nearest to where the scrolling will stop: a target of 760 at a width of 375
    // is about 2.03, so index 2.
    const auto index = static_cast<int64_t>(std::lround(targetContentOffset->x / width));
    const auto start = jq_firstDayOfMonth(*gregorian_, startPage_);
    if (!start) return;
    // Section 0 is the month of startPage_, so with a start in May index 2 is July.
    const auto page = gregorian_->dateByAddingUnit(NSCalendarUnitMonth, index, *start);
    // The page changes as the finger lifts, so height and header move while the grid still slides.
    // The delegate is told later, in scrollViewDidEndDecelerating.
    if (page && !sameMonth(page, currentPage_)) {
        const auto old = currentPage_;
        currentPage_ = page;
        performBoundingRectTransitionFromMonth(old, currentPage_, kDragTransitionDuration);
    }
}

void JQCalendar::scrollViewDidEndDecelerating(UIScrollView*) {
    // Also reports a drag that ended on the page it came from, as nothing here compares months.
    if (auto d = delegate(); d && currentPage_) d->calendarDidChangePage(this, *currentPage_);
}

void JQCalendar::checkHeaderButtonEnble() {
    // The first and the last month each switch off the button that would lead past them.
    headerView_->backwardButton()->setEnabled(!sameMonth(currentPage_, startPage_));
    headerView_->forwardButton()->setEnabled(!sameMonth(currentPage_, terminalPage_));
}

void JQCalendar::performBoundingRectTransitionFromMonth(std::optional<double> from, std::optional<double> to,
                                                        double duration) {
    // The height is animated only between months with different numbers of rows; the header is
    // updated below in either case.
    if (calculator_->numberOfRowsInMonth(from) != calculator_->numberOfRowsInMonth(to)) {
        // sizeThatFits counts the rows of currentPage_, so callers must have stored the new page
        // by now.
        const CGSize size = sizeThatFits(frame().size);
        const CGRect rect = CGRectMake(0, 0, size.width, size.height);
        // The completion runs after the animation, when the calendar may already be gone, so it
        // gets a weak pointer.
        std::weak_ptr<JQCalendar> weakSelf = self_as<JQCalendar>();
        UIView::animateWithDuration(
            duration, 0, UIViewAnimationOptionAllowUserInteraction,
            [this, rect] {
                CGRect content = contentView_->frame();
                content.size.height = rect.size.height;
                contentView_->setFrame(content);
                CGRect days = daysContainer_->frame();
                // The days get what header and weekday row leave over: of a total of 300, with 44
                // and 30 taken, 226 remain.
                days.size.height = rect.size.height - headerViewHeight_ - weekdayViewHeight_;
                daysContainer_->setFrame(days);
                if (auto d = delegate()) d->calendarWillChangeBounds(this, rect);
            },
            [weakSelf](bool) {
                auto self = weakSelf.lock();
                if (!self) return;
                // The animation changed only the inner views; this makes the next layout pass give
                // the calendar its own final height.
                self->needsAdjustingViewFrame_ = true;
                self->setNeedsLayout();
            });
    }
    headerView_->setDate(currentPage_);
    checkHeaderButtonEnble();
}

// ------------------------------------------------------------ layout

CGSize JQCalendar::sizeThatFits(CGSize size) const {
    const auto rows = static_cast<CGFloat>(calculator_->numberOfRowsInMonth(currentPage_));
    // There is one gap fewer than there are rows: five rows of 40 with a spacing of 4 take 200 +
    // 16 = 216, before header, weekday row and insets.
    const UIEdgeInsets i = contentInsets_;
    return CGSizeMake(size.width, i.top + i.bottom + weekdayViewHeight_ + headerViewHeight_ + rowHeight_ * rows +
                                      lineSpacing_ * (rows - 1));
}

void JQCalendar::layoutSubviews() {
    UIView::layoutSubviews();
    // Stands before the early return so that a changed first weekday is noticed on every pass.
    updateWeekdayTitles();
    if (!needsAdjustingViewFrame_) return;
    // Cleared before any frame is set, so that a layout pass caused by the changes below doesn't
    // do the work again.
    needsAdjustingViewFrame_ = false;
    const auto rows = static_cast<CGFloat>(calculator_->numberOfRowsInMonth(currentPage_));
    const CGFloat width = bounds().size.width;
    const UIEdgeInsets i = contentInsets_;
    headerView_->setFrame(CGRectMake(0, 0, width, headerViewHeight_));
    weekdayView_->setFrame(CGRectMake(0, CGRectGetMaxY(headerView_->frame()), width, weekdayViewHeight_));
    const CGFloat height = rowHeight_ * rows + lineSpacing_ * (rows - 1) + i.top + i.bottom;
    daysContainer_->setFrame(CGRectMake(0, CGRectGetMaxY(weekdayView_->frame()), width, height));
    auto grid = collectionView();
    // Always six rows, so the grid keeps its size from month to month. With rows of 40 and a
    // spacing of 4 it is 260 high plus insets, and the container shows 216 of that for five rows.
    grid->setFrame(CGRectMake(0, 0, daysContainer_->frame().size.width,
                              rowHeight_ * 6 + lineSpacing_ * 5 + i.top + i.bottom));
    // With six filled rows the calendar keeps the frame its owner gave it; otherwise it takes on
    // the month's height and tells the delegate.
    if (placeholderType_ != JQCalendarPlaceholderTypeFillSixRows) {
        CGRect own = frame();
        own.size.height = height + weekdayViewHeight_ + headerViewHeight_;
        setFrame(own);
        if (auto d = delegate()) d->calendarWillChangeBounds(this, frame());
    }
    // Comes last because the block above may have changed the calendar's own bounds.
    contentView_->setFrame(bounds());
}

// ------------------------------------------------------------ grid

long JQCalendar::numberOfSectionsInCollectionView(UICollectionView*) {
    return static_cast<long>(calculator_->numberOfSections());
}

// Six weeks of seven days, whatever the month. The items it doesn't need become blank cells or
// days of the neighbouring months.
long JQCalendar::collectionViewNumberOfItemsInSection(UICollectionView*, long) { return 42; }

std::shared_ptr<UICollectionViewCell> JQCalendar::collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                                     const NSIndexPath& indexPath) {
    const auto position = calculator_->monthPositionForIndexPath(indexPath);
    bool day;
    // Rows the month reaches are filled with days, and the rest stay blank: with five rows, items
    // 0 to 34 are days and 35 to 41 are blank.
    if (placeholderType_ == JQCalendarPlaceholderTypeFillHeadTail)
        day = indexPath.item() < 7 * calculator_->numberOfRowsInSection(indexPath.section());
    else
        day = placeholderType_ != JQCalendarPlaceholderTypeNone || position == JQCalendarMonthPositionCurrent;
    if (!day) return collectionView->dequeueReusableCellWithReuseIdentifier(kBlankCellReuseIdentifier, indexPath);
    auto cell = std::dynamic_pointer_cast<JQCalendarCell>(
        collectionView->dequeueReusableCellWithReuseIdentifier(kCellReuseIdentifier, indexPath));
    reloadDataForCell(cell, indexPath);
    return cell;
}

void JQCalendar::reloadDataForCell(const std::shared_ptr<JQCalendarCell>& cell, const NSIndexPath& indexPath) {
    if (!cell) return;
    const auto date = calculator_->dateForIndexPath(indexPath);
    if (!date) return;
    cell->titleLabel()->setText(std::to_string(gregorian_->component(NSCalendarUnitDay, *date)));
    const bool selected = selectedDate_ && gregorian_->isDateInSameDayAsDate(*selectedDate_, *date);
    cell->setSelected(selected);
    cell->setWeekend(gregorian_->isDateInWeekend(*date));
    cell->setMonthPosition(calculator_->monthPositionForIndexPath(indexPath));
    cell->setValidateDate(isDateInRange(date));
    // Brings the grid's own selection into line with selectedDate_. If the grid didn't know of a
    // day selected by code, it wouldn't report its deselection when another is tapped. Selecting
    // by code doesn't call the delegate methods back.
    if (selected)
        collectionView()->selectItemAtIndexPath(indexPath, false, UICollectionViewScrollPositionNone);
    else
        collectionView()->deselectItemAtIndexPath(indexPath, false);
    // Comes after all the states above have been set, so the cell is styled from the new ones.
    cell->configureAppearance();
}

bool JQCalendar::canPick(const NSIndexPath& indexPath) {
    // Without placeholders the neighbouring months' items are blank cells, yet they still have
    // dates, so they have to be refused before the range test.
    if (placeholderType_ == JQCalendarPlaceholderTypeNone &&
        calculator_->monthPositionForIndexPath(indexPath) != JQCalendarMonthPositionCurrent)
        return false;
    return canChoiceDate_ && isDateInRange(calculator_->dateForIndexPath(indexPath));
}

bool JQCalendar::collectionViewShouldSelectItemAtIndexPath(UICollectionView*, const NSIndexPath& indexPath) {
    return canPick(indexPath);
}

bool JQCalendar::collectionViewShouldDeselectItemAtIndexPath(UICollectionView*, const NSIndexPath& indexPath) {
    return canPick(indexPath);
}

// The cell that shows the item's day on its own month's page: the item's
// own cell, or for a neighbouring month's day the one on that month's page
// (selected or deselected there without moving the page).
std::shared_ptr<JQCalendarCell> JQCalendar::ownMonthCell(const NSIndexPath& indexPath, bool select) {
    auto grid = collectionView();
    if (calculator_->monthPositionForIndexPath(indexPath) == JQCalendarMonthPositionCurrent)
        return std::dynamic_pointer_cast<JQCalendarCell>(grid->cellForItemAtIndexPath(indexPath));
    // Tapping 31 May on June's page, for example, leads to the item for that day on May's page. If
    // the calculator finds no such item, there is no cell to change.
    const auto own = calculator_->indexPathForDate(calculator_->dateForIndexPath(indexPath), JQCalendarMonthPositionCurrent);
    if (!own) return nullptr;
    if (select)
        grid->selectItemAtIndexPath(own, false, UICollectionViewScrollPositionNone);
    else
        grid->deselectItemAtIndexPath(*own, false);
    // The grid has cells only for what is on screen, so this is often null for another page, and
    // the callers test for it.
    return std::dynamic_pointer_cast<JQCalendarCell>(grid->cellForItemAtIndexPath(*own));
}

void JQCalendar::collectionViewDidSelectItemAtIndexPath(UICollectionView*, const NSIndexPath& indexPath) {
    const auto date = calculator_->dateForIndexPath(indexPath);
    if (!date) return;
    auto cell = ownMonthCell(indexPath, true);
    // Stored before the delegate is told, so a delegate that reads the selection back finds the
    // new day.
    selectedDate_ = date;
    if (cell) cell->setSelected(true);
    if (auto d = delegate()) d->calendarDidSelectedDate(this, *selectedDate_);
    if (cell) cell->configureAppearance();
}

void JQCalendar::collectionViewDidDeselectItemAtIndexPath(UICollectionView*, const NSIndexPath& indexPath) {
    auto cell = ownMonthCell(indexPath, false);
    if (cell) cell->setSelected(false);
    // Relies on the grid reporting the old day's deselection before the new day's selection; in
    // the other order this would wipe out the new date.
    selectedDate_.reset();
    if (cell) cell->configureAppearance();
}
