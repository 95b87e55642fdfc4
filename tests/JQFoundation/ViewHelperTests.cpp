// View helpers: frame accessors, hairlines pinned by constraints, corner
// masks, gradient views drawn by the renderer, centring, snapshots, the
// table presets and collection-cell registration.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/CGPath.h"
#include "ImageTestSupport.h"
#include "JQFoundation/JQFConfig.h"
#include "JQFoundation/JQGradientView.h"
#include "UIKit/KVLayout.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/KVViewRenderer.h"
#include "JQFoundation/UICollectionView+JQUtil.h"
#include "UIKit/UIKit.h"
#include "JQFoundation/UITableView+JQUtil.h"
#include "JQFoundation/UITextField+JQUtil.h"
#include "JQFoundation/UITapGestureRecognizer+JQUtil.h"
#include "JQFoundation/NSString+JQTextSize.h"
#include "JQFoundation/UIView+JQFrame.h"
#include "JQFoundation/UIView+JQUtil.h"

namespace {

using jqtest::pixelNear;

// The test driver's environment has to be ready before views are created. Windows, responders and
// the device profile outlive a single test, so both are reset afterwards; a test may therefore
// change the scale without restoring it.
class JQViewHelperTest : public ::testing::Test {
protected:
    void SetUp() override { KVTestDriver::prepareEnvironment(); }
    void TearDown() override {
        KVTestDriver::resetUIState();
        KVDeviceProfile::resetCurrent();
    }
};

// Path bounds come out of floating-point arithmetic, so each component is compared with a small
// tolerance and not for equality.
void expectRectNear(CGRect actual, CGRect expected) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9);
}

// Positions are in points, unlike pixelAt, which the hairline test gives pixel indices. At scale 1
// a position such as 0.5 is the middle of the first pixel.
KVRGBA at(const CGContextRef& context, CGFloat x, CGFloat y) { return context->pixelAtPoint(CGPointMake(x, y)); }

TEST_F(JQViewHelperTest, FrameSettersKeepTheRestOfTheFrame) {
    struct Case {
        const char* name;
        void (*set)(UIView&, CGFloat);
        CGFloat value;
        CGRect expected;
    };
    // Each starts from (10, 20, 20, 30).
    const std::vector<Case> cases = {
        {"x", setX, 5, {{5, 20}, {20, 30}}},
        {"y", setY, 5, {{10, 5}, {20, 30}}},
        {"width", setWidth, 50, {{10, 20}, {50, 30}}},
        {"height", setHeight, 50, {{10, 20}, {20, 50}}},
        {"bottom", setBottom, 100, {{10, 70}, {20, 30}}},
        {"tail", setTail, 100, {{80, 20}, {20, 30}}},
        {"middleX", setMiddleX, 50, {{40, 20}, {20, 30}}},
        {"middleY", setMiddleY, 50, {{10, 35}, {20, 30}}},
    };
    for (const auto& c : cases) {
        // A fresh view for each case keeps one setter's effect out of the next.
        UIView view(CGRectMake(10, 20, 20, 30));
        c.set(view, c.value);
        EXPECT_EQ(view.frame(), c.expected) << c.name;
    }
    UIView view(CGRectMake(10, 20, 20, 30));
    EXPECT_EQ(bottom(view), 50);
    EXPECT_EQ(tail(view), 30);
    EXPECT_EQ(middleX(view), 20);
    EXPECT_EQ(middleY(view), 35);
    setX(view, 1.2);
    setY(view, -2.5);
    ceilFrameXY(view);
    // Rounding is upwards, not away from zero: 1.2 becomes 2 and -2.5 becomes -2.
    EXPECT_EQ(origin(view), CGPointMake(2, -2));
    setSize(view, CGSizeMake(7, 8));
    EXPECT_EQ(view.frame(), CGRectMake(2, -2, 7, 8));

    // Fitting a label, then raising its size to whole points.
    UILabel label(CGRectMake(3, 4, 0, 0));
    label.setText("Fit me");
    const CGSize natural = label.sizeThatFits(CGSizeMake(0, 0));
    ceilSizeToFit(label);
    // The origin stays where it was; only the size is replaced by the rounded natural one.
    EXPECT_EQ(label.frame(), CGRectMake(3, 4, std::ceil(natural.width), std::ceil(natural.height)));

    setOriginalColor(view, UIColor::redColor());
    ASSERT_TRUE(originalColor(view));
    EXPECT_EQ(originalColor(view)->description(), UIColor::redColor().description());
    // Setting no colour removes the stored one, so the getter goes back to returning nothing.
    setOriginalColor(view, std::nullopt);
    EXPECT_FALSE(originalColor(view));
}

