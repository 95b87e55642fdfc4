#include <algorithm>
#include <set>

#include "Foundation/NSLog.h"
#include "UIKitTestSupport.h"

using namespace uikit_test;

namespace {

// A cell that counts how many were made and how often each was reused.
class CountingCell : public UITableViewCell {
    OBJC_CLASS(CountingCell, UITableViewCell)
public:
    // The table creates cells itself from the registered class, so counting in the constructor is
    // how a test learns how many it made.
    CountingCell(UITableViewCellStyle style, std::string identifier) : UITableViewCell(style, std::move(identifier)) {
        ++made;
    }
    // The base class does its own clearing first; the count is added on top.
    void prepareForReuse() override {
        UITableViewCell::prepareForReuse();
        ++reuses;
    }
    // One count for all cells, unlike reuses, which belongs to a single cell.
    static inline int made = 0;
    int reuses = 0;
};

// Rows per section given by a list; every row shows "s.r".
class Rows : public NSObject, public UITableViewDataSource, public UITableViewDelegate {
    OBJC_CLASS(Rows, NSObject)
public:
    // One entry for each section. A test that changes this after the table is shown must also
    // reload or report the inserted and deleted rows, or the table keeps working from the old
    // counts.
    std::vector<long> counts{3};
    // While this is empty, the delegate's default height is used. The header and footer functions
    // work the same way.
    std::function<CGFloat(const NSIndexPath&)> rowHeight;
    std::function<CGFloat(long)> headerHeight, footerHeight;
    std::function<std::shared_ptr<UIView>(long)> headerView;
    std::optional<std::string> headerTitle;
    // When set, the row that is selected in place of the one tapped.
    std::optional<NSIndexPath> redirectSelection;
    bool refuseSelection = false;
    // Selections and deselections in the order the delegate was told, for example "select {0, 2}"
    // for section 0, row 2.
    std::vector<std::string> events;

    long numberOfSectionsInTableView(UITableView*) override { return static_cast<long>(counts.size()); }
    // The section is used as an index without a check, so it must be below the number of sections.
    long tableViewNumberOfRowsInSection(UITableView*, long section) override { return counts[static_cast<size_t>(section)]; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* table, const NSIndexPath& ip) override {
        // The "row" identifier must be registered before the table is shown, which the fixture's
        // table makers do.
        auto cell = table->dequeueReusableCellWithIdentifierForIndexPath("row", ip);
        // Set on every request, because a reused cell still has the text of its former row.
        cell->textLabel()->setText(std::to_string(ip.section()) + "." + std::to_string(ip.row()));
        return cell;
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView*, long) override { return headerTitle; }
    CGFloat tableViewHeightForRowAtIndexPath(UITableView* t, const NSIndexPath& ip) override {
        return rowHeight ? rowHeight(ip) : UITableViewDelegate::tableViewHeightForRowAtIndexPath(t, ip);
    }
    CGFloat tableViewHeightForHeaderInSection(UITableView* t, long s) override {
        return headerHeight ? headerHeight(s) : UITableViewDelegate::tableViewHeightForHeaderInSection(t, s);
    }
    CGFloat tableViewHeightForFooterInSection(UITableView* t, long s) override {
        return footerHeight ? footerHeight(s) : UITableViewDelegate::tableViewHeightForFooterInSection(t, s);
    }
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView*, long s) override {
        return headerView ? headerView(s) : nullptr;
    }
    std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(UITableView*, const NSIndexPath& ip) override {
        // Refusing is tested first, so it wins over a redirect that is still set.
        if (refuseSelection) return std::nullopt;
        return redirectSelection.value_or(ip);
    }
    void tableViewDidSelectRowAtIndexPath(UITableView*, const NSIndexPath& ip) override {
        events.push_back("select " + ip.description());
    }
    void tableViewDidDeselectRowAtIndexPath(UITableView*, const NSIndexPath& ip) override {
        events.push_back("deselect " + ip.description());
    }
};

// The cell's box (tag 1), made on first use.
std::shared_ptr<UIView> taggedBox(UITableViewCell& cell) {
    // A reused cell already has its box. Without this lookup each reuse would add another one.
    if (auto box = cell.contentView()->viewWithTag(1)) return box;
    auto box = std::make_shared<UIView>();
    box->setTag(1);
    cell.contentView()->addSubview(box);
    return box;
}

// Fixture that shows an empty controller and holds the data source and the current table. A test
// may replace rows before calling makeTable, which connects whatever rows points to at that
// moment.
class TableViewTest : public UIKitTest {
protected:
    std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<UITableView> table;

    void SetUp() override {
        UIKitTest::SetUp();
        // The count is static, so cells made by an earlier test would otherwise be included.
        CountingCell::made = 0;
        show(root);
    }

