/*
 * Pins down the layout, animation and redraw rules of a page control that draws a bar per page,
 * the current one twice as wide. Bars are found by tag and their frames turned into short strings,
 * so a whole row is compared at once. A change of page recolours at once but moves bars over time,
 * which is why the tests advance the driver before reading positions. Changing the size or the
 * number of pages builds new bars instead. The tests also cover a current page for which no bar
 * exists.
 */
#include <gtest/gtest.h>

#include "QVEllipsePageControl/QVEllipsePageControl.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"

namespace {

// Answers yes when asked whether it handles clicks, and keeps the indexes in the order they
// arrive, repeats included, so a test can compare the whole sequence.
class ClickLog : public QVEllipsePageControlDelegate {
public:
    bool respondsToQVEllipsePageControlClick() const override { return true; }
    void QVEllipsePageControlClick(QVEllipsePageControl&, long index) override { clicks.push_back(index); }
    std::vector<long> clicks;
};

class EllipsePageControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // Shared UI state is reset first; the driver then settles what the reset leaves to run,
        // before the next test sets up its own window.
        KVTestDriver::resetUIState();
        driver.settle(30);
    }
    std::shared_ptr<QVEllipsePageControl> make(CGRect frame, long pages, long current = 0) {
        auto control = std::make_shared<QVEllipsePageControl>(frame);
        // The current page is set while there are no bars yet, so setNumberOfPages lays the row
        // out with the right bar already wide. Tests can read the row straight after make()
        // without advancing time.
        control->setCurrentPage(current);
        control->setNumberOfPages(pages);
        window->addSubview(control);
        return control;
    }
    static std::shared_ptr<UIView> bar(const QVEllipsePageControl& control, long page) {
        // A bar carries the tag 1000 + page, so the lookup does not depend on the order of the
        // subviews. The result is null when the page has no bar.
        for (const auto& view : control.subviews()) {
            if (view->tag() == 1000 + page) return view;
        }
        return nullptr;
    }
    // Each bar as "x/width".
    static std::vector<std::string> row(const QVEllipsePageControl& control) {
        std::vector<std::string> bars;
        // Takes the number of subviews as the number of bars, tagged without gaps from page 0;
        // another kind of direct subview would make bar() return null here.
        for (long i = 0; i < static_cast<long>(control.subviews().size()); ++i) {
            const CGRect f = bar(control, i)->frame();
            char text[32];
            // %g drops trailing zeros and keeps six digits, so 45.5 and 10 print as in the tables
            // and tiny rounding errors do not show.
            std::snprintf(text, sizeof text, "%g/%g", f.origin.x, f.size.width);
            bars.push_back(text);
        }
        return bars;
    }

    std::shared_ptr<UIWindow> window;
    KVTestDriver driver;
};

}  // namespace

// The row starts at (width - pages * (size + spacing)) / 2, with size 5 and spacing 4 by default.
// Four pages in 100 give (100 - 36) / 2 = 32, though the drawn row is 37 wide; one page gives
// 45.5. In a width of 20 the result would be -8 and is held at 0. The y value is centred by the
// bar's size, not its height of 3: (20 - 5) / 2 = 7.5.
TEST_F(EllipsePageControlTest, BarsAreCentredByTheirCountNotByTheDrawnRow) {
    struct Case {
        CGRect frame;
        long pages;
        long current;
        std::vector<std::string> bars;
        CGFloat y;
        const char* record;
    } cases[] = {
        {CGRectMake(0, 0, 100, 3), 4, 0, {"32/10", "46/5", "55/5", "64/5"}, 0, "lower than a bar is wide: y 0"},
        {CGRectMake(0, 0, 100, 20), 1, 0, {"45.5/10"}, 7.5, "one page: one wide bar"},
        {CGRectMake(0, 0, 20, 3), 4, 2, {"0/5", "9/5", "18/10", "32/5"}, 0, "too narrow: from x 0 past the edge"},
        {CGRectMake(0, 0, 100, 20), 0, 0, {}, 0, "no pages, no bars"},
    };
    for (const auto& c : cases) {
        auto control = make(c.frame, c.pages, c.current);
        EXPECT_EQ(row(*control), c.bars) << c.record;
        for (const auto& view : control->subviews()) {
            EXPECT_EQ(view->frame().origin.y, c.y) << c.record;
            EXPECT_EQ(view->frame().size.height, 3) << c.record;
            EXPECT_EQ(view->layer()->cornerRadius(), 1) << c.record << ": 3 / 2 in whole numbers";
            EXPECT_TRUE(view->clipsToBounds()) << c.record;
            const bool current = view->tag() == 1000 + c.current;
            EXPECT_EQ(view->backgroundColor(), current ? UIColor::colorWithRed(230 / 255.0, 0, 18 / 255.0, 1)
                                                       : UIColor::colorWithRed(196 / 255.0, 196 / 255.0, 196 / 255.0, 1))
                << c.record;
        }
    }
}

