/*
 * Checks table rows that slide left to uncover a menu. Rows plays data source, table delegate and
 * swipe delegate in one, keeps a RowCell per row and logs selections and menu notices. SetUp loads
 * and lays out the table, which fills the cells that tests then read directly. A test drags a row
 * with swipe or calls expandMenu and hideMenu, then compares the scroll offset, the open state and
 * the log. Rows also closes other open rows from inside the opened notice.
 */
#include "ControlsTestSupport.h"
#include "JQUI/Controls/JQSwipMenuCell.h"
#include "UIKit/UITableView.h"

using controls_test::ControlsTest;

namespace {

// A row with a title and a 120-point menu holding a delete button.
class RowCell : public JQSwipMenuCell {
public:
    RowCell() : JQSwipMenuCell(UITableViewCellStyle::Default, "row") {
        title = std::make_shared<UILabel>(CGRectMake(15, 0, 200, 60));
        scrollContentView()->addSubview(title);
        deleteButton = std::make_shared<UIButton>(CGRectMake(0, 0, 120, 60));
        deleteButton->setTitle("删除", UIControlStateNormal);
        deleteButton->setBackgroundColor(UIColor::redColor());
        menuContentView()->addSubview(deleteButton);
    }
    void layoutSubviews() override {
        // The base class goes first, because the button copies the bounds of the menu view.
        JQSwipMenuCell::layoutSubviews();
        deleteButton->setFrame(menuContentView()->bounds());
    }
    // Gives the base class the menu width through a field, so a test can set it to 0 on a live
    // cell.
    CGSize menuSize() const override { return CGSizeMake(menuWidth, 60); }
    CGFloat menuWidth = 120;
    std::shared_ptr<UILabel> title;
    std::shared_ptr<UIButton> deleteButton;
};

// Holds exactly three cells, matching the row count it returns, and creates each on first request.
// The table gets the same object for a row again later, so menu state and title stay with it.
class Rows : public UITableViewDataSource, public UITableViewDelegate, public JQSwipMenuCellProtocol {
public:
    long tableViewNumberOfRowsInSection(UITableView*, long) override { return 3; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView*, const NSIndexPath& ip) override {
        auto cell = cells[ip.row()];
        if (!cell) {
            cell = std::make_shared<RowCell>();
            cell->title->setText("订单" + std::to_string(ip.row()));
            // Needs self to be set before the first reload: a null pointer here would leave the
            // cells without a swipe delegate.
            cell->setSwipDelegate(self.lock());
            cells[ip.row()] = cell;
        }
        return cell;
    }
    CGFloat tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath&) override { return 60; }
    void tableViewDidSelectRowAtIndexPath(UITableView*, const NSIndexPath& ip) override { selected.push_back(ip.row()); }
    void swipMenuCellWillExpand(JQSwipMenuCell* cell, bool expand) override {
        notices.push_back(std::string(expand ? "will open " : "will close ") + title(cell));
    }
    void swipMenuCellExpanded(JQSwipMenuCell* cell, bool expanded) override {
        notices.push_back(std::string(expanded ? "opened " : "closed ") + title(cell));
        // One open row at a time.
        if (expanded)
            for (auto& other : cells)
                if (other && other.get() != cell && other->isMenuExpaned()) other->hideMenu();
    }
    // The cast holds because the only cells given this delegate are the RowCells created above.
    static std::string title(JQSwipMenuCell* cell) { return static_cast<RowCell*>(cell)->title->text(); }

    // Weak, because an owning pointer to itself would keep the object alive for good.
    std::weak_ptr<Rows> self;
    std::shared_ptr<RowCell> cells[3];
    std::vector<long> selected;
    std::vector<std::string> notices;
};

class SwipMenuCellTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        rows = std::make_shared<Rows>();
        // Must come before the table asks for its cells, since they take their delegate from this
        // pointer.
        rows->self = rows;
        table = std::make_shared<UITableView>(CGRectMake(0, 100, 375, 400));
        table->setDataSource(rows);
        table->setDelegate(rows);
        root->addSubview(table);
        table->reloadData();
        table->layoutIfNeeded();
        driver.runUntilIdle();
    }
    // Drags row `row`'s content left by `distance` points and lets go.
    void swipe(long row, CGFloat distance) {
        const CGFloat y = 100 + 60 * static_cast<CGFloat>(row) + 30;
        driver.pan(CGPointMake(300, y), CGPointMake(300 - distance, y), 0.5, 20);
        driver.settle();
    }
    std::shared_ptr<Rows> rows;
    std::shared_ptr<UITableView> table;
};

}  // namespace