    // A table in the middle of the screen (no safe area to adjust for).
    std::shared_ptr<UITableView> makeTable(UITableViewStyle style = UITableViewStyle::Plain, CGRect frame = CGRectMake(0, 100, 375, 500)) {
        table = std::make_shared<UITableView>(frame, style);
        // The class is registered and the data source set before the run until idle, since that
        // run lays the table out and asks for its first cells.
        table->registerClassForCellReuseIdentifier<CountingCell>("row");
        table->setDataSource(rows);
        table->setDelegate(rows);
        root->view()->addSubview(table);
        driver.runUntilIdle();
        return table;
    }

    // makeTable with self-sizing rows (estimate 44); the lines the platform
    // logged while the table was shown.
    std::vector<std::string> makeSelfSizingTable() {
        std::vector<std::string> lines;
        // The sink writes into a local vector by reference, so the previous sink must be put back
        // before this method returns.
        KVLogSink previous = KVSetLogSink([&](const std::string& line) { lines.push_back(line); });
        table = std::make_shared<UITableView>(CGRectMake(0, 100, 375, 500), UITableViewStyle::Plain);
        table->registerClassForCellReuseIdentifier<CountingCell>("row");
        // The automatic height and the estimate are both in place before the first layout, so the
        // first rows shown are already measured.
        table->setRowHeight(UITableViewAutomaticDimension);
        table->setEstimatedRowHeight(44);
        table->setDataSource(rows);
        table->setDelegate(rows);
        root->view()->addSubview(table);
        driver.runUntilIdle();
        KVSetLogSink(previous);
        return lines;
    }

    // A set ignores order and also hides duplicates, so tests check the number of visible cells
    // separately.
    std::set<std::string> shownTexts() const {
        std::set<std::string> out;
        for (const auto& cell : table->visibleCells()) out.insert(cell->textLabel()->text());
        return out;
    }
};

TEST_F(TableViewTest, HeightsOfRowsHeadersAndFootersMakeTheContentSize) {
    // One table set-up with the content height and last row's frame it must produce. Empty
    // functions and a missing title leave the defaults in force, and a tableHeader of 0 means no
    // header view.
    struct Case {
        const char* name;
        UITableViewStyle style;
        std::vector<long> counts;
        std::function<CGFloat(const NSIndexPath&)> rowHeight;
        std::function<CGFloat(long)> header, footer;
        std::optional<std::string> title;
        CGFloat tableHeader;
        CGFloat expectedHeight;
        CGRect expectedLastRow;
    };
    // Expected values are written as sums. Rows of 10, 20, 30 and 40 total 100, with the last at
    // 60. With delegate headers and footers, section 0 takes 30 + 88 + 5 = 123, and the next
    // header of 12 puts the last row at 135. In the grouped case the height 0 gives the standard
    // 18, while the tiny non-zero heights add nothing. The case that asks for counts reads the
    // table member when it is called; makeTable assigns that member before it sets the delegate,
    // so the new table answers.
    const std::vector<Case> cases = {
        {"plain defaults: 44 a row, no headers", UITableViewStyle::Plain, {3, 2}, {}, {}, {}, {}, 0, 5 * 44,
         CGRectMake(0, 4 * 44, 375, 44)},
        {"delegate row heights", UITableViewStyle::Plain, {4}, [](const NSIndexPath& ip) { return 10.0 * (ip.row() + 1); }, {}, {},
         {}, 0, 100, CGRectMake(0, 60, 375, 40)},
        {"headers and footers from the delegate", UITableViewStyle::Plain, {2, 1}, {}, [](long s) { return s == 0 ? 30.0 : 12.0; },
         [](long) { return 5.0; }, {}, 0, 30 + 88 + 5 + 12 + 44 + 5, CGRectMake(0, 30 + 88 + 5 + 12, 375, 44)},
        {"plain titles get the standard header", UITableViewStyle::Plain, {1, 1}, {}, {}, {}, "Title", 0, 2 * (28 + 44),
         CGRectMake(0, 28 + 44 + 28, 375, 44)},
        {"grouped: 0 means standard, tiny means none", UITableViewStyle::Grouped, {1, 1}, {}, [](long s) { return s == 0 ? 0.0 : 2.2250738585072014e-308; },
         [](long) { return 2.2250738585072014e-308; }, {}, 0, 18 + 88, CGRectMake(0, 18 + 44, 375, 44)},
        {"a delegate may ask for counts while answering heights", UITableViewStyle::Plain, {2, 3},
         [this](const NSIndexPath& ip) { return ip.row() == table->numberOfRowsInSection(ip.section()) - 1 ? 80.0 : 44.0; }, {}, {},
         {}, 0, 44 + 80 + 88 + 80, CGRectMake(0, 44 + 80 + 88, 375, 80)},
        {"table header view first", UITableViewStyle::Plain, {2}, {}, {}, {}, {}, 60, 60 + 88, CGRectMake(0, 60 + 44, 375, 44)},
        {"empty table", UITableViewStyle::Plain, {}, {}, {}, {}, {}, 0, 0, CGRectZero},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so nothing set by the case before remains.
        rows = std::make_shared<Rows>();
        rows->counts = c.counts;
        rows->rowHeight = c.rowHeight;
        rows->headerHeight = c.header;
        rows->footerHeight = c.footer;
        rows->headerTitle = c.title;
        // In the first case there is no table yet.
        if (table) table->removeFromSuperview();
        makeTable(c.style);
        if (c.tableHeader > 0) {
            // Given only 100 wide, to show that the table sets the width itself and keeps the
            // height.
            table->setTableHeaderView(std::make_shared<UIView>(CGRectMake(0, 0, 100, c.tableHeader)));
            driver.runUntilIdle();
            EXPECT_EQ(table->tableHeaderView()->frame(), CGRectMake(0, 0, 375, c.tableHeader)) << "stretched to the table's width";
        }
        EXPECT_DOUBLE_EQ(table->contentSize().height, c.expectedHeight);
        EXPECT_DOUBLE_EQ(table->contentSize().width, 375);
        // This is -1 for the table without sections, and the check below then skips counts.back(),
        // which is undefined on an empty vector.
        long last = static_cast<long>(c.counts.size()) - 1;
        if (last >= 0) {
            const NSIndexPath ip = NSIndexPath::indexPathForRow(c.counts.back() - 1, last);
            EXPECT_EQ(table->rectForRowAtIndexPath(ip), c.expectedLastRow);
            // A row outside the visible part has no cell, so the frame is compared only when there
            // is one.
            if (auto cell = table->cellForRowAtIndexPath(ip)) {
                EXPECT_EQ(cell->frame(), c.expectedLastRow) << "the shown cell sits at its row";
            }
        }
    }
}