TEST_F(JQViewHelperTest, ProperFramesLieOnThePixelGrid) {
    struct Case {
        double scale;
        CGPoint origin;
        bool proper;
    };
    // A coordinate is proper when it is a whole number of pixels after scaling: 0.5 at 3x is 1.5
    // and fails, 10.5 at 2x is 21 and passes, 10.25 at 2x is 20.5 and fails. The thirds also need
    // some tolerance for rounding. One bad coordinate is enough to reject the frame.
    const std::vector<Case> cases = {
        {3, {1.0 / 3, 2.0 / 3}, true}, {3, {0.5, 0}, false}, {3, {0, 0.25}, false},
        {2, {10.5, 10}, true},         {2, {10.25, 10}, false}, {2, {10, 10.3}, false},
    };
    UIView view;
    for (const auto& c : cases) {
        // Only the scale of the current profile is altered; the fixture's TearDown brings back the
        // default.
        KVDeviceProfile profile = KVDeviceProfile::current();
        profile.scale = c.scale;
        KVDeviceProfile::setCurrent(profile);
        EXPECT_EQ(isProperFrame(view, CGRect{c.origin, {10, 10}}), c.proper)
            << c.scale << "x (" << c.origin.x << ", " << c.origin.y << ")";
    }
}

TEST_F(JQViewHelperTest, HairlinesArePinnedToTheEdgesAndReused) {
    const CGFloat pixel = 1.0 / 3;  // the default phone is 3x, 375 points wide
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 200, 50));
    const auto bottomLine = jq_addLineAtBottom(*view);
    ASSERT_TRUE(bottomLine);
    EXPECT_EQ(bottomLine->superview(), view);
    // The line is placed by constraints, so its frame means nothing until layout has run. This is
    // repeated after each change below.
    view->layoutIfNeeded();
    EXPECT_NEAR(bottomLine->frame().origin.x, 0, 1e-5);
    EXPECT_NEAR(bottomLine->frame().origin.y, 50 - pixel, 1e-5);
    EXPECT_NEAR(bottomLine->frame().size.width, 375, 1e-5) << "screen-wide, not view-wide";
    EXPECT_NEAR(bottomLine->frame().size.height, pixel, 1e-5);

    // Again with offsets: the same line, its constraints replaced.
    const size_t constraintCount = KVLayout::constraints(bottomLine.get()).size();
    EXPECT_EQ(jq_addLineAtBottomWithLeftOffsetAndRightOffset(*view, 15, 20), bottomLine);
    // An equal count shows that the old constraints were removed. Left in place, they would
    // conflict with the new offsets.
    EXPECT_EQ(KVLayout::constraints(bottomLine.get()).size(), constraintCount);
    view->layoutIfNeeded();
    EXPECT_NEAR(bottomLine->frame().origin.x, 15, 1e-5);
    // The width is still based on the screen: 375 - 15 - 20 = 340.
    EXPECT_NEAR(bottomLine->frame().size.width, 375 - 35, 1e-5);

    const auto left = jq_addLineAtLeftWithTopOffsetAndBottomOffset(*view, 5, 10);
    const auto right = jq_addLineAtRight(*view);
    const auto top = jq_addLineAtTop(*view);
    view->layoutIfNeeded();
    EXPECT_NEAR(left->frame().origin.y, 5, 1e-5);
    // The view is 50 high, and offsets of 5 and 10 leave 35 for the line.
    EXPECT_NEAR(left->frame().size.height, 35, 1e-5);
    EXPECT_NEAR(left->frame().size.width, pixel, 1e-5);
    EXPECT_NEAR(CGRectGetMaxX(right->frame()), 200, 1e-5);
    EXPECT_NEAR(top->frame().origin.y, 0, 1e-5);
    // Each position has a line of its own, so adding one side does not move the other's.
    EXPECT_NE(left, right);

    // Vertical lines only at the sides.
    const size_t before = view->subviews().size();
    // Top is not a valid position for a vertical line: the call returns null and adds no subview.
    EXPECT_EQ(jq_addLineLinePositonTopOffsetBottomOffset(*view, JQLinePositionTop, 0, 0), nullptr);
    EXPECT_EQ(view->subviews().size(), before);

    jq_removeLineAtBottom(*view);
    EXPECT_EQ(bottomLine->superview(), nullptr);
    // The view still holds the line after removal, so a later add can reuse the same object.
    EXPECT_EQ(jq_getLineByPosition(*view, JQLinePositionBottom), bottomLine) << "kept for the next add";

    // Removing a line that was never added makes one and leaves it alone.
    UIView plain;
    jq_removeLineAtTop(plain);
    // The lookup returns a line even though none was ever added; only its missing superview shows
    // that it is not on display.
    EXPECT_EQ(jq_getLineByPosition(plain, JQLinePositionTop)->superview(), nullptr);
    EXPECT_TRUE(plain.subviews().empty());
}

