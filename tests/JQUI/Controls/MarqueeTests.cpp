/*
 * Checks a bar that scrolls one line of text by comparing its position with distances worked out
 * from speed, width and elapsed time. A test builds the bar with makeBar, which attaches it to
 * root and then configures it; excute starts the run, driver.advance lets time pass and x reads
 * where the content stands. Both updateMarqueeConfig and resume replace the content view, so x
 * asks the bar for it anew on each call. The cases cover which texts scroll, how counted, endless
 * and interrupted runs end, unusable speeds, colour parsing and the choice of icon.
 */
#include <cmath>
#include <limits>

#include "ControlsTestSupport.h"
#include "JQUI/Controls/JQMarqueeView.h"

using controls_test::ControlsTest;
using controls_test::sameColor;

namespace {

class MarqueeTest : public ControlsTest {
protected:
    // The bar is attached before it is configured, and the content stays hidden and still until
    // the test calls excute. The default width of 300 is also the right edge that the pass times
    // in the counted run are computed from.
    std::shared_ptr<JQMarqueeView> makeBar(const JQMarqueeConfig& config, CGFloat width = 300) {
        auto bar = std::make_shared<JQMarqueeView>(CGRectMake(0, 100, width, 40));
        root->addSubview(bar);
        bar->updateMarqueeConfig(config);
        return bar;
    }
    // Needs a configured bar: contentView is null until the first updateMarqueeConfig, and this
    // dereferences it.
    static CGFloat x(const std::shared_ptr<JQMarqueeView>& bar) { return bar->contentView()->frame().origin.x; }
};

}  // namespace

TEST_F(MarqueeTest, ANewConfigurationScrollsWithoutEndAt24AndAHalfPointsPerSecond) {
    const JQMarqueeConfig config;
    EXPECT_DOUBLE_EQ(config.pointPerSecond, 24.5);
    EXPECT_DOUBLE_EQ(config.bgAlpha, 1.0);
    EXPECT_TRUE(config.isMarqueeWhenNotBeyondScreen);
    EXPECT_EQ(config.textRepeat, 0);
}

TEST_F(MarqueeTest, ContentIsBuiltHiddenAndShownAtItsStartByExcute) {
    auto bar = makeBar({.text = "公告", .iconName = "orange_horn_ic"});
    auto content = bar->contentView();
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->isHidden());
    // Centred vertically in the 40-point height that makeBar gives the bar.
    EXPECT_EQ(content->frame().origin.y, (40 - JQMarqueeView::contentHeight) / 2);
    EXPECT_EQ(content->frame().size.height, JQMarqueeView::contentHeight);
    EXPECT_EQ(bar->label()->frame().origin.x, 24);
    // The content is exactly as wide as the label's right edge, so this width is how far a pass
    // must carry it beyond x = 0 before it is out of sight.
    EXPECT_EQ(content->frame().size.width, CGRectGetMaxX(bar->label()->frame()));
    EXPECT_EQ(bar->iconView()->frame(), CGRectMake(0, 2, 14, 14));

    bar->excute();
    EXPECT_FALSE(content->isHidden());
    EXPECT_EQ(x(bar), JQMarqueeView::contentX);
    EXPECT_TRUE(driver.findByText("公告"));

    // A rebuild replaces the content and stops the motion.
    bar->updateMarqueeConfig({.text = "新公告"});
    EXPECT_FALSE(bar->isScrolling());
    // The local pointer still owns the replaced view, which is why its superview can be read after
    // the rebuild.
    EXPECT_EQ(content->superview(), nullptr);
    EXPECT_TRUE(bar->contentView()->isHidden());
}

// Two things decide whether a text moves: whether it is wider than the bar, and
// isMarqueeWhenNotBeyondScreen, which matters only for a text that fits.
TEST_F(MarqueeTest, AShortTextStandsStillUnlessAskedToScrollAndALongOneScrolls) {
    auto still = makeBar({.text = "短", .isMarqueeWhenNotBeyondScreen = false});
    still->excute();
    EXPECT_FALSE(still->isScrolling());
    driver.advance(3);
    EXPECT_EQ(x(still), JQMarqueeView::contentX);

    auto moving = makeBar({.text = "短"});
    moving->excute();
    EXPECT_TRUE(moving->isScrolling());
    // The first half second is the wait before motion; the other 2 s at the default 24.5 points
    // per second carry the content 49 points to the left.
    driver.advance(0.5 + 2);
    EXPECT_NEAR(x(moving), JQMarqueeView::contentX - 2 * 24.5, 1);

    auto longText = makeBar({.text = std::string(80, 'W'), .isMarqueeWhenNotBeyondScreen = false});
    // Guards the case itself: should the font make 80 letters fit into 300 points, the next check
    // would no longer be about a long text.
    ASSERT_GT(CGRectGetMaxX(longText->contentView()->frame()), 300);
    longText->excute();
    EXPECT_TRUE(longText->isScrolling());
}

