// A month calendar for choosing one day: a header with the month title and
// two arrows, a row of weekday names, and a horizontally paged grid with one
// page per month (six rows of seven days). Pages and choosable days are
// bounded (by default 1970-01-01 to 2099-12-31); one day can be selected.
// A host hears about selection, page and height changes through a weak
// delegate.
//
// All date arithmetic runs on one Gregorian calendar in the local time zone
// whose first weekday follows the locale; the weekday names above the grid
// start with that first weekday too, so every column's name matches its
// days whatever the locale.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Foundation/NSCalendar.h"
#include "Foundation/NSDateFormatter.h"
#include "JQUI/Calendar/JQCalendarCalculator.h"
#include "JQUI/Calendar/JQCalendarCollectionViewLayout.h"
#include "JQUI/Calendar/JQCalendarHeaderView.h"
#include "JQUI/Calendar/JQCalendarWeekdayView.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewDataSource.h"
#include "UIKit/UICollectionViewDelegate.h"
#include "UIKit/UIView.h"

// Declared ahead because the delegate's messages name JQCalendar before it is defined.
// JQCalendarCell appears here only inside shared_ptr types, so its definition is not needed.
class JQCalendar;
class JQCalendarCell;

// The calculator singles out only FillSixRows, which fixes the row count at six and turns a lead
// of 0 days into 7. The other two types share the same month heads and row counts, so what sets
// them apart is how places are filled, not where days fall.
enum JQCalendarPlaceholderType : uint64_t {
    // Only the month's own days; other places are blank.
    JQCalendarPlaceholderTypeNone = 0,
    // The month's rows also show the neighbouring months' days.
    JQCalendarPlaceholderTypeFillHeadTail = 1,
    // Always six rows, with a whole leading row when the month starts on
    // the first weekday.
    JQCalendarPlaceholderTypeFillSixRows = 2,
};

// Every message is optional; the defaults do nothing.
class JQCalendarDelegate {
public:
    virtual ~JQCalendarDelegate() = default;
    // The calendar pointer lets one host that serves several calendars tell them apart.
    virtual void calendarWillChangeBounds(JQCalendar* calendar, CGRect bounds) {}
    virtual void calendarDidSelectedDate(JQCalendar* calendar, double date) {}
    virtual void calendarDidChangePage(JQCalendar* calendar, double page) {}
};

// The view answers the grid's data source and delegate messages itself, while the calculator
// translates between index paths and dates. The calculator is given a plain pointer back to this
// view and reads its pages and placeholder type through it, so the view owns it and it must not be
// used after the view is gone.
class JQCalendar : public UIView, public UICollectionViewDataSource, public UICollectionViewDelegate {
    OBJC_CLASS(JQCalendar, UIView)
public:
    // UICollectionView keeps one reuse pool per identifier. Day cells and blank cells need
    // different strings, or a dequeued cell could be of the wrong class.
    static constexpr const char* kCellReuseIdentifier = "JQCalendarDefaultCellReuseIdentifier";
    static constexpr const char* kBlankCellReuseIdentifier = "JQCalendarBlankCellReuseIdentifier";
    static constexpr double kArrowTransitionDuration = 0.33;
    static constexpr double kDragTransitionDuration = 0.25;

    // initWithFrame:
    static std::shared_ptr<JQCalendar> create(CGRect frame);
    explicit JQCalendar(CGRect frame);
    ~JQCalendar() override;

    // Null when no delegate was set or the host is gone, so test the result before use. Holding
    // the returned pointer keeps the host alive during a call.
    std::shared_ptr<JQCalendarDelegate> delegate() const { return delegate_.lock(); }
    // Only a weak reference is stored, so a host that owns the calendar makes no ownership cycle.
    // Something else must own the delegate, or it expires at once.
    void setDelegate(const std::shared_ptr<JQCalendarDelegate>& delegate) { delegate_ = delegate; }
    JQCalendarPlaceholderType placeholderType() const { return placeholderType_; }
    // Only stores the type. Month heads the calculator has already cached keep the old type's lead
    // until clearCaches or reloadSections runs.
    void setPlaceholderType(JQCalendarPlaceholderType type) { placeholderType_ = type; }