TEST_F(JQViewHelperTest, HairlineIsOneDevicePixelOfTheSeparatorColour) {
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 40, 10));
    view->setBackgroundColor(UIColor::whiteColor());
    jq_addLineAtBottom(*view);
    // The view is 10 points high, so the line's third of a point should fill exactly the last
    // pixel row.
    const auto context = KVRenderViewToContext(view);  // 3x: 30 pixel rows
    ASSERT_TRUE(context);
    ASSERT_EQ(context->pixelHeight(), 30u);
    EXPECT_TRUE(pixelNear(context->pixelAt(20, 29), {0xD9, 0xD9, 0xD9, 255}));
    // The row above must be pure white. A line off the pixel grid would spread into it as a
    // lighter grey.
    EXPECT_TRUE(pixelNear(context->pixelAt(20, 28), {255, 255, 255, 255}));
}

TEST_F(JQViewHelperTest, CellHairlinesGoIntoTheContentView) {
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "cell");
    cell->setFrame(CGRectMake(0, 0, 375, 44));
    const auto line = jq_addLineAtBottom(*cell);
    // For a cell, callers pass the cell itself, but the line belongs to its content view and is
    // positioned against that view's bottom edge.
    EXPECT_EQ(line->superview(), cell->contentView());
    cell->layoutIfNeeded();
    EXPECT_NEAR(CGRectGetMaxY(line->frame()), cell->contentView()->bounds().size.height, 1e-9);
    EXPECT_EQ(jq_addLineAtBottom(*cell), line);
}