TEST_F(TableViewTest, ScrollingAThousandRowsReusesAFewCells) {
    rows->counts = {1000};
    makeTable();
    // Integer division gives 11, plus 1 is 12: row 11 spans 484 to 528 and is cut by the bottom
    // edge at 500.
    const size_t onScreen = 500 / 44 + 1;  // 12 rows meet a 500-point-high view
    EXPECT_EQ(table->visibleCells().size(), onScreen);
    EXPECT_EQ(table->contentSize().height, 44000);
    const int firstBatch = CountingCell::made;
    EXPECT_EQ(firstBatch, static_cast<int>(onScreen));

    // Step down the whole table as a finger would, in jumps smaller than a screen.
    for (CGFloat y = 0; y <= 44000 - 500; y += 137) {
        table->setContentOffset(CGPointMake(0, y));
        // Each visible cell has to agree with the table on its row, text and frame. A cell reused
        // without being filled or moved again would fail here.
        for (const auto& cell : table->visibleCells()) {
            const auto ip = table->indexPathForCell(cell.get());
            ASSERT_TRUE(ip);
            ASSERT_EQ(cell->textLabel()->text(), "0." + std::to_string(ip->row()));
            ASSERT_EQ(cell->frame(), table->rectForRowAtIndexPath(*ip));
            ASSERT_EQ(cell->superview(), table);
        }
        // One more row fits when both ends are cut: at offset 40 the view reaches 540 and meets
        // rows 0 to 12, which is 13.
        ASSERT_LE(table->visibleCells().size(), onScreen + 1);
    }
    // The loop ends at 43429, the last multiple of 137 that fits, so the table is moved the
    // remaining 71 points to its end.
    table->setContentOffset(CGPointMake(0, 44000 - 500));
    EXPECT_LE(CountingCell::made, firstBatch + 2) << "cells come back from the pool";
    // The allowance of 4 leaves room for subviews that are not visible cells.
    EXPECT_LE(table->subviews().size(), onScreen + 4) << "cells that scrolled away are not kept in the tree";
    auto last = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(999, 0));
    ASSERT_TRUE(last);
    // The last row should be shown by a cell that served an earlier row.
    EXPECT_GT(std::dynamic_pointer_cast<CountingCell>(last)->reuses, 0);

    // A drag through the driver lands on rows that show what they should.
    table->setContentOffset(CGPointZero);
    driver.scroll(table, CGPointMake(0, 300));
    EXPECT_GT(table->contentOffset().y, 0);
    auto rowsShown = table->indexPathsForVisibleRows();
    ASSERT_FALSE(rowsShown.empty());
    // The first visible row must be the one found at the top edge of the visible part.
    EXPECT_EQ(rowsShown.front(), table->indexPathForRowAtPoint(CGPointMake(10, table->contentOffset().y)));
    EXPECT_TRUE(driver.findByText("0." + std::to_string(rowsShown.front().row() + 1)));
    // Row 900 begins at 39600, far beyond what one drag of this length reaches.
    EXPECT_FALSE(driver.findByText("0.900")) << "rows far below are not made";
}