// A textRepeat of 2 means two passes after the first, three in all. Only the first starts at
// contentX and waits; the others start at the right edge, x = 300. The finish block runs once,
// after the last pass.
TEST_F(MarqueeTest, ACountedRunCrossesOnceFromItsStartThenFromTheRightEdgeAndLeavesOnce) {
    int finished = 0;
    auto bar = makeBar({.text = "三遍", .pointPerSecond = 50, .textRepeat = 2});
    bar->setMarqueeFinished([&] { ++finished; });
    bar->excute();
    // Measured rather than written down, since the width depends on the font. At 50 points per
    // second a content 40 points wide would need (300 + 40) / 50 = 6.8 s for a full pass.
    const double w = bar->contentView()->frame().size.width;
    const double first = (JQMarqueeView::contentX + w) / 50;
    const double pass = (300 + w) / 50;

    driver.advance(0.4);
    EXPECT_EQ(x(bar), JQMarqueeView::contentX) << "the first pass waits half a second";
    driver.advance(0.1 + first / 2);
    EXPECT_NEAR(x(bar), JQMarqueeView::contentX - (first / 2) * 50, 2);
    // Ends the first pass and goes 0.05 s into the second, so the content should stand 2.5 points
    // inside the right edge, at 297.5.
    driver.advance(first / 2 + 0.05);
    EXPECT_NEAR(x(bar), 300 - 0.05 * 50, 2) << "the second pass comes in from the right edge";
    // One whole pass later the content is at the same point of the next pass, so the 0.05 s offset
    // carries over and the expected position is again 297.5.
    driver.advance(pass);
    EXPECT_NEAR(x(bar), 300 - 0.05 * 50, 2) << "the third pass, same speed";
    EXPECT_EQ(bar->superview(), root);
    EXPECT_EQ(finished, 0);
    // Goes 0.05 s beyond the end of the third pass, by which time the bar has taken itself out of
    // root.
    driver.advance(pass);
    EXPECT_EQ(bar->superview(), nullptr);
    EXPECT_FALSE(bar->isScrolling());
    // Extra time after the end shows that the finish block is not called a second time.
    driver.advance(10);
    EXPECT_EQ(finished, 1);
}

// Both bars count into the same variable, so a finish reported by either one would show in the
// last check.
TEST_F(MarqueeTest, AnEndlessRunNeverLeavesAndAnInterruptedOneNeverFinishes) {
    int finished = 0;
    auto endless = makeBar({.text = "不停", .pointPerSecond = 100});
    endless->setMarqueeFinished([&] { ++finished; });
    endless->excute();
    // At 100 points per second this is about 12000 points of travel, many times the bar's width,
    // and the default textRepeat of 0 still does not end it.
    driver.advance(120);
    EXPECT_EQ(endless->superview(), root);
    EXPECT_TRUE(endless->isScrolling());

    auto counted = makeBar({.text = "一遍", .pointPerSecond = 100, .textRepeat = 1});
    counted->setMarqueeFinished([&] { ++finished; });
    counted->excute();
    driver.advance(1);
    // Only root is detached; the bar keeps root as its superview. The scrolling stops, but the bar
    // neither removes itself nor reports a finish, since the run was cut short.
    root->removeFromSuperview();  // its screen goes away mid-run
    driver.advance(60);
    EXPECT_FALSE(counted->isScrolling());
    EXPECT_EQ(counted->superview(), root);
    EXPECT_EQ(finished, 0);
}

// NaN and infinity count as unusable speeds too. The text is too long for the bar and the run is
// counted, so a bar that started anyway would either move or remove itself; instead the content is
// shown and stays put.
TEST_F(MarqueeTest, ASpeedOfZeroOrLessLeavesTheTextAtItsStartWithoutATimer) {
    const double speeds[] = {0, -24.5, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()};
    for (double speed : speeds) {
        auto bar = makeBar({.text = std::string(80, 'W'), .pointPerSecond = speed, .textRepeat = 1});
        bar->excute();
        EXPECT_FALSE(bar->isScrolling()) << speed;
        driver.advance(5);
        EXPECT_EQ(x(bar), JQMarqueeView::contentX) << speed;
        EXPECT_FALSE(bar->contentView()->isHidden()) << speed;
        EXPECT_EQ(bar->superview(), root) << speed;
    }
}