TEST_F(JQViewHelperTest, CornerMaskRoundsOnlyTheChosenCorners) {
    UIView view(CGRectMake(0, 0, 100, 60));
    // The corner bits are those of UIRectCorner: 1 top left, 2 top right, 4 bottom left, 8 bottom
    // right.
    addRoundedCornersWithRadii(view, 1 | 2, CGSizeMake(10, 10));  // the top two
    const auto mask = std::dynamic_pointer_cast<CAShapeLayer>(view.layer()->mask());
    ASSERT_TRUE(mask);
    ASSERT_TRUE(mask->path);
    // Rounding does not shrink the bounding box, because the curves still meet all four edges.
    // That is why the corners are probed separately below.
    expectRectNear(CGPathGetBoundingBox(*mask->path), CGRectMake(0, 0, 100, 60));
    // The arc's centre is (10, 10), and (1, 1) lies about 12.7 points from it, beyond the radius
    // of 10, so it is cut off. The same distance from a square bottom corner stays inside.
    EXPECT_FALSE(CGPathContainsPoint(*mask->path, nullptr, CGPointMake(1, 1), false));
    EXPECT_FALSE(CGPathContainsPoint(*mask->path, nullptr, CGPointMake(99, 1), false));
    EXPECT_TRUE(CGPathContainsPoint(*mask->path, nullptr, CGPointMake(1, 59), false));
    EXPECT_TRUE(CGPathContainsPoint(*mask->path, nullptr, CGPointMake(99, 59), false));

    // A later call replaces the mask; the given rect is used as it is.
    addRoundedCornersWithRadiiViewRect(view, 8, CGSizeMake(5, 5), CGRectMake(10, 10, 20, 20));
    const auto second = std::dynamic_pointer_cast<CAShapeLayer>(view.layer()->mask());
    // A new layer is expected, not the first one with its path changed.
    ASSERT_TRUE(second && second != mask);
    expectRectNear(CGPathGetBoundingBox(*second->path), CGRectMake(10, 10, 20, 20));
}

TEST_F(JQViewHelperTest, GradientViewDrawsItsColoursAcrossItsSize) {
    auto view = UIView_gradientView();
    view->setFrame(CGRectMake(0, 0, 100, 10));
    ASSERT_TRUE(view->gradientLayer());
    // The end points are in the layer's unit coordinates, so (0, 0.5) to (1, 0.5) runs from the
    // left edge to the right edge at any size.
    setStartColor(*view, UIColor::redColor(), UIColor::blueColor(), CGPointMake(0, 0.5), CGPointMake(1, 0.5));
    auto context = KVRenderViewToContext(view, 1);
    ASSERT_TRUE(context);
    // Half a point in, the colour has already moved slightly towards blue, hence the tolerance of
    // 4.
    EXPECT_TRUE(pixelNear(at(context, 0.5, 5), {255, 0, 0, 255}, 4));
    EXPECT_TRUE(pixelNear(at(context, 99.5, 5), {0, 0, 255, 255}, 4));
    EXPECT_TRUE(pixelNear(at(context, 50, 5), {128, 0, 128, 255}, 6));

    // The layer is the view's: a wider view spreads the same gradient.
    view->setFrame(CGRectMake(0, 0, 200, 10));
    context = KVRenderViewToContext(view, 1);
    // The colours were not set again. With the width now 200, the even mix has moved from x = 50
    // to x = 100.
    EXPECT_TRUE(pixelNear(at(context, 100, 5), {128, 0, 128, 255}, 6));
    EXPECT_TRUE(pixelNear(at(context, 199.5, 5), {0, 0, 255, 255}, 4));

    // Three stops; the middle one held from 0.4 to 0.6 by its locations.
    setColors(*view, {UIColor::redColor(), UIColor::greenColor(), UIColor::blueColor()}, {0, 0.5, 1},
              CGPointMake(0, 0.5), CGPointMake(1, 0.5));
    context = KVRenderViewToContext(view, 1);
    // The middle stop at 0.5 of 200 points is x = 100, so green is expected there.
    EXPECT_TRUE(pixelNear(at(context, 100, 5), {0, 255, 0, 255}, 6));

    // A missing colour changes nothing; plain views are left alone.
    setStartColor(*view, std::nullopt, UIColor::blackColor(), CGPointMake(0, 0), CGPointMake(1, 1));
    // Three colours remain from the previous call, so a missing colour must not clear or shorten
    // the list.
    EXPECT_EQ(view->gradientLayer()->colors.size(), 3u);
    auto plain = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    setStartColor(*plain, UIColor::redColor(), UIColor::blueColor(), CGPointMake(0, 0), CGPointMake(1, 1));
    setColors(*plain, {UIColor::redColor()}, {}, CGPointMake(0, 0), CGPointMake(1, 1));
    EXPECT_EQ(std::dynamic_pointer_cast<CAGradientLayer>(plain->layer()), nullptr);
    // An alpha of 0 shows that nothing was drawn: the calls did not give the plain view a
    // background in place of a gradient.
    EXPECT_EQ(KVRenderViewToContext(plain, 1)->pixelAt(5, 5).a, 0);
}

