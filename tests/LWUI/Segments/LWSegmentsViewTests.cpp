/*
 * Checks a strip of selectable cells in its horizontal and vertical forms: selection by touch and
 * by code, swipe progress, centring, reloading and layout. The fixture puts a horizontal bar in a
 * window and feeds it from a Source, whose count and sizes a test may change before it calls
 * reloadData. Input arrives either as simulated touches, at points that assume the default cell
 * size, or as direct calls on the bar. The Delegate and LoggingAnimator logs are compared whole
 * and in order, so an extra message fails a test as surely as a missing one; for cells only the
 * latest degree is read.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "UIKit/KVTestDriver.h"
#include "LWUI/Segments/LWHorizontalSegmentsView.h"
#include "LWUI/Segments/LWSegmentsView.h"
#include "LWUI/Segments/LWVerticalSegmentsView.h"

namespace {

// A cell that remembers the selection degrees it was given.
class RecordingCell : public LWSegmentsCellView {
    OBJC_CLASS(RecordingCell, LWSegmentsCellView)
public:
    // Keeps the degree alone, so the tests here cannot tell an animated update from an immediate
    // one.
    void updateBySwitchPercent(double percent, bool animated) override { percents.push_back(percent); }
    std::vector<double> percents;
};

// Supplies a settable number of cells. Five cells at the fallback width of 75 fill the fixture's
// 375 wide bar exactly, which keeps it unscrolled and lets touch() compute positions.
class Source : public LWSegmentsViewDatasource {
public:
    size_t count = 5;
    std::vector<CGSize> sizes;
    int cellsMade = 0;
    size_t numberOfCellsInSegementsView(LWSegmentsView*) override { return count; }
    std::shared_ptr<LWSegmentsCellView> segmentsViewCellForIndex(LWSegmentsView*, size_t) override {
        ++cellsMade;
        return std::make_shared<RecordingCell>();
    }
    CGSize segmentsViewCellSizeForIndex(LWSegmentsView*, size_t index) override {
        // An index past the end of sizes gets the fallback, so a test that leaves sizes empty has
        // uniform cells.
        return index < sizes.size() ? sizes[index] : CGSizeMake(75, 49);
    }
};

// Logs each message as a word and an index, in arrival order, and answers whether a cell may be
// selected.
class Delegate : public LWSegmentsViewDelegate {
public:
    std::vector<std::string> events;
    std::map<size_t, bool> refuse;
    bool segmentsViewShouldSelectedAtIndex(LWSegmentsView*, size_t index) override {
        events.push_back("should " + std::to_string(index));
        // Looking up an index not in the map inserts false, so a cell is allowed unless a test has
        // refused it.
        return !refuse[index];
    }
    void segmentsViewDidSelectedAtIndex(LWSegmentsView*, size_t index) override {
        events.push_back("did " + std::to_string(index));
    }
    void segmentsViewDidUnSelectedAtIndex(LWSegmentsView*, size_t index) override {
        events.push_back("unselected " + std::to_string(index));
    }
    void segmentsViewReSelectedAtIndex(LWSegmentsView*, size_t index) override {
        events.push_back("reselected " + std::to_string(index));
    }
};

// An indicator that logs what the bar tells it.
class LoggingAnimator : public LWSegmentsViewAnimator {
    OBJC_CLASS(LoggingAnimator, LWSegmentsViewAnimator)
public:
    void moveSegmentFromToPercentAnimated(size_t from, size_t to, double percent, bool animated) override {
        // A missing start index is written as -1, and the degree is cut to four characters: 0.25
        // prints as 0.250000 and is logged as "0.25".
        calls.push_back("move " + std::to_string(from == NSNotFound ? -1 : long(from)) + ">" + std::to_string(to) + " " +
                        std::to_string(percent).substr(0, 4));
    }
    void moveToIndex(size_t index, bool animated) override {
        calls.push_back("to " + std::to_string(index) + (animated ? " animated" : ""));
    }
    void hide() override { calls.push_back("hide"); }
    void show() override { calls.push_back("show"); }
    std::vector<std::string> calls;
};

class LWSegmentsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        bar = LWHorizontalSegmentsView::initWithSelectedIndex(0);
        bar->setFrame(CGRectMake(0, 700, 375, 49));
        // The delegate goes in before the data source, so a message sent while the first cells
        // load would be logged; the initial selection test relies on this.
        bar->setSegmentsDelegate(delegate);
        bar->setSegmentsDataSource(source);
        window->addSubview(bar);
        driver.runUntilIdle();
    }
    void TearDown() override {
        KVTestDriver::resetUIState();
        driver.settle();
    }
    // Throws if the index has no cell or the cell is not a RecordingCell. Call it again after
    // reloadData, which asks the source for new cells.
    RecordingCell& cell(size_t i) { return dynamic_cast<RecordingCell&>(*bar->segmentCells().at(i)); }
    // Finger down on one cell, up on another.
    void touch(size_t down, size_t up) {
        // With 75 wide cells and no scrolling, 75 * i + 30 lies inside cell i: cell 2 spans 150 to
        // 225 and is touched at 180. The height 720 lies within the bar's 700 to 749. Other sizes
        // or a scrolled bar would make this hit the wrong cell.
        driver.touchDown(CGPointMake(75 * down + 30, 720));
        // Sampled while the finger is still down, because the highlight is expected to be gone
        // after release.
        downHighlighted = cell(down).isHilighted();
        driver.touchMove(CGPointMake(75 * up + 30, 720));
        driver.touchUp();
    }

    std::shared_ptr<Source> source = std::make_shared<Source>();
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<LWHorizontalSegmentsView> bar;
    KVTestDriver driver;
    bool downHighlighted = false;
};

TEST_F(LWSegmentsViewTest, InitialSelectionTakesEffectWhenTheDataSourceArrivesWithoutTellingTheDelegate) {
    ASSERT_EQ(bar->segmentCells().size(), 5u);
    EXPECT_EQ(bar->selectedIndex(), 0);
    EXPECT_TRUE(cell(0).isSelected());
    for (size_t i = 1; i < 5; ++i) EXPECT_FALSE(cell(i).isSelected()) << i;
    EXPECT_EQ(cell(0).percents.back(), 1.0);
    EXPECT_TRUE(delegate->events.empty());
    // Cells laid left to right at the sizes the data source answers.
    EXPECT_EQ(cell(3).frame(), CGRectMake(225, 0, 75, 49));
    EXPECT_EQ(bar->contentSize(), CGSizeMake(375, 49));
}

TEST_F(LWSegmentsViewTest, AnIllegalStoredIndexIsDroppedAtReload) {
    // Index 7 is stored while there are no cells to check it against; the five cells that come
    // with the data source make it illegal, and it becomes -1.
    auto other = LWHorizontalSegmentsView::initWithSelectedIndex(7);
    other->setSegmentsDataSource(source);
    EXPECT_EQ(other->selectedIndex(), -1);
    for (const auto& c : other->segmentCells()) EXPECT_FALSE(c->isSelected());

    auto empty = std::make_shared<Source>();
    empty->count = 0;
    auto animator = std::make_shared<LoggingAnimator>();
    auto none = LWHorizontalSegmentsView::initWithSelectedIndex(0);
    // Set before the data source so that the hide caused by loading zero cells is logged.
    none->setAnimator(animator);
    none->setSegmentsDataSource(empty);
    EXPECT_TRUE(none->segmentCells().empty());
    EXPECT_EQ(none->selectedIndex(), -1);
    EXPECT_EQ(animator->calls, std::vector<std::string>{"hide"});
}

TEST_F(LWSegmentsViewTest, TappingACellSelectsItAndTellsTheDelegate) {
    touch(2, 2);
    EXPECT_TRUE(downHighlighted);
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"should 2", "did 2"}));
    EXPECT_EQ(bar->selectedIndex(), 2);
    EXPECT_FALSE(cell(0).isSelected());
    EXPECT_EQ(cell(0).percents.back(), 0.0);
    EXPECT_TRUE(cell(2).isSelected());
    EXPECT_FALSE(cell(2).isHilighted());
    EXPECT_EQ(bar->touchesBeginIndex(), NSNotFound);
}

TEST_F(LWSegmentsViewTest, TappingTheSelectedCellDependsOnTheTwoSwitches) {
    struct Case {
        bool reselect, unselect;
        std::vector<std::string> events;
        long selectedAfter;
    };
    // Each touch asks the delegate first. When both switches are on, reselecting wins and the cell
    // stays selected; only unselecting alone empties the selection.
    const std::vector<Case> cases = {
        {false, false, {"should 0"}, 0},
        {true, false, {"should 0", "reselected 0"}, 0},
        {true, true, {"should 0", "reselected 0"}, 0},
        {false, true, {"should 0", "unselected 0"}, -1},
    };
    for (const auto& c : cases) {
        bar->setAllowReSelected(c.reselect);
        bar->setAllowUnSelected(c.unselect);
        // Restores the selection a deselecting case leaves at -1, so the cases do not depend on
        // their order. The log is cleared afterwards to hold the touch alone.
        bar->setSelectedIndexAnimated(0, false);
        delegate->events.clear();
        touch(0, 0);
        SCOPED_TRACE(std::to_string(c.reselect) + std::to_string(c.unselect));
        EXPECT_EQ(delegate->events, c.events);
        EXPECT_EQ(bar->selectedIndex(), c.selectedAfter);
        EXPECT_EQ(cell(0).isSelected(), c.selectedAfter == 0);
        EXPECT_FALSE(cell(0).isHilighted());
    }
}

TEST_F(LWSegmentsViewTest, ATouchThatLeavesItsCellSelectsNothing) {
    touch(2, 3);
    // Only the cell where the finger went down is asked about; cell 3, where it was lifted, gets
    // no question.
    EXPECT_EQ(delegate->events, std::vector<std::string>{"should 2"});
    EXPECT_EQ(bar->selectedIndex(), 0);
    for (size_t i = 0; i < 5; ++i) EXPECT_FALSE(cell(i).isHilighted()) << i;
}

TEST_F(LWSegmentsViewTest, ARefusedCellIgnoresTouchesButCanBeSelectedByCode) {
    delegate->refuse[3] = true;
    touch(3, 3);
    EXPECT_FALSE(downHighlighted);
    EXPECT_EQ(delegate->events, std::vector<std::string>{"should 3"});
    EXPECT_EQ(bar->selectedIndex(), 0);

    bar->setSelectedIndexAnimated(3, true);
    EXPECT_EQ(bar->selectedIndex(), 3);
    EXPECT_TRUE(cell(3).isSelected());
    EXPECT_EQ(delegate->events, std::vector<std::string>{"should 3"}) << "no delegate message";

    bar->setSelectedIndexAnimated(9, true);  // no such cell: nothing changes
    EXPECT_EQ(bar->selectedIndex(), 3);
}

TEST_F(LWSegmentsViewTest, SelectedFlagIsObservableAndNotifiesOnlyOnChange) {
    std::vector<std::pair<bool, bool>> changes;
    auto token = cell(1).addObserverForKeyPath("selected", [&](NSObject&, const objc::KeyValueChange& change) {
        changes.emplace_back(std::any_cast<bool>(change.oldValue), std::any_cast<bool>(change.newValue));
    });
    bar->setSelectedIndexAnimated(1, false);
    bar->setSelectedIndexAnimated(1, false);
    cell(1).setSelected(true);
    bar->setSelectedIndexAnimated(2, false);
    // Four calls give two changes: the first selects cell 1, the next two repeat that state
    // silently, and selecting cell 2 clears it.
    EXPECT_EQ(changes, (std::vector<std::pair<bool, bool>>{{false, true}, {true, false}}));
    // The observer writes to a local vector, while the cell lives on in the fixture's bar, so it
    // must be removed before the test returns.
    cell(1).removeObserver(token);
}

TEST_F(LWSegmentsViewTest, SwipeProgressShadesTwoCellsAndMovesTheIndicatorOnly) {
    auto animator = std::make_shared<LoggingAnimator>();
    bar->setAnimator(animator);
    bar->moveFromToPercent(1, 2, 0.25);
    // The cell being left gets the remainder, 1 - 0.25 = 0.75, and the one being approached gets
    // 0.25.
    EXPECT_EQ(cell(1).percents.back(), 0.75);
    EXPECT_EQ(cell(2).percents.back(), 0.25);
    EXPECT_EQ(animator->calls, std::vector<std::string>{"move 1>2 0.25"});
    EXPECT_EQ(bar->selectedIndex(), 0);
    EXPECT_FALSE(cell(2).isSelected());

    animator->calls.clear();
    bar->moveFromToPercent(1, 5, 0.5);  // beyond the cells: nothing at all
    EXPECT_TRUE(animator->calls.empty());
    bar->moveFromToPercent(static_cast<size_t>(-1), 4, 1);  // no start cell: only the end
    EXPECT_EQ(cell(4).percents.back(), 1.0);
    EXPECT_EQ(animator->calls, std::vector<std::string>{"move -1>4 1.00"});
}

TEST_F(LWSegmentsViewTest, CentringBringsTheSelectedCellsLeadingEdgeToTheMiddle) {
    // Cells 100 wide: origins 0, 100, ..., 700; content 800 wide.
    source->sizes.assign(8, CGSizeMake(100, 49));
    source->count = 8;
    bar->setNeedAdjustToCenter(true);
    bar->reloadData();
    ASSERT_EQ(bar->contentSize().width, 800);
    // The offset is the cell's origin less half the bar's width, 187.5, kept between 0 and 800 -
    // 375 = 425. Cell 5 gives 500 - 187.5 = 312.5; cell 1 would give -87.5 and stops at 0; cell 7
    // would give 512.5 and stops at 425.
    const std::vector<std::pair<size_t, CGFloat>> cases = {{1, 0}, {5, 312.5}, {7, 425}};
    for (const auto& [index, offset] : cases) {
        bar->setSelectedIndexAnimated(index, false);
        driver.settle();
        EXPECT_DOUBLE_EQ(bar->contentOffset().x, offset) << index;
    }
}

TEST_F(LWSegmentsViewTest, ReloadAsksForNewCellsAndKeepsALegalSelection) {
    bar->setSelectedIndexAnimated(3, false);
    const int before = source->cellsMade;
    bar->reloadData();
    EXPECT_EQ(source->cellsMade, before + 5);
    EXPECT_TRUE(cell(3).isSelected());
    source->count = 2;
    bar->reloadData();
    // Index 3 was legal among five cells but not among two, so the selection is dropped, not moved
    // to the last cell.
    EXPECT_EQ(bar->selectedIndex(), -1);
}

TEST(LWVerticalSegmentsView, StacksCellsTopToBottom) {
    KVTestDriver::prepareEnvironment();
    auto source = std::make_shared<Source>();
    source->count = 3;
    source->sizes = {CGSizeMake(80, 40), CGSizeMake(80, 60), CGSizeMake(80, 30)};
    auto bar = LWVerticalSegmentsView::initWithSelectedIndex(-1);
    bar->setFrame(CGRectMake(0, 0, 80, 100));
    bar->setSegmentsDataSource(source);
    // The third cell starts below the first two, at 40 + 60 = 100, and its height of 30 brings the
    // content to 130, more than the bar's own 100.
    EXPECT_EQ(bar->segmentCells()[2]->frame(), CGRectMake(0, 100, 80, 30));
    EXPECT_EQ(bar->contentSize(), CGSizeMake(80, 130));
    EXPECT_EQ(bar->selectedIndex(), -1);
}

}  // namespace

// The two classes declared with OBJC_CLASS are registered here, outside the unnamed namespace,
// whose names remain visible in the rest of the file.
OBJC_REGISTER(RecordingCell);
OBJC_REGISTER(LoggingAnimator);