// The menu is 120 points wide. Dragging 110 is not enough and springs back to 0, while 135 opens
// and comes to rest at 120 rather than at the dragged distance.
TEST_F(SwipMenuCellTest, AReleaseOpensOnlyPastTheFullMenuWidth) {
    struct Case {
        const char* record;
        CGFloat drag;
        bool open;
        CGFloat offset;
    } cases[] = {
        {"a short swipe snaps back", 40, false, 0},
        {"short of the full width closes", 110, false, 0},
        {"past the full width opens at it", 135, true, 120},
        {"a drag to the right stays closed", -60, false, 0},
    };
    for (const auto& c : cases) {
        auto cell = rows->cells[0];
        // The cases share one cell, so each starts by closing what the previous one may have
        // opened.
        cell->hideMenu();
        driver.settle();
        swipe(0, c.drag);
        EXPECT_EQ(cell->isMenuExpaned(), c.open) << c.record;
        EXPECT_EQ(cell->scrollView()->contentOffset().x, c.offset) << c.record;
        // The menu stays pinned at the cell's right edge.
        const auto menu = cell->menuContentView();
        // Converted into the cell's coordinates, the scroll offset is taken into account, so the
        // result has to be 255 whether the row is open or closed.
        EXPECT_EQ(menu->convertRectToView(menu->bounds(), cell.get()).origin.x, 375 - 120) << c.record;
    }
}

TEST_F(SwipMenuCellTest, TheDelegateHearsEverySwipeAndKeepsOneRowOpen) {
    swipe(0, 140);
    ASSERT_TRUE(rows->cells[0]->isMenuExpaned());
    EXPECT_TRUE(driver.findByText("删除"));
    rows->notices.clear();
    swipe(1, 140);
    // Row 0 closes only after row 1 has opened, and since hideMenu is called from code there is no
    // \"will close\" notice for it.
    EXPECT_EQ(rows->notices, (std::vector<std::string>{"will open 订单1", "opened 订单1", "closed 订单0"}));
    EXPECT_FALSE(rows->cells[0]->isMenuExpaned());
    EXPECT_EQ(rows->cells[0]->scrollView()->contentOffset().x, 0);

    rows->notices.clear();
    rows->cells[2]->hideMenu();  // already closed: still heard
    rows->cells[2]->expandMenu();
    EXPECT_EQ(rows->cells[2]->scrollView()->contentOffset().x, 120) << "at once, without animation";
    // Neither call from code sends a \"will\" notice. Opening row 2 closes row 1, which the
    // earlier swipe had left open.
    EXPECT_EQ(rows->notices, (std::vector<std::string>{"closed 订单2", "opened 订单2", "closed 订单1"}));
}

TEST_F(SwipMenuCellTest, TapsOnTheContentReachTheTableAndTheMenuButtonItsAction) {
    ASSERT_TRUE(driver.tapText("订单1"));
    EXPECT_EQ(rows->selected, (std::vector<long>{1}));
    int deleted = 0;
    rows->cells[1]->deleteButton->addActionForControlEvents([&](UIControl&) { ++deleted; }, UIControlEventTouchUpInside);
    swipe(1, 140);
    ASSERT_TRUE(driver.tap(rows->cells[1]->deleteButton));
    EXPECT_EQ(deleted, 1);
    // Comparing the whole list shows that the swipe did not select the row either; the only entry
    // is from the first tap.
    EXPECT_EQ(rows->selected, (std::vector<long>{1})) << "the menu's tap selects no row";
}

TEST_F(SwipMenuCellTest, WithoutAMenuWidthTheContentNeverMoves) {
    auto cell = rows->cells[0];
    cell->menuWidth = 0;
    // Changing the plain field tells the cell nothing, so a new layout has to be requested for the
    // width of 0 to take effect.
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    swipe(0, 150);
    EXPECT_FALSE(cell->isMenuExpaned());
    EXPECT_EQ(cell->scrollView()->contentOffset().x, 0);
}

TEST_F(SwipMenuCellTest, TheOpenRowLooksFinished) {
    // Opens the middle row, so the picture has a closed row above and below it for comparison.
    swipe(1, 140);
    ASSERT_TRUE(driver.renderToPNG(picture("swipe-menu-cell.png")));
}