TEST_F(JQViewHelperTest, CentringInTheParent) {
    auto parent = std::make_shared<UIView>(CGRectMake(30, 40, 200, 100));
    struct Case {
        const char* name;
        std::function<void(UIView&)> place;
        CGPoint origin;
    };
    // The view is 40 by 30 and the parent 200 by 100, so centring gives x = (200 - 40) / 2 = 80 or
    // y = (100 - 30) / 2 = 35. From the far edges, y = 100 - 30 - 7 = 63 and x = 200 - 40 - 7 =
    // 153. The last case uses the parent's centre, (130, 90), less half the view's size.
    const std::vector<Case> cases = {
        {"top", [&](UIView& v) { centerizeWidthOfParentViewWithTopPadding(v, *parent, 7); }, {80, 7}},
        {"bottom", [&](UIView& v) { centerizeWidthOfParentViewWithBottomPadding(v, *parent, 7); }, {80, 63}},
        {"left", [&](UIView& v) { centerizeHeightOfParentViewWithLeftPadding(v, *parent, 7); }, {7, 35}},
        {"right", [&](UIView& v) { centerizeHeightOfParentViewWithRightPadding(v, *parent, 7); }, {153, 35}},
        // The parent's centre in its own superview's coordinates.
        {"both", [&](UIView& v) { centerizeWidthAndHeightOfParentView(v, *parent); }, {110, 75}},
    };
    for (const auto& c : cases) {
        // The view is never added to the parent, so the helpers have to work from the parent
        // passed in and not from the superview.
        UIView view(CGRectMake(0, 0, 40, 30));  // a plain view fits its own size
        c.place(view);
        EXPECT_EQ(view.frame(), (CGRect{c.origin, {40, 30}})) << c.name;
    }
}