// Cells stack in row order, each row over the one before, however the cells
// came to be made (a reload makes them top to bottom, a scroll back up makes
// the upper ones last), so content reaching past a row's bottom lies under
// the rows below it; section headers stay over every cell.
TEST_F(TableViewTest, CellsStackInRowOrderUnderTheHeaders) {
    rows->counts = {30};
    rows->headerHeight = [](long) { return 20.0; };
    makeTable();
    // Walks the subviews, which run from back to front, and collects the row of each cell the
    // table still places. A cell without a row is left out of the order but still counts for
    // lastCell. The variable firstHeader starts one past the last index, so the final comparison
    // holds when no header view is found.
    const auto stackedInRowOrder = [&](const std::string& when) {
        std::vector<long> order;
        size_t lastCell = 0, firstHeader = table->subviews().size();
        const auto& subviews = table->subviews();
        for (size_t i = 0; i < subviews.size(); ++i) {
            if (auto* cell = dynamic_cast<UITableViewCell*>(subviews[i].get())) {
                if (auto ip = table->indexPathForCell(cell)) order.push_back(ip->row());
                lastCell = i;
            } else if (dynamic_cast<UITableViewHeaderFooterView*>(subviews[i].get())) {
                firstHeader = std::min(firstHeader, i);
            }
        }
        EXPECT_FALSE(order.empty()) << when;
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()))
            << when << ": rows bottom to top " << ::testing::PrintToString(order);
        EXPECT_LT(lastCell, firstHeader) << when << ": the header is over the cells";
    };
    stackedInRowOrder("first shown");
    table->reloadData();
    // Forces the layout now, so the stack is examined with the cells made after the reload.
    table->layoutIfNeeded();
    stackedInRowOrder("reloaded");
    // At 400 the first visible row is 8, and at 100 it is 1. Rows 1 to 7 are therefore put back
    // after the rows below them, and must still go underneath.
    table->setContentOffset(CGPointMake(0, 400));
    table->setContentOffset(CGPointMake(0, 100));
    stackedInRowOrder("scrolled down and back up");
}

TEST_F(TableViewTest, GeometryQueriesAndScrollingToARow) {
    // Each section is 20 + 20 * 44 = 900 high, so section 1 starts at 900, its rows at 920, and
    // the content ends at 1800.
    rows->counts = {20, 20};
    rows->headerHeight = [](long) { return 20.0; };
    makeTable();
    EXPECT_EQ(table->rectForHeaderInSection(1), CGRectMake(0, 20 + 880, 375, 20));
    EXPECT_EQ(table->rectForSection(1), CGRectMake(0, 900, 375, 900));
    // A row includes its top edge but not its bottom edge: row 0 spans 20 to 64, and 64 itself
    // belongs to row 1.
    EXPECT_EQ(table->indexPathForRowAtPoint(CGPointMake(5, 20 + 43.9)), NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(table->indexPathForRowAtPoint(CGPointMake(5, 20 + 44)), NSIndexPath::indexPathForRow(1, 0));
    EXPECT_FALSE(table->indexPathForRowAtPoint(CGPointMake(5, 905))) << "a header is no row";
    EXPECT_FALSE(table->indexPathForRowAtPoint(CGPointMake(5, 5000)));

    const auto row = NSIndexPath::indexPathForRow(5, 1);  // y = 920 + 220 = 1140
    table->scrollToRowAtIndexPath(row, UITableViewScrollPosition::Top, false);
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 1140);
    // The row's bottom, 920 + 6 * 44 = 1184, is placed at the bottom of the 500-point view.
    table->scrollToRowAtIndexPath(row, UITableViewScrollPosition::Bottom, false);
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 1184 - 500);
    // The row's middle, 1140 + 22 = 1162, is placed halfway down the view.
    table->scrollToRowAtIndexPath(row, UITableViewScrollPosition::Middle, false);
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 1162 - 250);
    table->scrollToRowAtIndexPath(row, UITableViewScrollPosition::None, false);
    // The row spans 1140 to 1184 and the view shows 912 to 1412.
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 1162 - 250) << "already in view: no movement";
    table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(19, 1), UITableViewScrollPosition::Top, false);
    // Row 19 starts at 1756, but the largest offset is 1300, where the end of the content meets
    // the bottom of the view.
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 1800 - 500) << "held inside the content";
    EXPECT_TRUE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(19, 1)));
    EXPECT_FALSE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));

    // Plain headers stay pinned while their section passes under them.
    auto header = table->kvHeaderViewForSection(1);
    EXPECT_FALSE(header) << "no view and no title: nothing to pin";
}