TEST_F(MarqueeTest, ExcuteAndResumeWithoutAConfigurationDoNothing) {
    auto bar = std::make_shared<JQMarqueeView>(CGRectMake(0, 0, 300, 40));
    root->addSubview(bar);
    bar->excute();
    bar->resume();
    EXPECT_FALSE(bar->contentView());
    EXPECT_FALSE(bar->isScrolling());
    EXPECT_TRUE(bar->subviews().empty());

    // With one, resume rebuilds and starts over from the start.
    bar->updateMarqueeConfig({.text = "再来"});
    bar->excute();
    driver.advance(3);
    // Holding the old content keeps it alive, so the new view cannot get the same address and the
    // comparison below is meaningful.
    const auto old = bar->contentView();
    bar->resume();
    EXPECT_NE(bar->contentView(), old);
    EXPECT_EQ(x(bar), JQMarqueeView::contentX);
    EXPECT_TRUE(bar->isScrolling());
}

TEST_F(MarqueeTest, ColoursComeFromHexTextAndFallBackAsTheBarSays) {
    // The colour F48F18 written as components, shared by the cases that use this hex text with and
    // without a prefix.
    const UIColor orange = UIColor::colorWithRed(0xF4 / 255.0, 0x8F / 255.0, 0x18 / 255.0, 1);
    struct Case {
        const char* record;
        std::string textColor, backgroundColor;
        double bgAlpha;
        // The background must be set in each case, because the loop dereferences it without a
        // check; only the text colour may be nullopt.
        std::optional<UIColor> text, background;  // nullopt text: the label's default
    } cases[] = {
        {"empty text colour is white, empty background clear", "", "", 1, UIColor::whiteColor(),
         UIColor::clearColor()},
        {"orange text, faint orange bar", "F48F18", "F48F18", 0.1, orange, orange.colorWithAlphaComponent(0.1)},
        {"three digits doubled, # and 0x dropped", "#0xf80", "#F48F18", 1,
         UIColor::colorWithRed(1, 0x88 / 255.0, 0, 1), orange},
        {"eight digits carry alpha", "ff000080", "bad", 1, UIColor::colorWithRed(1, 0, 0, 0x80 / 255.0),
         UIColor::clearColor()},
        {"an unreadable length keeps the default", "12345", "", 1, std::nullopt, UIColor::clearColor()},
    };
    // Taken from a fresh label, so the expectation follows whatever default UILabel has.
    const auto defaultColour = UILabel().textColor();
    for (const auto& c : cases) {
        auto bar = makeBar({.text = "色", .textColor = c.textColor, .backgroundColor = c.backgroundColor,
                            .bgAlpha = c.bgAlpha});
        EXPECT_TRUE(sameColor(bar->label()->textColor(), c.text ? *c.text : defaultColour)) << c.record;
        EXPECT_TRUE(sameColor(bar->backgroundColor(), *c.background)) << c.record;
    }
}

// The three bars cover both icons given, only the local one and none. With both, the local image
// does not even serve as a placeholder.
TEST_F(MarqueeTest, ARemoteIconWinsOverTheLocalOne) {
    auto local = addImage("orange_horn_ic", CGSizeMake(14, 14));
    auto both = makeBar({.text = "图标", .iconUrl = "https://127.0.0.1:1/horn.png", .iconName = "orange_horn_ic"});
    EXPECT_NE(both->iconView()->image(), local) << "the local image is not used while the remote one loads";
    auto onlyLocal = makeBar({.text = "图标", .iconName = "orange_horn_ic"});
    EXPECT_EQ(onlyLocal->iconView()->image(), local);
    auto none = makeBar({.text = "图标"});
    EXPECT_FALSE(none->iconView()->image());
    driver.settle();
}

// With scrolling switched off for texts that fit, such a text stands at its start, so the picture
// does not depend on how much time has passed.
TEST_F(MarqueeTest, TheNoticeBarLooksFinished) {
    root->setFrame(CGRectMake(0, 0, 375, 200));
    auto horn = addImage("orange_horn_ic", CGSizeMake(14, 14),
                         UIColor::colorWithRed(0xF4 / 255.0, 0x8F / 255.0, 0x18 / 255.0, 1));
    auto bar = makeBar({.text = "今日预约将于20:00截止，请留意中签结果", .textColor = "F48F18",
                        .backgroundColor = "F48F18", .bgAlpha = 0.1, .iconName = "orange_horn_ic",
                        .isMarqueeWhenNotBeyondScreen = false},
                       375);
    bar->excute();
    driver.runUntilIdle();
    EXPECT_EQ(bar->iconView()->image(), horn);
    ASSERT_TRUE(driver.renderToPNG(picture("marquee.png")));
}