TEST_F(JQViewHelperTest, SnapshotsShowTheViewAndItsSubviews) {
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 100, 50));
    view->setBackgroundColor(UIColor::redColor());
    auto inner = std::make_shared<UIView>(CGRectMake(50, 0, 50, 50));
    inner->setBackgroundColor(UIColor::blueColor());
    view->addSubview(inner);

    const auto image = toImage(*view);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(100, 50));
    EXPECT_DOUBLE_EQ(image->scale(), 3);
    // Samples are in pixels at 3x: column 30 is 10 points in, over the red background, and column
    // 270 is 90 points in, over the blue subview that starts at 50.
    EXPECT_TRUE(pixelNear(jqtest::pixel(image, 30, 30), {255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(jqtest::pixel(image, 270, 30), {0, 0, 255, 255}));
    EXPECT_EQ(imageFromView(*view)->size(), CGSizeMake(100, 50));

    // The right half only, from the canvas's origin.
    const auto part = imageInRect(*view, CGRectMake(40, 0, 20, 10));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->size(), CGSizeMake(20, 10));
    // The rect covers 40 to 60, with the colour change at 50. Column 3 of the result is 41 points
    // into the view and column 57 is 59, so an image not shifted to the rect's origin would show
    // red at both.
    EXPECT_TRUE(pixelNear(jqtest::pixel(part, 3, 3), {255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(jqtest::pixel(part, 57, 3), {0, 0, 255, 255}));

    UIView empty;
    // A view without a size gives no image.
    EXPECT_EQ(toImage(empty), nullptr);
}

TEST_F(JQViewHelperTest, ScrollViewsOfTheSubtreeStopScrollingToTop) {
    auto root = std::make_shared<UIView>();
    auto outer = std::make_shared<UIScrollView>();
    // The plain view between the two scroll views makes the walk go down through views that are
    // not scroll views, as well as into a scroll view already handled.
    auto wrapper = std::make_shared<UIView>();
    auto inner = std::make_shared<UIScrollView>();
    root->addSubview(outer);
    outer->addSubview(wrapper);
    wrapper->addSubview(inner);
    disableAllScrollToTop(*root);
    EXPECT_FALSE(outer->scrollsToTop());
    EXPECT_FALSE(inner->scrollsToTop());
}

TEST_F(JQViewHelperTest, TablePresets) {
    UITableView table(CGRectMake(0, 0, 320, 480));
    jq_disableSeperateLine(table);
    EXPECT_EQ(table.separatorStyle(), UITableViewCellSeparatorStyle::None);
    jq_disallowsHeaderViewsToFloat(table);
    ASSERT_TRUE(table.tableHeaderView());
    EXPECT_EQ(table.tableHeaderView()->frame().size, CGSizeMake(320, 40));
    // The inset of -40 cancels the 40-point header, so the first row still starts at the top.
    // Section headers pin to the inset edge, which now lies above the visible area, and so scroll
    // away with their rows.
    EXPECT_EQ(table.contentInset(), (UIEdgeInsets{-40, 0, 0, 0}));
}

TEST_F(JQViewHelperTest, TapsHitTheCharactersOfARange) {
    const UIFont font = UIFont::systemFontOfSize(17);
    const std::string text = "Read the terms and the privacy policy";
    auto controller = std::make_shared<UIViewController>();
    auto label = std::make_shared<UILabel>(CGRectMake(20, 100, 320, 40));
    label->setFont(font);
    label->setAttributedText(NSAttributedString(text));
    label->setUserInteractionEnabled(true);
    controller->view()->addSubview(label);
    auto window = std::make_shared<UIWindow>();
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    KVTestDriver driver;
    // The window has to be laid out before taps are sent, or the label could not be found at its
    // position.
    driver.runUntilIdle();

    // "Read the " is nine characters long, so "terms" occupies 9 to 13.
    const NSRange terms{9, 5};
    std::vector<bool> hits;
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addActionBlock([&](UIGestureRecognizer& r) {
        if (r.state() == UIGestureRecognizerState::Ended) {
            // Both checks run inside the action because they need the recognizer while it still
            // has the tap's position. The second uses an empty range at the start of the same
            // word.
            hits.push_back(didTapAttributedTextInLabel(r, *label, terms));
            hits.push_back(didTapAttributedTextInLabel(r, *label, NSRange{9, 0}));
        }
    });
    label->addGestureRecognizer(tap);

    // The middle of character i, in window coordinates (one line, left
    // aligned, centred vertically).
    const auto charMiddle = [&](size_t i) {
        // The middle of a character is found from the widths of the text before it and through it.
        // Taking substrings by bytes works because the text is ASCII. The 20 is the label's left
        // edge, and 120 is the middle of a label from 100 to 140.
        const CGFloat before = stringSizeWithFont(text.substr(0, i), font).width;
        const CGFloat after = stringSizeWithFont(text.substr(0, i + 1), font).width;
        return CGPointMake(20 + (before + after) / 2, 120);
    };
    struct Case {
        size_t index;
        bool inRange;
    };
    // The cases take the first and last character of the word and the blanks directly around it,
    // so a range off by one at either end fails.
    for (const Case& c : std::vector<Case>{{9, true}, {13, true}, {8, false}, {14, false}, {2, false}}) {
        hits.clear();
        ASSERT_TRUE(driver.tap(charMiddle(c.index)));
        driver.runUntilIdle();
        // Each tap should add two entries. Any other number means the action did not run once, and
        // the indexing below would not be valid.
        ASSERT_EQ(hits.size(), 2u) << c.index;
        EXPECT_EQ(hits[0], c.inRange) << "character " << c.index;
        EXPECT_FALSE(hits[1]) << "an empty range never matches";
    }

    // Two lines: the same column hits the range only on its own line.
    label->setNumberOfLines(2);
    label->setFrame(CGRectMake(20, 100, 110, 60));
    label->setAttributedText(NSAttributedString("aaaa bbbb cccc dddd"));
    // The column runs through the first letter of a line. At a width of 110 the text breaks before
    // "cccc", so this column meets index 0 on the first line and index 10 on the second.
    const CGFloat column = 20 + stringSizeWithFont("a", font).width / 2;
    std::vector<bool> lineHits;
    tap->addActionBlock([&](UIGestureRecognizer& r) {
        if (r.state() == UIGestureRecognizerState::Ended)
            lineHits.push_back(didTapAttributedTextInLabel(r, *label, NSRange{10, 4}));  // "cccc"
    });
    const CGFloat lineHeight = label->sizeThatFits(CGSizeMake(110, 0)).height / 2;
    // The two lines are centred in the label's 60 points, so the leftover height is halved to find
    // where the first line starts.
    const CGFloat top = 100 + (60 - 2 * lineHeight) / 2;
    ASSERT_TRUE(driver.tap(CGPointMake(column, top + lineHeight / 2)));
    ASSERT_TRUE(driver.tap(CGPointMake(column, top + lineHeight * 1.5)));
    driver.runUntilIdle();
    // The results arrive in tap order: the first line misses and the second hits. A check that
    // ignored the vertical position would give the same answer twice.
    EXPECT_EQ(lineHits, (std::vector<bool>{false, true}));
}

// A cell class of its own proves that dequeuing creates the registered type and not the base cell.
// The registration below makes it known under its class name.
class JQTestPhotoCell : public UICollectionViewCell {
    OBJC_CLASS(JQTestPhotoCell, UICollectionViewCell)
};
OBJC_REGISTER(JQTestPhotoCell);

TEST_F(JQViewHelperTest, CellsRegisteredUnderTheirClassName) {
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    auto collection = std::make_shared<UICollectionView>(CGRectMake(0, 0, 320, 480), layout);
    // Only the class is passed; its name doubles as the reuse identifier, which is why the dequeue
    // below can use the string.
    registerClassAndId(*collection, JQTestPhotoCell::class_());
    const auto cell =
        collection->dequeueReusableCellWithReuseIdentifier("JQTestPhotoCell", NSIndexPath::indexPathForItem(0, 0));
    ASSERT_TRUE(std::dynamic_pointer_cast<JQTestPhotoCell>(cell));
    EXPECT_EQ(cell->reuseIdentifier(), "JQTestPhotoCell");
    // A null class has to be accepted without effect.
    registerClassAndId(*collection, nullptr);  // nothing to register
}

}  // namespace

namespace {

TEST_F(JQViewHelperTest, DoneBarEndsEditing) {
    auto controller = std::make_shared<UIViewController>();
    auto field = std::make_shared<UITextField>(CGRectMake(20, 100, 200, 30));
    controller->view()->addSubview(field);
    auto window = std::make_shared<UIWindow>();
    window->setRootViewController(controller);
    // A field can only become first responder inside a window, so the hierarchy is shown before
    // editing starts.
    window->makeKeyAndVisible();
    KVTestDriver().runUntilIdle();

    addDoneButtonToResginKeyboard(field);
    const auto bar = field->inputAccessoryView();
    ASSERT_TRUE(bar);
    // The bar spans the 375 points of the default phone, not the 200 of the field.
    EXPECT_EQ(bar->frame(), CGRectMake(0, 0, 375, 44));
    EXPECT_TRUE(pixelNear(KVRenderViewToContext(bar, 1)->pixelAt(100, 20), {0xF4, 0xF4, 0xF4, 255}));
    std::shared_ptr<UIButton> done;
    // The button is looked up by type among the bar's direct subviews, so wrapping it in another
    // view would make the assertion below fail.
    for (const auto& sub : bar->subviews()) {
        if (auto button = std::dynamic_pointer_cast<UIButton>(sub)) done = button;
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(done->titleForState(UIControlStateNormal), "完成");
    EXPECT_NEAR(CGRectGetMaxX(done->frame()), 375 - 16, 1e-9) << "at the right end";

    // Editing has to begin first; otherwise the final check would pass without the button doing
    // anything.
    ASSERT_TRUE(field->becomeFirstResponder());
    // The event is sent straight to the button, so the test does not depend on where the bar is on
    // screen.
    done->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(field->isFirstResponder());
}

}  // namespace
