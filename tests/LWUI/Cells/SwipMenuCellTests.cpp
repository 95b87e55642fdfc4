/*
 * Checks a table cell whose content slides left to uncover a menu at the right edge, by dragging
 * and tapping it in a window. Tests move the content through release(), expandMenu() or the scroll
 * view's offset, then compare what must agree: the open flag, the offset, the tap cover and the
 * notices sent to the delegate. Closing by a tap is animated, so the driver has to settle before
 * the offset is read.
 */
#include <gtest/gtest.h>

#include "LWUI/Cells/LWSwipMenuCell.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/TestSupport.h"

namespace {

class MenuCell : public LWSwipMenuCell {
public:
    // The button comes from a default member initializer, which runs before this body, so it can
    // be used here.
    MenuCell() : LWSwipMenuCell(UITableViewCellStyle::Default, "menu") {
        auto title = std::make_shared<UILabel>(CGRectMake(15, 0, 200, 60));
        title->setText("消息");
        scrollContentView()->addSubview(title);
        auto time = std::make_shared<UILabel>(CGRectMake(255, 0, 105, 60));
        time->setText("昨天 21:30");
        time->setTextAlignment(NSTextAlignmentRight);
        time->setTextColor(UIColor::grayColor());
        scrollContentView()->addSubview(time);
        deleteButton->setTitle("删除", UIControlStateNormal);
        deleteButton->setBackgroundColor(UIColor::redColor());
        menuContentView()->addSubview(deleteButton);
    }
    void layoutSubviews() override {
        LWSwipMenuCell::layoutSubviews();
        // The base class lays out first because the button copies the menu's bounds as that pass
        // leaves them.
        deleteButton->setFrame(menuContentView()->bounds());
    }
    // Only the width shows in the result: the height is 0 here, yet the menu measures 80 by 60 in
    // a cell 60 high.
    CGSize menuSize() const override { return CGSizeMake(80, 0); }
    std::shared_ptr<UIButton> deleteButton = std::make_shared<UIButton>();
};

class Notices : public LWSwipMenuCellProtocol {
public:
    void swipMenuCellExpanded(LWSwipMenuCell*, bool expanded) override { expandedNotices.push_back(expanded); }
    std::vector<bool> expandedNotices;
};

class LWSwipMenuCellTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        cell = std::make_shared<MenuCell>();
        cell->setFrame(CGRectMake(0, 100, 375, 60));
        cell->setSwipDelegate(notices);
        window->addSubview(cell);
        cell->layoutIfNeeded();
    }
    void TearDown() override {
        KVTestDriver::resetUIState();
        driver.settle(30);
    }
    // Pulls the content to `offset` and lets go without coasting.
    void release(CGFloat offset) {
        // For an offset of 80 the finger goes 300, 290, 210, 220: ten points too far and then
        // back, so the net travel is exactly 80.
        driver.touchDown(CGPointMake(300, 130));
        driver.touchMove(CGPointMake(290, 130));
        driver.touchMove(CGPointMake(290 - offset, 130));
        driver.advance(0.5);  // held still: no speed left at the release
        driver.touchMove(CGPointMake(300 - offset, 130));
        driver.advance(0.5);
        driver.touchUp();
        driver.settle();
    }
    std::shared_ptr<Notices> notices = std::make_shared<Notices>();
    std::shared_ptr<MenuCell> cell;
    std::shared_ptr<UIWindow> window;
    KVTestDriver driver;
};

}  // namespace

TEST_F(LWSwipMenuCellTest, ReleasingAtTheMenuWidthClosesAndOnePointFurtherOpens) {
    struct Case {
        CGFloat offset;
        bool open;
    } cases[] = {{80, false}, {81, true}, {20, false}, {-40, false}};
    for (const auto& c : cases) {
        // Each case starts from a closed row. Hiding sends a notice even when the row is closed
        // already, so back() below has an element to read.
        cell->hideMenu();
        driver.settle();
        release(c.offset);
        EXPECT_EQ(cell->isMenuExpaned(), c.open) << c.offset;
        EXPECT_EQ(cell->scrollView()->contentOffset().x, c.open ? 80 : 0) << c.offset;
        EXPECT_EQ(cell->scrollContentViewTapView()->superview() != nullptr, c.open) << c.offset;
        EXPECT_EQ(notices->expandedNotices.back(), c.open) << c.offset;
    }
}

TEST_F(LWSwipMenuCellTest, ATapOnTheOpenRowsContentClosesItWithAnimation) {
    cell->expandMenu();
    EXPECT_EQ(cell->scrollView()->contentOffset().x, 80);
    notices->expandedNotices.clear();
    ASSERT_TRUE(driver.tapText("消息"));
    // Notice, flag and cover change as soon as the tap is handled; only the offset has to wait for
    // the animation.
    EXPECT_EQ(notices->expandedNotices, (std::vector<bool>{false}));
    EXPECT_FALSE(cell->isMenuExpaned());
    EXPECT_EQ(cell->scrollContentViewTapView()->superview(), nullptr);
    driver.settle();
    EXPECT_EQ(cell->scrollView()->contentOffset().x, 0);

    // Closed, a tap reaches no cover; closing again is still heard.
    cell->hideMenu();
    EXPECT_EQ(notices->expandedNotices, (std::vector<bool>{false, false}));
}

TEST_F(LWSwipMenuCellTest, TheMenuStaysAtTheRightEdgeForEveryOffset) {
    for (CGFloat x : {0.0, 10.0, 40.0, 79.0, 80.0}) {
        cell->scrollView()->setContentOffset(CGPointMake(x, 0));
        const auto menu = cell->menuContentView();
        // Measured in the cell's coordinates, where a menu that moved with the content would show
        // a different x for each offset.
        EXPECT_EQ(menu->convertRectToView(menu->bounds(), cell.get()), CGRectMake(375 - 80, 0, 80, 60)) << x;
    }
    cell->scrollView()->setContentOffset(CGPointMake(-30, 0));
    EXPECT_EQ(cell->scrollView()->contentOffset().x, 0) << "never to the right of its rest";
}

TEST_F(LWSwipMenuCellTest, AnOpenRowBesideAClosedOneLooksFinished) {
    auto closed = std::make_shared<MenuCell>();
    // The first row ends at 160, which leaves a gap of one point. The touches below hit the middle
    // of each row's height, 130 and 191, and x 335 is the middle of the menu's 295 to 375.
    closed->setFrame(CGRectMake(0, 161, 375, 60));
    window->addSubview(closed);
    closed->layoutIfNeeded();
    release(120);
    ASSERT_TRUE(cell->isMenuExpaned());
    // A touch at the right edge reaches the open row's button; the closed
    // row's content still covers its own.
    EXPECT_EQ(window->hitTest(CGPointMake(335, 130), nullptr), cell->deleteButton);
    EXPECT_NE(window->hitTest(CGPointMake(335, 191), nullptr), closed->deleteButton);
    ASSERT_TRUE(driver.renderToPNG((kvtest::pictureDir("LWUI") / "swipe-menu-cell.png").string()));
}