    // An empty optional means no date; 0.0 is a real instant and must not be used as a mark for
    // "unset".
    std::optional<double> startDate() const { return startDate_; }
    void setStartDate(std::optional<double> date);
    std::optional<double> terminalDate() const { return terminalDate_; }
    void setTerminalDate(std::optional<double> date);
    std::optional<double> selectedDate() const { return selectedDate_; }
    // Stores the date and does nothing else: no delegate message, no scrolling and no change to
    // the grid's own selection.
    void setSelectedDate(std::optional<double> date) { selectedDate_ = date; }
    std::optional<double> currentPage() const { return currentPage_; }
    // Forwards to the animated form so that both setters share one path.
    void setCurrentPage(std::optional<double> page) { setCurrentPageAnimated(page, false); }
    void setCurrentPageAnimated(std::optional<double> page, bool animated);
    // The calculator counts its months from this page to terminalPage, and with either one empty
    // it reports zero months. Neither page has a public setter.
    std::optional<double> startPage() const { return startPage_; }
    std::optional<double> terminalPage() const { return terminalPage_; }
    std::optional<double> originalSelectedDate() const { return originalSelectedDate_; }
    void setOriginalSelectedDate(std::optional<double> date);
    bool canChoiceDate() const { return canChoiceDate_; }
    void setCanChoiceDate(bool v) { canChoiceDate_ = v; }
    CGFloat headerViewHeight() const { return headerViewHeight_; }
    // Like the setters for weekday height, row height, line spacing and insets, this only stores
    // the value; none of them requests a layout pass.
    void setHeaderViewHeight(CGFloat v) { headerViewHeight_ = v; }
    CGFloat weekdayViewHeight() const { return weekdayViewHeight_; }
    void setWeekdayViewHeight(CGFloat v) { weekdayViewHeight_ = v; }
    CGFloat rowHeight() const { return rowHeight_; }
    void setRowHeight(CGFloat v) { rowHeight_ = v; }
    CGFloat lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(CGFloat v) { lineSpacing_ = v; }
    UIEdgeInsets contentInsets() const { return contentInsets_; }
    void setContentInsets(UIEdgeInsets v) { contentInsets_ = v; }
    CGFloat borderWidth() const { return borderWidth_; }
    void setBorderWidth(CGFloat width);
    std::optional<UIColor> borderColor() const { return borderColor_; }
    void setBorderColor(const UIColor& color);

    void scrollToPageForDate(std::optional<double> date, bool animated);
    void scrollToDate(std::optional<double> date, bool animated);
    void scrollToPreviousPage();
    void scrollToNextPage();
    void resetContent();
    bool isPageInRange(std::optional<double> page) const;
    bool isDateInRange(std::optional<double> date) const;
    CGSize sizeThatFits(CGSize size) const override;
    void checkHeaderButtonEnble();
    void performBoundingRectTransitionFromMonth(std::optional<double> from, std::optional<double> to, double duration);
    void reloadDataForCell(const std::shared_ptr<JQCalendarCell>& cell, const NSIndexPath& indexPath);

    void layoutSubviews() override;

    // The parts, for hosts and tests.
    const std::shared_ptr<NSCalendar>& gregorian() const { return gregorian_; }
    // Not const, because lookups fill the calculator's caches. The reference must not outlive the
    // calendar, and the calculator must already exist.
    JQCalendarCalculator& calculator() { return *calculator_; }
    const std::shared_ptr<NSDateFormatter>& formatter() const { return formatter_; }
    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    const std::shared_ptr<JQCalendarHeaderView>& headerView() const { return headerView_; }
    const std::shared_ptr<JQCalendarWeekdayView>& weekdayView() const { return weekdayView_; }
    const std::shared_ptr<UIView>& daysContainer() const { return daysContainer_; }
    const std::shared_ptr<UICollectionView>& collectionView();
    const std::shared_ptr<JQCalendarCollectionViewLayout>& collectionViewLayout() const { return collectionViewLayout_; }
    bool needsAdjustingViewFrame() const { return needsAdjustingViewFrame_; }