TEST_F(TableViewTest, ATapSelectsTheRowAndTellsTheDelegate) {
    rows->counts = {5};
    makeTable();
    ASSERT_TRUE(driver.tapText("0.2"));
    EXPECT_EQ(rows->events, (std::vector<std::string>{"select {0, 2}"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath::indexPathForRow(2, 0));
    EXPECT_TRUE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0))->isSelected());
    // The highlight belongs to the touch and ends with it, while the selection stays.
    EXPECT_FALSE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0))->isHighlighted());

    // Single selection: the old row is deselected first.
    ASSERT_TRUE(driver.tapText("0.4"));
    EXPECT_EQ(rows->events, (std::vector<std::string>{"select {0, 2}", "deselect {0, 2}", "select {0, 4}"}));
    EXPECT_FALSE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0))->isSelected());
    EXPECT_NE(driver.dumpViewTree(table).find("row={0, 4} selected"), std::string::npos);

    // The delegate may redirect or refuse.
    rows->events.clear();
    // The tap lands on row 3, but the delegate answers with row 0, so row 3 appears in no event.
    rows->redirectSelection = NSIndexPath::indexPathForRow(0, 0);
    ASSERT_TRUE(driver.tapText("0.3"));
    EXPECT_EQ(rows->events, (std::vector<std::string>{"deselect {0, 4}", "select {0, 0}"}));
    rows->events.clear();
    // The redirect is still set, but refusing comes first. The earlier selection must survive a
    // refused tap.
    rows->refuseSelection = true;
    ASSERT_TRUE(driver.tapText("0.1"));
    EXPECT_TRUE(rows->events.empty());
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<NSIndexPath>{NSIndexPath::indexPathForRow(0, 0)}));

    // Selection off: taps do nothing.
    rows->refuseSelection = false;
    table->setAllowsSelection(false);
    ASSERT_TRUE(driver.tapText("0.1"));
    EXPECT_TRUE(rows->events.empty());
}

TEST_F(TableViewTest, MultipleSelectionTogglesAndADragSelectsNothing) {
    rows->counts = {30};
    makeTable();
    table->setAllowsMultipleSelection(true);
    driver.tapText("0.1");
    driver.tapText("0.3");
    // A second tap on a selected row deselects it and leaves row 3 alone.
    driver.tapText("0.1");
    EXPECT_EQ(rows->events, (std::vector<std::string>{"select {0, 1}", "select {0, 3}", "deselect {0, 1}"}));
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<NSIndexPath>{NSIndexPath::indexPathForRow(3, 0)}));

    rows->events.clear();
    auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(5, 0));
    // The table starts at y 100 on the screen, so row 5 covers 320 to 364 and this touch at 340 is
    // inside it.
    driver.touchDown(CGPointMake(100, 100 + 5 * 44 + 20));
    EXPECT_TRUE(cell->isHighlighted()) << "a touch highlights the row under it";
    // The finger goes from 340 to 260 and then to 200, far enough to become a scroll, which
    // cancels the row's highlight.
    driver.touchMove(CGPointMake(100, 100 + 5 * 44 - 60));
    driver.touchMove(CGPointMake(100, 100 + 5 * 44 - 120));
    EXPECT_FALSE(cell->isHighlighted()) << "the scroll took the touch";
    driver.touchUp();
    // Lets the scrolling come to rest, so that a late selection would also be noticed.
    driver.settle();
    EXPECT_TRUE(rows->events.empty());
}

TEST_F(TableViewTest, AControlInACellTakesItsTapInsteadOfTheRow) {
    class ButtonRows : public Rows {
    public:
        // Owned by the data source, which the fixture keeps for the whole test, so the target is
        // there when the button sends its action.
        std::shared_ptr<ActionTarget> target = std::make_shared<ActionTarget>();
        std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* t, const NSIndexPath& ip) override {
            auto cell = Rows::tableViewCellForRowAtIndexPath(t, ip);
            // Checked by tag because a reused cell brings its button along; a second button on top
            // would be wrong.
            if (!cell->contentView()->viewWithTag(7)) {
                auto button = UIButton::buttonWithType(UIButtonType::System);
                button->setTag(7);
                button->setFrame(CGRectMake(300, 5, 60, 30));
                button->setTitle("Go", UIControlStateNormal);
                button->addTarget(target, "tapped:", UIControlEventTouchUpInside);
                cell->contentView()->addSubview(button);
            }
            return cell;
        }
    };
    // Kept under its own type as well, because rows only knows the base class and the test needs
    // the target.
    auto buttonRows = std::make_shared<ButtonRows>();
    rows = buttonRows;
    rows->counts = {2};
    makeTable();
    auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
    ASSERT_TRUE(driver.tap(cell->contentView()->viewWithTag(7)));
    EXPECT_EQ(buttonRows->target->received, (std::vector<std::string>{"tapped:"}));
    EXPECT_TRUE(rows->events.empty());
    // The same row still reacts when the tap is on its text and not on the button.
    ASSERT_TRUE(driver.tapText("0.1"));
    EXPECT_EQ(rows->events, (std::vector<std::string>{"select {0, 1}"}));
}

