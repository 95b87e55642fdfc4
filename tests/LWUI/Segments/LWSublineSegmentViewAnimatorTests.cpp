/*
 * Checks the indicator that slides behind the cells of a segments bar and carries a thin line
 * along its lower edge. A small data source supplies cell widths and optional content rectangles,
 * from which the expected frames follow by simple sums. Tests change the source first and then
 * load it, since the bar takes its cells from there. Movement is tested both by direct calls on
 * the indicator and through the bar, by tap and by swipe progress. For animated moves the tests
 * tell the final frame from the one currently on screen.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "LWUI/Segments/LWHorizontalSegmentsView.h"
#include "LWUI/Segments/LWSublineSegmentViewAnimator.h"
#include "UIKit/KVTestDriver.h"

namespace {

// Data source whose `widths` decide both the number of cells and their sizes. With the defaults
// the cells start at 0, 80, 200, 300 and 390, which the movement tests rely on. `at` throws on an
// index out of range instead of reading past the end, so `contents` needs an entry for each cell
// asked about.
class ContentSource : public LWSegmentsViewDatasource {
public:
    std::vector<CGFloat> widths{80, 120, 100, 90, 75};
    // When set, the data source reports these content rectangles.
    std::optional<std::vector<CGRect>> contents;
    size_t numberOfCellsInSegementsView(LWSegmentsView*) override { return widths.size(); }
    std::shared_ptr<LWSegmentsCellView> segmentsViewCellForIndex(LWSegmentsView*, size_t) override {
        return std::make_shared<LWSegmentsCellView>();
    }
    CGSize segmentsViewCellSizeForIndex(LWSegmentsView*, size_t index) override {
        return CGSizeMake(widths.at(index), 44);
    }
    std::optional<CGRect> segmentsViewCellContentRectForIndex(LWSegmentsView*, size_t index) override {
        if (!contents) return std::nullopt;
        return contents->at(index);
    }
};

// Fixture with a bar in a visible window and the indicator attached, but no cells yet. A test
// adjusts `source` as needed and then calls `load()`.
class SublineTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        bar = std::make_shared<LWHorizontalSegmentsView>(CGRectMake(0, 100, 375, 44));
        window->addSubview(bar);
        indicator = std::make_shared<LWSublineSegmentViewAnimator>(bar, UIColor::whiteColor(), UIColor::redColor(), 2);
        bar->setAnimator(indicator);
    }
    void TearDown() override {
        KVTestDriver::resetUIState();
        driver.settle();
    }
    // Hands the source to the bar again, even if it is the same object, so that changed widths and
    // contents take effect, and lets any resulting animation finish.
    void load() {
        bar->setSegmentsDataSource(source);
        driver.settle();
    }
    // The presentation layer gives the frame on screen during an animation, while the layer's own
    // frame already holds the target.
    CGRect shown() const { return indicator->backgroundLayer()->presentationLayer()->frame(); }

    std::shared_ptr<ContentSource> source = std::make_shared<ContentSource>();
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<LWHorizontalSegmentsView> bar;
    std::shared_ptr<LWSublineSegmentViewAnimator> indicator;
    KVTestDriver driver;
};

// The first sublayer is drawn first, so being at the front of the list places the rectangle behind
// the cells. The line is a child of the rectangle and moves along with it.
TEST_F(SublineTest, TheRectangleLiesBehindTheCellsWithItsLineInside) {
    ASSERT_FALSE(bar->layer()->sublayers().empty());
    EXPECT_EQ(bar->layer()->sublayers().front(), indicator->backgroundLayer());
    EXPECT_EQ(indicator->lineLayer()->superlayer(), indicator->backgroundLayer());
    EXPECT_EQ(indicator->backgroundLayer()->backgroundColor(), UIColor::whiteColor().CGColor());
    EXPECT_EQ(indicator->lineLayer()->backgroundColor(), UIColor::redColor().CGColor());
    EXPECT_DOUBLE_EQ(indicator->animationDuration(), 0.25);

    // Colours set later are only stored.
    indicator->setLineColor(UIColor::blueColor());
    EXPECT_EQ(indicator->lineLayer()->backgroundColor(), UIColor::redColor().CGColor());
}

// The frame is interpolated between the two cells: from (0, 80) to (80, 120) at 0.5 gives x = 40
// and width 100. Narrowing adds the content offset and widens by the padding on both sides: 100 +
// 20 - 4 = 116, width 40 + 2 * 4 = 48. `NSNotFound` means there is no cell to start from. Padding
// has no effect unless narrowing is on and content rectangles exist.
TEST_F(SublineTest, MovesBetweenCellsAndNarrowsToTheContent) {
    const std::vector<CGRect> twoContents{CGRectMake(10, 5, 30, 20), CGRectMake(20, 5, 40, 20)};
    struct Case {
        const char* record;
        std::vector<CGFloat> widths;
        std::optional<std::vector<CGRect>> contents;
        bool narrow;
        double padding;
        size_t from, to;
        double percent;
        CGRect expected;
    } cases[] = {
        {"half-way between two whole cells", {80, 120}, std::nullopt, false, 0, 0, 1, 0.5, CGRectMake(40, 0, 100, 44)},
        {"onto a cell, narrowed and padded",
         {100, 80},
         twoContents,
         true,
         4,
         NSNotFound,
         1,
         1,
         CGRectMake(116, 0, 48, 44)},
        {"narrowed at both ends of a swipe",
         {100, 80},
         twoContents,
         true,
         0,
         0,
         1,
         0.5,
         CGRectMake(65, 0, 35, 44)},
        {"narrowing asked for, but the source has no content rectangles",
         {100, 80},
         std::nullopt,
         true,
         4,
         NSNotFound,
         1,
         1,
         CGRectMake(100, 0, 80, 44)},
        {"content rectangles reported but not asked for",
         {100, 80},
         twoContents,
         false,
         4,
         NSNotFound,
         1,
         1,
         CGRectMake(100, 0, 80, 44)},
    };
    for (const auto& c : cases) {
        source->widths = c.widths;
        source->contents = c.contents;
        indicator->setLineWidthEqualToCellContent(c.narrow);
        indicator->setCellContentPadding(c.padding);
        // Loads after the case has been applied, so that the move below works with this case's
        // cell frames.
        load();
        indicator->moveSegmentFromToPercentAnimated(c.from, c.to, c.percent, false);
        EXPECT_EQ(indicator->backgroundLayer()->frame(), c.expected) << c.record;
        EXPECT_EQ(indicator->backgroundLayer()->kvAnimationCount(), 0u) << c.record;
        // The line's frame is relative to the rectangle: full width, with y = 44 - 2 = 42.
        EXPECT_EQ(indicator->lineLayer()->frame(), CGRectMake(0, 42, c.expected.size.width, 2)) << c.record;
    }
}

TEST_F(SublineTest, AnAnimatedSelectionGlidesAndASwipeFollowsAtOnce) {
    load();
    indicator->moveToIndex(1, false);
    EXPECT_EQ(shown(), CGRectMake(80, 0, 120, 44)) << "not animated: there at once";

    // A tap on cell 2 selects it through the bar, animated.
    driver.tap(CGPointMake(250, 122));
    EXPECT_EQ(bar->selectedIndex(), 2);
    // The target is set as soon as the tap is handled, although the indicator is still on its way
    // on screen.
    EXPECT_EQ(indicator->backgroundLayer()->frame(), CGRectMake(200, 0, 100, 44));
    // Half of the 0.25 s duration. Only the range is checked, so the test does not depend on the
    // timing curve.
    driver.advance(0.125);
    const CGRect halfway = shown();
    EXPECT_GT(halfway.origin.x, 80);
    EXPECT_LT(halfway.origin.x, 200);
    // 0.255 s in total, just past the end of the animation.
    driver.advance(0.13);
    EXPECT_EQ(shown(), CGRectMake(200, 0, 100, 44)) << "arrived after the animation duration";

    // Swipe progress from the bar moves without animation.
    bar->moveFromToPercent(2, 3, 0.5);
    EXPECT_EQ(shown(), CGRectMake(250, 0, 95, 44));
    EXPECT_EQ(bar->selectedIndex(), 2);
}

TEST_F(SublineTest, HiddenWithoutCellsAndShownAgainWithThem) {
    source->widths.clear();
    load();
    EXPECT_TRUE(indicator->backgroundLayer()->isHidden());
    EXPECT_TRUE(indicator->lineLayer()->isHidden());

    // Hiding inside someone's transaction leaves its switch as it was.
    CATransaction::begin();
    indicator->hide();
    EXPECT_FALSE(CATransaction::disableActions());
    CATransaction::commit();

    // The same source now has cells again, and a plain reload is enough to bring both layers back.
    source->widths = {80, 120};
    bar->reloadData();
    EXPECT_FALSE(indicator->backgroundLayer()->isHidden());
    EXPECT_FALSE(indicator->lineLayer()->isHidden());
}

}  // namespace