    // ------------------------------------------------------------ grid
    long numberOfSectionsInCollectionView(UICollectionView* collectionView) override;
    long collectionViewNumberOfItemsInSection(UICollectionView* collectionView, long section) override;
    // Through the calculator, a section stands for months after the start month and an item for
    // days after that page's head, so item 0 may belong to the previous month.
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                             const NSIndexPath& indexPath) override;
    // UIKit asks this before a tap selects a cell; on false the selection does not happen and the
    // did-select message is not sent.
    bool collectionViewShouldSelectItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) override;
    void collectionViewDidSelectItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) override;
    // The same question for deselection: false keeps the cell selected and no did-deselect message
    // follows.
    bool collectionViewShouldDeselectItemAtIndexPath(UICollectionView* collectionView,
                                                     const NSIndexPath& indexPath) override;
    void collectionViewDidDeselectItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) override;
    // targetContentOffset is both input and output: it holds the point where scrolling would come
    // to rest, and writing to it changes that point.
    void scrollViewWillEndDragging(UIScrollView* scrollView, CGPoint velocity, CGPoint* targetContentOffset) override;
    // UIKit sends this when a drag's momentum runs out, not after an animated scroll started from
    // code, so page updates for arrow scrolling cannot rely on it.
    void scrollViewDidEndDecelerating(UIScrollView* scrollView) override;

private:
    void initialize();
    void addSubviews();
    void updateWeekdayTitles();
    std::optional<double> dayStart(std::optional<double> date) const;
    bool sameMonth(std::optional<double> a, std::optional<double> b) const;
    int64_t wholeDays(double from, double to) const;
    bool canPick(const NSIndexPath& indexPath);
    std::shared_ptr<JQCalendarCell> ownMonthCell(const NSIndexPath& indexPath, bool select);

    std::weak_ptr<JQCalendarDelegate> delegate_;
    JQCalendarPlaceholderType placeholderType_ = JQCalendarPlaceholderTypeNone;
    std::optional<double> startDate_, terminalDate_, selectedDate_, currentPage_, startPage_, terminalPage_,
        originalSelectedDate_;
    bool canChoiceDate_ = true;
    // With these defaults the header, weekday row and six grid rows add up to 40 + 25 + 6 * 37.5 =
    // 290 points, and a five-row month to 252.5. Spacing and insets start at zero and would come
    // on top.
    CGFloat headerViewHeight_ = 40, weekdayViewHeight_ = 25, rowHeight_ = 37.5, lineSpacing_ = 0;
    UIEdgeInsets contentInsets_ = UIEdgeInsetsZero;
    CGFloat borderWidth_ = 0;
    std::optional<UIColor> borderColor_;

    std::shared_ptr<NSCalendar> gregorian_;
    std::shared_ptr<NSDateFormatter> formatter_;
    // Create this after gregorian_ is set, since its constructor dereferences that calendar at
    // once. If startPage_ and terminalPage_ are still empty then, it holds zero months until
    // reloadSections runs.
    std::unique_ptr<JQCalendarCalculator> calculator_;
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<JQCalendarHeaderView> headerView_;
    std::shared_ptr<JQCalendarWeekdayView> weekdayView_;
    std::shared_ptr<UIView> daysContainer_;
    std::shared_ptr<UICollectionView> collectionView_;
    std::shared_ptr<JQCalendarCollectionViewLayout> collectionViewLayout_;
    bool needsAdjustingViewFrame_ = true;
};