TEST_F(TableViewTest, SelectionGoesThroughTheDelegatesMethodTableWhenItHasAnEntry) {
    class HookedRows : public Rows {
        OBJC_CLASS(HookedRows, Rows)
    };
    // The entry goes on the subclass, so plain Rows delegates in other tests are not affected by
    // it.
    HookedRows::class_()->addInstanceMethod(
        "tableView:didSelectRowAtIndexPath:",
        objc::IMP::of<UITableViewDidSelectRowSig>([](NSObject* self, UITableView* t, const NSIndexPath& ip) {
            auto& r = dynamic_cast<HookedRows&>(*self);
            r.events.push_back("hook " + ip.description());
            // Passes the call on to the C++ method, which is why "select" follows "hook" in the
            // events. Without this the ordinary callback would be lost.
            r.tableViewDidSelectRowAtIndexPath(t, ip);
        }));
    rows = std::make_shared<HookedRows>();
    rows->counts = {2};
    makeTable();
    ASSERT_TRUE(driver.tapText("0.1"));
    EXPECT_EQ(rows->events, (std::vector<std::string>{"hook {0, 1}", "select {0, 1}"}));

    // setDelegate: is itself replaceable through the table's class.
    auto original = UITableView::class_()->instanceMethod("setDelegate:");
    int calls = 0;
    // The replacement captures local variables by reference, and the class is shared by every
    // table in the process. The original entry must therefore be restored before the test ends.
    UITableView::class_()->addInstanceMethod(
        "setDelegate:", objc::IMP::of<UITableViewSetDelegateSig>([&](NSObject* self, const std::shared_ptr<UITableViewDelegate>& d) {
            ++calls;
            objc::callIMP<UITableViewSetDelegateSig>(original, self, d);
        }));
    // Clearing the delegate goes through the replaced entry too, which passes the null on to the
    // original.
    table->setDelegate(nullptr);
    UITableView::class_()->addInstanceMethod("setDelegate:", original);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(table->delegate());
}

TEST_F(TableViewTest, InsertingAndDeletingRowsKeepsSelectionWithItsRow) {
    rows->counts = {4};
    makeTable();
    table->selectRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0), false, UITableViewScrollPosition::None);
    EXPECT_TRUE(rows->events.empty()) << "programmatic selection tells the delegate nothing";

    // The data source has to give the new count before the updates end, because the table then
    // works out its rows again.
    rows->counts = {6};
    table->beginUpdates();
    table->insertRowsAtIndexPaths({NSIndexPath::indexPathForRow(0, 0), NSIndexPath::indexPathForRow(1, 0)}, UITableViewRowAnimation::Automatic);
    table->endUpdates();
    // Two rows went in above the selected row 2, which makes it row 4.
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath::indexPathForRow(4, 0));
    EXPECT_DOUBLE_EQ(table->contentSize().height, 6 * 44);
    EXPECT_EQ(table->visibleCells().size(), 6u);
    EXPECT_TRUE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(4, 0))->isSelected());

    rows->counts = {3};
    // The index paths are unsorted and refer to the rows as they were before any deletion. Of rows
    // 0 to 5, the rows 0, 2 and 5 go; two of them were above the selected row 4, which becomes row
    // 2.
    table->deleteRowsAtIndexPaths({NSIndexPath::indexPathForRow(0, 0), NSIndexPath::indexPathForRow(5, 0), NSIndexPath::indexPathForRow(2, 0)},
                                  UITableViewRowAnimation::Fade);
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath::indexPathForRow(2, 0));
    EXPECT_EQ(table->visibleCells().size(), 3u);
    // The texts are numbered from 0 again, so the remaining cells were filled for their new rows.
    EXPECT_EQ(shownTexts(), (std::set<std::string>{"0.0", "0.1", "0.2"}));

    table->deleteRowsAtIndexPaths({NSIndexPath::indexPathForRow(2, 0)}, UITableViewRowAnimation::None);
    rows->counts = {2};
    table->reloadData();
    // The deleted row was the selected one, and the selection must not pass to another row.
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
}

