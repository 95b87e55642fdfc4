/*
 * Checks a text cell whose label grows and changes look with a selection percentage, then the data
 * source that builds such cells for a segments bar. The first fixture drives a lone cell directly:
 * fonts set its resting scale, and a percentage then moves the label's transform, font and colour.
 * The second fixture puts a bar in a window and lets the source create and style the cells. The
 * last test joins source, bar and underline indicator, taps a cell and reads rendered pixels.
 * Fonts have to be in place before a scale is expected, and animated changes are settled before
 * being read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LWUI/Segments/LWHorizontalSegmentsView.h"
#include "LWUI/Segments/LWStringSegmentsCell.h"
#include "LWUI/Segments/LWStringToLabelDataSource.h"
#include "LWUI/Segments/LWSublineSegmentViewAnimator.h"
#include "support/TestSupport.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/KVViewRenderer.h"

namespace {

const UIColor kGrey = UIColor::grayColor();
const UIColor kDark = UIColor::blackColor();
const UIColor kPressed = UIColor::blueColor();

// Reads the horizontal factor of the label's transform. The vertical factor is not looked at here,
// so a test that needs uniform scaling compares `d` with `a` itself.
CGFloat scaleOf(const UILabel& label) { return label.transform().a; }

// Compares rectangles with a 1e-9 tolerance, because the frame of a scaled label is computed
// through its transform and can pick up rounding. `record` is printed on failure to tell which
// expectation broke.
void expectNear(CGRect got, CGRect want, const char* record) {
    EXPECT_NEAR(got.origin.x, want.origin.x, 1e-9) << record;
    EXPECT_NEAR(got.origin.y, want.origin.y, 1e-9) << record;
    EXPECT_NEAR(got.size.width, want.size.width, 1e-9) << record;
    EXPECT_NEAR(got.size.height, want.size.height, 1e-9) << record;
}

// Fixture for cells that live outside a window. It resets the UI state after a test and then
// settles, so leftover animations do not run into the next one.
class TextCellTest : public ::testing::Test {
protected:
    void SetUp() override { KVTestDriver::prepareEnvironment(); }
    void TearDown() override {
        KVTestDriver::resetUIState();
        driver.settle();
    }
    // Builds an 80 x 44 cell with both fonts set, which the resting scale requires, and with
    // distinct normal and selected colours, so a test can tell the two looks apart by colour
    // alone.
    static std::shared_ptr<LWStringSegmentsCell> cellWith(const UIFont& normal, const UIFont& selected) {
        auto cell = std::make_shared<LWStringSegmentsCell>(CGRectMake(0, 0, 80, 44));
        cell->setNormalfont(normal);
        cell->setSelectedFont(selected);
        cell->setTextColor(kGrey);
        cell->setSelectedTextColor(kDark);
        return cell;
    }
    KVTestDriver driver;
};

// The scale runs linearly from the resting value (smaller size over larger) up to 1: for 18/20 at
// 0.5 it is 0.9 + 0.1 * 0.5 = 0.95. Font and colour do not blend; they switch together once the
// percentage exceeds 0.7, and 0.7 itself still expects the normal look. With 20/16 the resting
// scale is 16/20 = 0.8, so the order of the two sizes does not matter.
TEST_F(TextCellTest, TheSelectionDegreeScalesTheLabelAndSwitchesLookAboveSevenTenths) {
    struct Case {
        const char* record;
        CGFloat normalSize, selectedSize;
        UIFontWeight selectedWeight;
        double percent;
        CGFloat scale;
        CGFloat fontSize;
        bool selectedLook;
    } cases[] = {
        {"18/20 at rest", 18, 20, UIFontWeightSemibold, 0, 0.9, 18, false},
        {"18/20 half-way", 18, 20, UIFontWeightSemibold, 0.5, 0.95, 18, false},
        {"18/20 just under the switch", 18, 20, UIFontWeightSemibold, 0.7, 0.97, 18, false},
        {"18/20 past the switch", 18, 20, UIFontWeightSemibold, 0.8, 0.98, 20, true},
        {"18/20 selected", 18, 20, UIFontWeightSemibold, 1, 1, 20, true},
        {"equal sizes at rest", 18, 18, UIFontWeightBold, 0, 1, 18, false},
        {"equal sizes past the switch", 18, 18, UIFontWeightBold, 0.75, 1, 18, true},
        {"larger normal font at rest", 20, 16, UIFontWeightRegular, 0, 0.8, 20, false},
        {"larger normal font selected", 20, 16, UIFontWeightRegular, 1, 1, 16, true},
    };
    for (const auto& c : cases) {
        const UIFont normal = UIFont::systemFontOfSize(c.normalSize);
        const UIFont selected = UIFont::systemFontOfSizeWeight(c.selectedSize, c.selectedWeight);
        auto cell = cellWith(normal, selected);
        const auto& label = *cell->label();
        // Before any selection the label renders the larger font at the resting scale.
        EXPECT_DOUBLE_EQ(cell->origalScale(), std::min(c.normalSize, c.selectedSize) / std::max(c.normalSize, c.selectedSize))
            << c.record;
        EXPECT_EQ(label.font().pointSize(), std::max(c.normalSize, c.selectedSize)) << c.record;

        // Not animated, so transform, font and colour can be read on the next lines without
        // advancing the driver.
        cell->updateBySwitchPercent(c.percent, false);
        EXPECT_NEAR(scaleOf(label), c.scale, 1e-9) << c.record;
        EXPECT_EQ(label.transform().d, label.transform().a) << c.record << ": a uniform scale";
        EXPECT_EQ(label.font(), c.selectedLook ? selected : normal) << c.record;
        EXPECT_EQ(label.font().pointSize(), c.fontSize) << c.record;
        EXPECT_EQ(label.textColor(), c.selectedLook ? kDark : kGrey) << c.record;
    }
}

// The animated path has to finish where the direct one does. Settling comes before the checks, and
// the pending count of zero shows that the switch left no animation behind.
TEST_F(TextCellTest, AnAnimatedSwitchEndsInTheSameLook) {
    auto cell = cellWith(UIFont::systemFontOfSize(18), UIFont::systemFontOfSizeWeight(20, UIFontWeightSemibold));
    cell->updateBySwitchPercent(1, true);
    driver.settle();
    EXPECT_DOUBLE_EQ(scaleOf(*cell->label()), 1);
    EXPECT_EQ(cell->label()->textColor(), kDark);
    EXPECT_EQ(UIView::kvPendingAnimationCount(), 0u);
}

// Layout has two conditions: both fonts known, and the label at its resting scale. If a grown
// label were laid out to the cell's bounds as well, the growth produced by the selection would be
// lost.
TEST_F(TextCellTest, TheLabelFillsTheCellOnlyAtRestOnceBothFontsAreSet) {
    auto cell = std::make_shared<LWStringSegmentsCell>(CGRectMake(0, 0, 90, 44));
    // An odd frame that no layout would produce, so an unwanted layout pass shows up as a change.
    cell->label()->setFrame(CGRectMake(1, 2, 3, 4));
    cell->setNormalfont(UIFont::systemFontOfSize(18));
    // `layoutIfNeeded` does work only when a layout is pending, so the flag is set first;
    // otherwise the unchanged frame below would prove nothing.
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(cell->origalScale(), 0) << "one font is not enough";
    EXPECT_EQ(cell->label()->frame(), CGRectMake(1, 2, 3, 4));

    cell->setSelectedFont(UIFont::systemFontOfSize(20));
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    // The frame is the label's extent after scaling. At 18/20 = 0.9, covering 90 points takes an
    // unscaled width of 100.
    expectNear(cell->label()->frame(), cell->bounds(), "the scaled label covers the cell");

    // Grown by a selection, the label keeps its place through a resize.
    cell->updateBySwitchPercent(1, false);
    // Taken after the growth and before the resize, as the reference the label must still match
    // once the cell is 120 wide.
    const CGRect grown = cell->label()->frame();
    cell->setFrame(CGRectMake(0, 0, 120, 44));
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->label()->frame(), grown);
    // Returning to 0 restores the resting scale, which lets the next layout fit the label to the
    // new width of 120.
    cell->updateBySwitchPercent(0, false);
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    expectNear(cell->label()->frame(), CGRectMake(0, 0, 120, 44), "back at rest, the label follows the cell");
    EXPECT_EQ(cell->contentFrame(), CGRectZero);
}

// Walks through the colour choice: the highlight colour wins while highlighted, if one is set;
// otherwise the selected state decides between selected and normal colour.
TEST_F(TextCellTest, AHighlightShowsItsColourOnlyWhenOneIsSet) {
    auto cell = cellWith(UIFont::systemFontOfSize(18), UIFont::systemFontOfSize(20));
    cell->setHilighted(true);
    EXPECT_EQ(cell->label()->textColor(), kGrey) << "without a highlight colour the normal colour stays";
    cell->setHilighted(false);

    cell->setHighlightedColor(kPressed);
    EXPECT_EQ(cell->label()->textColor(), kGrey) << "stored only";
    cell->setHilighted(true);
    EXPECT_EQ(cell->label()->textColor(), kPressed);
    // Selected while still highlighted, so that ending the highlight has to look up the current
    // state instead of returning to the colour shown before it.
    cell->setSelected(true);
    cell->setHilighted(false);
    EXPECT_EQ(cell->label()->textColor(), kDark) << "back to the selected colour";
    // The cell is selected at this point, so a new selected colour shows at once.
    cell->setSelectedTextColor(UIColor::redColor());
    EXPECT_EQ(cell->label()->textColor(), UIColor::redColor());
}

// Adds a visible window and a bar to the cell fixture. The base `SetUp` runs first because it
// prepares the environment the window is created in. The bar starts at y = 100, so window
// coordinates for taps are offset by that amount.
class StringSourceTest : public TextCellTest {
protected:
    void SetUp() override {
        TextCellTest::SetUp();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        window->setBackgroundColor(UIColor::whiteColor());
        bar = std::make_shared<LWHorizontalSegmentsView>(CGRectMake(0, 100, 375, 44));
        bar->setBackgroundColor(UIColor::whiteColor());
        window->addSubview(bar);
    }
    // Four 90 x 44 cells, so cell n starts at 90 * n. Without a class the source makes text cells;
    // passing one replaces the cell type.
    std::shared_ptr<LWStringToLabelDataSource> makeSource(objc::Class* cls = nullptr) {
        auto source = std::make_shared<LWStringToLabelDataSource>(
            std::vector<std::string>{"推荐", "手机", "智能家居", "配件"}, cls);
        source->setCellWidth(90);
        source->setCellHeight(44);
        source->setNormalFont(UIFont::systemFontOfSize(18));
        source->setSelectedFont(UIFont::systemFontOfSizeWeight(20, UIFontWeightSemibold));
        source->setTextColor(kGrey);
        source->setSelectedTextColor(kDark);
        source->setHighlightedTextColor(kPressed);
        return source;
    }
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<LWHorizontalSegmentsView> bar;
};

// Cell 2 shows that texts follow the order of the strings and that the frame is 2 * 90 = 180 from
// the left. The source's fonts, 18 and 20, give the resting scale of 0.9.
TEST_F(StringSourceTest, MakesStyledTextCellsOfOneSize) {
    auto source = makeSource();
    bar->setSegmentsDataSource(source);
    ASSERT_EQ(bar->segmentCells().size(), 4u);
    auto cell = std::dynamic_pointer_cast<LWStringSegmentsCell>(bar->segmentCells()[2]);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->label()->text(), "智能家居");
    EXPECT_EQ(cell->frame(), CGRectMake(180, 0, 90, 44));
    EXPECT_EQ(cell->normalfont(), UIFont::systemFontOfSize(18));
    EXPECT_EQ(cell->highlightedColor(), kPressed);
    EXPECT_DOUBLE_EQ(cell->origalScale(), 0.9);
    EXPECT_EQ(cell->label()->textColor(), kGrey);

    // A cell class that is not a text cell is returned bare.
    bar->setSegmentsDataSource(makeSource(LWSegmentsCellView::class_()));
    ASSERT_EQ(bar->segmentCells().size(), 4u);
    EXPECT_FALSE(std::dynamic_pointer_cast<LWStringSegmentsCell>(bar->segmentCells()[0]));
    EXPECT_TRUE(bar->segmentCells()[0]->subviews().empty());
}

TEST_F(StringSourceTest, TheContentRectangleIsTheScaledTextCentredInTheCell) {
    auto source = makeSource();
    bar->setSegmentsDataSource(source);
    // Puts cell 0 in the selected look and leaves cell 1 at rest, without an animation to wait
    // for.
    bar->setSelectedIndexAnimated(0, false);
    auto cell = std::dynamic_pointer_cast<LWStringSegmentsCell>(bar->segmentCells()[1]);
    // `sizeThatFits` ignores the transform, so the expected content size multiplies it by the
    // resting scale of 0.9.
    const CGSize text = cell->label()->sizeThatFits(UIScreen::mainScreen()->bounds().size);

    const auto rest = source->segmentsViewCellContentRectForIndex(bar.get(), 1);
    ASSERT_TRUE(rest);
    EXPECT_NEAR(rest->size.width, text.width * 0.9, 1e-9);
    EXPECT_NEAR(rest->size.height, text.height * 0.9, 1e-9);
    // The rectangle is relative to its own cell, not to the bar: the space left over in 90 x 44 is
    // split evenly on both sides.
    EXPECT_NEAR(rest->origin.x, (90 - rest->size.width) / 2, 1e-9);
    EXPECT_NEAR(rest->origin.y, (44 - rest->size.height) / 2, 1e-9);

    const auto selected = source->segmentsViewCellContentRectForIndex(bar.get(), 0);
    ASSERT_TRUE(selected);
    // Both strings are two characters long, so the extra width comes from the selected font and
    // scale.
    EXPECT_GT(selected->size.width, rest->size.width) << "a selected label is larger";
}

TEST_F(StringSourceTest, ACategoryBarUnderlinesTheSelectedText) {
    auto source = makeSource();
    auto indicator =
        std::make_shared<LWSublineSegmentViewAnimator>(bar, UIColor::whiteColor(), UIColor::redColor(), 2);
    indicator->setLineWidthEqualToCellContent(true);
    bar->setAnimator(indicator);
    bar->setSegmentsDataSource(source);
    // The indicator moves before the cell grows: it measures the text at rest.
    const auto content = source->segmentsViewCellContentRectForIndex(bar.get(), 2);
    ASSERT_TRUE(content);
    // x = 225 falls in cell 2, which spans 180 to 270; y = 122 is half-way down the bar, which
    // spans 100 to 144.
    driver.tap(CGPointMake(225, 122));
    driver.settle();
    ASSERT_EQ(bar->selectedIndex(), 2);
    const CGRect line = indicator->backgroundLayer()->frame();
    // The layer's frame is in bar coordinates, so the cell's origin of 180 is added to the
    // cell-relative content rectangle.
    EXPECT_NEAR(line.origin.x, 180 + content->origin.x, 1e-9);
    EXPECT_NEAR(line.size.width, content->size.width, 1e-9);

    const auto path = kvtest::pictureDir("LWUISegments") / "category-bar.png";
    ASSERT_TRUE(KVRenderViewToPNG(bar, path.string(), 2));
    // Rendered again at scale 1 so that pixel coordinates equal points; the picture saved above
    // uses scale 2.
    auto image = KVRenderView(bar, 1);
    ASSERT_TRUE(image);
    // The line is 2 points high at the bottom of a 44-point bar, covering rows 42 and 43.
    const KVRGBA underline = image->pixelAt(static_cast<size_t>(CGRectGetMidX(line)), 43);
    EXPECT_GT(underline.r, 200);
    EXPECT_LT(underline.g, 60) << "the red line runs under the selected text";
    const KVRGBA beside = image->pixelAt(static_cast<size_t>(line.origin.x - 10), 43);
    EXPECT_GT(beside.g, 200) << "no line beside it";
}

}  // namespace