// The row takes 10 + 4 * 5 + 4 * 4 = 46 points, from 27.5 to 73.5, whichever page is current.
// Moving to a later page keeps the new bar's right edge: bar 3 goes from 59.5/5 to 54.5/10, both
// ending at 64.5. Moving to an earlier page keeps the new bar's left edge instead, so bar 1 stays
// at 36.5 and grows to the right.
TEST_F(EllipsePageControlTest, AChangeOfPageHandsTheWideBarOverAndTheRowKeepsItsWidth) {
    auto control = make(CGRectMake(0, 100, 100, 10), 5);
    auto log = std::make_shared<ClickLog>();
    control->setDelegate(log);
    ASSERT_EQ(row(*control), (std::vector<std::string>{"27.5/10", "41.5/5", "50.5/5", "59.5/5", "68.5/5"}));

    control->setCurrentPage(3);
    // Colours are read before any time passes: they change with the call, while the frames need
    // the 0.3 seconds that follow.
    EXPECT_EQ(bar(*control, 3)->backgroundColor(), control->currentColor());
    EXPECT_EQ(bar(*control, 0)->backgroundColor(), control->otherColor());
    driver.advance(0.3);
    EXPECT_EQ(row(*control), (std::vector<std::string>{"27.5/5", "36.5/5", "45.5/5", "54.5/10", "68.5/5"}))
        << "bar 0 shrinks in place, 1 and 2 close up, 3 grows to the left";

    control->setCurrentPage(1);
    driver.advance(0.3);
    EXPECT_EQ(row(*control), (std::vector<std::string>{"27.5/5", "36.5/10", "50.5/5", "59.5/5", "68.5/5"}));

    const auto before = row(*control);
    control->setCurrentPage(1);
    driver.advance(0.3);
    EXPECT_EQ(row(*control), before) << "the current page again moves nothing";
    EXPECT_EQ(log->clicks, (std::vector<long>{3, 1, 1})) << "but tells the delegate every time";

    // A tap on a bar selects its page the same way.
    EXPECT_TRUE(driver.tap(CGPointMake(CGRectGetMidX(bar(*control, 4)->frame()), 105)));
    EXPECT_EQ(control->currentPage(), 4);
    EXPECT_EQ(log->clicks.back(), 4);
}

TEST_F(EllipsePageControlTest, SettersRedrawOnlyOnARealChange) {
    auto control = make(CGRectMake(0, 100, 100, 10), 3);
    // A redraw replaces the bar views, so the same pointer later means nothing was redrawn.
    // Holding it also keeps the old view alive, so a new one cannot reuse its address.
    const auto first = bar(*control, 0);
    control->setNumberOfPages(3);
    control->setOtherColor(UIColor::colorWithRed(196 / 255.0, 196 / 255.0, 196 / 255.0, 1));
    control->setCurrentColor(UIColor::colorWithRed(230 / 255.0, 0, 18 / 255.0, 1));
    control->setControlSpacing(4);
    control->setControlHeight(6);
    EXPECT_EQ(bar(*control, 0), first) << "equal values in other objects, and a height alone, draw nothing";
    EXPECT_EQ(first->frame().size.height, 3);

    control->setControlSize(6);  // redraws, and the stored height comes with it
    ASSERT_NE(bar(*control, 0), first);
    // Size 6 gives a wide bar of 12 and a start of (100 - 3 * 10) / 2 = 35; y is (10 - 6) / 2 = 2.
    // The height 6 is the value stored earlier without a redraw.
    EXPECT_EQ(bar(*control, 0)->frame(), CGRectMake(35, 2, 12, 6));
    EXPECT_EQ(bar(*control, 0)->layer()->cornerRadius(), 3);

    // A picture fills the current bar and moves with it.
    auto picture = UIImage::imageWithCGImage(CGImage::createWithRGBA(2, 2, std::vector<uint8_t>(16, 200).data()));
    control->setCurrentBkImg(picture);
    // The picture sits in a view tagged 1234 inside the current bar, whose own colour is cleared.
    auto shown = std::dynamic_pointer_cast<UIImageView>(bar(*control, 0)->viewWithTag(1234));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->image(), picture);
    EXPECT_EQ(shown->frame(), CGRectMake(0, 0, 12, 6));
    EXPECT_EQ(bar(*control, 0)->backgroundColor(), UIColor::clearColor());
    control->setCurrentPage(2);
    // Checked without advancing time: the picture leaves the old bar and has the full 12 x 6 in
    // the new one as soon as the page is set, ahead of the bars' movement.
    EXPECT_FALSE(bar(*control, 0)->viewWithTag(1234));
    EXPECT_TRUE(bar(*control, 2)->viewWithTag(1234));
    EXPECT_EQ(bar(*control, 2)->viewWithTag(1234)->frame(), CGRectMake(0, 0, 12, 6));
}

TEST_F(EllipsePageControlTest, APageWithoutABarMovesNothingOnItsSide) {
    auto control = make(CGRectMake(0, 100, 100, 10), 5, 4);
    control->setNumberOfPages(2);  // page 4 has no bar now: none is wide
    // Both bars are narrow and start at (100 - 2 * 9) / 2 = 41.
    EXPECT_EQ(row(*control), (std::vector<std::string>{"41/5", "50/5"}));
    control->setCurrentPage(1);
    driver.advance(0.3);
    // Coming from page 4, bar 1 keeps its left edge at 50 and widens to the right; there is no old
    // wide bar to shrink.
    EXPECT_EQ(row(*control), (std::vector<std::string>{"41/5", "50/10"}));
    control->setCurrentPage(9);
    driver.advance(0.3);
    // The opposite case: bar 1 shrinks in place and no bar takes over the width. The page number
    // is stored as given, not limited to the number of pages, so code that reads currentPage()
    // cannot count on a bar for it.
    EXPECT_EQ(row(*control), (std::vector<std::string>{"41/5", "50/5"}));
    EXPECT_EQ(control->currentPage(), 9);
}