TEST_F(TableViewTest, HeaderViewsAreAskedForAndPinnedInThePlainStyle) {
    rows->counts = {20, 20};
    rows->headerHeight = [](long) { return 30.0; };
    // Gives each section a label with its own text, so that findByText can tell the headers apart.
    rows->headerView = [](long s) {
        auto label = std::make_shared<UILabel>();
        label->setText("Header " + std::to_string(s));
        return label;
    };
    makeTable();
    EXPECT_TRUE(driver.findByText("Header 0"));
    // Section 1 starts at 30 + 20 * 44 = 910, while the view shows only the first 500 points.
    EXPECT_FALSE(driver.findByText("Header 1")) << "section 1 starts below the visible part";
    table->setContentOffset(CGPointMake(0, 200));
    auto header0 = table->kvHeaderViewForSection(0);
    ASSERT_TRUE(header0);
    // Frames are in content coordinates, so a header pinned to the top has the content offset as
    // its y.
    EXPECT_DOUBLE_EQ(header0->frame().origin.y, 200) << "pinned to the top while its rows pass";
    // The last subview is drawn on top.
    EXPECT_EQ(table->subviews().back(), header0) << "over the cells";
    // The offset is 900 and the next header starts at 910. Header 0 has to end there, so it sits
    // at 880, 20 points above the top edge.
    table->setContentOffset(CGPointMake(0, 30 + 880 - 10));
    EXPECT_DOUBLE_EQ(table->kvHeaderViewForSection(0)->frame().origin.y, 880) << "pushed up by the next section";
    EXPECT_TRUE(driver.findByText("Header 1"));

    // A second data source, connected to a new table, since the style is chosen when a table is
    // created.
    auto grouped = std::make_shared<Rows>();
    grouped->counts = {2, 2};
    grouped->headerHeight = [](long) { return 30.0; };
    grouped->headerView = rows->headerView;
    rows = grouped;
    table->removeFromSuperview();
    makeTable(UITableViewStyle::Grouped);
    table->setContentOffset(CGPointMake(0, 10));
    ASSERT_TRUE(table->kvHeaderViewForSection(0));
    // The header stays at its place in the content, so at offset 10 its upper part is out of view.
    EXPECT_DOUBLE_EQ(table->kvHeaderViewForSection(0)->frame().origin.y, 0) << "grouped headers scroll with their rows";
}

TEST_F(TableViewTest, StandardCellStylesLayOutTheirParts) {
    // These cells are used without a table, so the test gives them a frame and asks for the layout
    // itself.
    auto value1 = std::make_shared<UITableViewCell>(UITableViewCellStyle::Value1, "v");
    value1->setFrame(CGRectMake(0, 0, 375, 44));
    value1->textLabel()->setText("Name");
    value1->detailTextLabel()->setText("Detail");
    value1->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    value1->layoutIfNeeded();
    const CGRect content = value1->contentView()->frame();
    EXPECT_LT(content.size.width, 375 - 15) << "the accessory takes its room";
    // The detail text ends 15 points before the content's right edge, matching the 15 before the
    // title on the left.
    EXPECT_NEAR(CGRectGetMaxX(value1->detailTextLabel()->frame()), content.size.width - 15, 0.5) << "detail on the right";
    EXPECT_DOUBLE_EQ(value1->textLabel()->frame().origin.x, 15);
    EXPECT_LT(CGRectGetMaxX(value1->textLabel()->frame()), value1->detailTextLabel()->frame().origin.x);

    auto subtitle = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "s");
    subtitle->setFrame(CGRectMake(0, 0, 375, 60));
    subtitle->textLabel()->setText("Title");
    subtitle->detailTextLabel()->setText("Subtitle");
    subtitle->layoutIfNeeded();
    // The two labels touch, with the subtitle starting where the title ends.
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(subtitle->textLabel()->frame()), subtitle->detailTextLabel()->frame().origin.y);
    // The space above the title equals the space below the subtitle, so the pair is centred in the
    // height of 60.
    EXPECT_NEAR(subtitle->textLabel()->frame().origin.y, 60 - CGRectGetMaxY(subtitle->detailTextLabel()->frame()), 1);

    auto plain = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "d");
    EXPECT_FALSE(plain->detailTextLabel()) << "the default style has no detail label";

    // Only the visible part of a cell is drawn: separators are ordinary subviews.
    rows->counts = {3};
    makeTable();
    auto first = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    EXPECT_FALSE(first->kvSeparatorView()->isHidden());
    EXPECT_DOUBLE_EQ(first->kvSeparatorView()->frame().origin.x, 15);
    // Changing the style must also reach cells that are already on screen.
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    EXPECT_TRUE(first->kvSeparatorView()->isHidden());
}

TEST_F(TableViewTest, SelfSizingRowsTakeTheHeightOfTheirConstraints) {
    class TallRows : public Rows {
    public:
        std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* t, const NSIndexPath& ip) override {
            auto cell = t->dequeueReusableCellWithIdentifierForIndexPath("row", ip);
            // Remaking replaces the box's earlier constraints. A reused cell would otherwise keep
            // the height of its former row beside the new one.
            KVLayout::remake(taggedBox(*cell), [&](KVConstraintMaker& m) {
                m.top.equalTo(cell->contentView()).offset(10);
                m.left.equalTo(cell->contentView()).offset(15);
                // The offset is negative because the box ends above the content's bottom edge.
                // Top, height and bottom form a chain that fixes the row's height: 10 + 162 + 10 =
                // 182 for row 0 and 10 + 40 + 10 = 60 for the others.
                m.bottom.equalTo(cell->contentView()).offset(-10);
                m.width.equalTo(50);
                m.height.equalTo(ip.row() == 0 ? 162 : 40);
            });
            return cell;
        }
    };
    rows = std::make_shared<TallRows>();
    rows->counts = {3};
    // Measuring lays a row out at heights too low for its chain of required
    // constraints: those trials are no broken layout, and the rows shown at
    // the measured heights (not a hair short of them) hold every constraint.
    const std::vector<std::string> lines = makeSelfSizingTable();
    for (const auto& line : lines) EXPECT_EQ(line.find(kKVUnsatisfiableConstraintsMessage), std::string::npos) << line;
    for (const auto& cell : table->visibleCells())
        EXPECT_GE(cell->contentView()->viewWithTag(1)->frame().size.height, 40) << "the box keeps its height";
    EXPECT_NEAR(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).size.height, 182, 0.01);
    EXPECT_NEAR(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)).size.height, 60, 0.01);
    // The tolerance is wider than for a single row because three measured heights are added up.
    EXPECT_NEAR(table->contentSize().height, 182 + 60 + 60, 0.05);

    // With an estimate of 0 the constraints no longer decide the height, and the rows go back to
    // 44 each.
    table->setEstimatedRowHeight(0);
    table->reloadData();
    EXPECT_DOUBLE_EQ(table->contentSize().height, 3 * 44) << "no estimate: self-sizing is off";
}

// A row whose constraints hold at no height at all is still reported, by the
// layout that shows it.
TEST_F(TableViewTest, ASelfSizingRowThatFitsNoHeightIsReportedWhenShown) {
    class ImpossibleRows : public Rows {
    public:
        std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* t,
                                                                        const NSIndexPath& ip) override {
            auto cell = t->dequeueReusableCellWithIdentifierForIndexPath("row", ip);
            KVLayout::remake(taggedBox(*cell), [&](KVConstraintMaker& m) {
                m.top.equalTo(cell->contentView()).offset(10);
                m.left.equalTo(cell->contentView()).offset(15);
                m.width.equalTo(50);
                // A height of exactly 40 and one of at least 60 contradict each other whatever the
                // row's height is, so measuring cannot find one that fits.
                m.height.equalTo(40);
                m.height.greaterThanOrEqualTo(60);
                m.bottom.equalTo(cell->contentView()).offset(-10);
            });
            return cell;
        }
    };
    rows = std::make_shared<ImpossibleRows>();
    rows->counts = {1};
    const std::vector<std::string> lines = makeSelfSizingTable();
    const auto conflicts = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find(kKVUnsatisfiableConstraintsMessage) != std::string::npos;
    });
    // At least one and not exactly one, because more than one layout may report the conflict.
    EXPECT_GE(conflicts, 1);
}

TEST_F(TableViewTest, DequeuingNeedsARegistrationAndHeaderFootersAreReused) {
    makeTable();
    // For an unknown identifier this form returns null, while the form with an index path throws.
    EXPECT_FALSE(table->dequeueReusableCellWithIdentifier("nobody"));
    EXPECT_THROW(table->dequeueReusableCellWithIdentifierForIndexPath("nobody", NSIndexPath::indexPathForRow(0, 0)),
                 objc::NSException);
    table->registerClassForHeaderFooterViewReuseIdentifier(UITableViewHeaderFooterView::class_(), "hf");
    auto first = table->dequeueReusableHeaderFooterViewWithIdentifier("hf");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->reuseIdentifier(), "hf");
    first->contentView()->setBackgroundColor(UIColor::redColor());

    rows->counts = {40, 40};
    rows->headerHeight = [](long) { return 20.0; };
    // Takes its view from the table on each request, so one that has gone back to the pool can be
    // used again. It reads the table member when called.
    rows->headerView = [&](long) -> std::shared_ptr<UIView> { return table->dequeueReusableHeaderFooterViewWithIdentifier("hf"); };
    table->reloadData();
    auto h0 = table->headerViewForSection(0);
    ASSERT_TRUE(h0);
    // Section 0 is 20 + 40 * 44 = 1780 high. At 1785 it is out of view, and the header of section
    // 1, from 1780 to 1800, is partly visible.
    table->setContentOffset(CGPointMake(0, 20 + 40 * 44 + 5));
    auto h1 = table->headerViewForSection(1);
    ASSERT_TRUE(h1);
    EXPECT_FALSE(table->headerViewForSection(0));
    // Compares pointers, so an equal but newly made header would fail.
    EXPECT_EQ(h1, h0) << "the header of section 0 went to the pool and came back for section 1";
}

}  // namespace
