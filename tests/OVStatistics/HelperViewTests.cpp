// The statistics tools' colour texts, frame accessors and the debug alert on
// a real window.
#include <gtest/gtest.h>

#include "OVStatistics/OVSAlertView.h"
#include "OVStatistics/Util/UIColor+OVS.h"
#include "OVStatistics/Util/UIView+OVSFrame.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

namespace {

// Checks colour parsing, unknown keys, frame setters and the debug alert against the real view
// classes. Colours are first reduced to four numbers by components, so one set of comparisons
// serves them all. The alert case needs the test driver's environment prepared before anything is
// shown, then follows the alert from layout through its own window to the tap that removes it.
struct Components {
    CGFloat r = -1, g = -1, b = -1, a = -1;
};
// When getRed answers false, the single white value is copied to all three channels, so callers
// can compare red, green and blue either way.
Components components(const UIColor& color) {
    Components c;
    if (!color.getRed(&c.r, &c.g, &c.b, &c.a)) {
        CGFloat white = 0;
        color.getWhite(&white, &c.a);
        c.r = c.g = c.b = white;
    }
    return c;
}

TEST(OVSHelperTest, HexColourTexts) {
    struct Case {
        const char* text;
        CGFloat alpha;
        bool clear;
        CGFloat r, g, b, a;
    };
    // Accepted texts have six hex digits after an optional 0x or 0X, with surrounding whitespace
    // ignored. 0x33 is 51, so its channel is 51 / 255 = 0.2. Other texts give a clear colour, even
    // though an alpha of 1 was asked for.
    const Case cases[] = {
        {"0x336699", 0.5, false, 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 0.5},
        {" 0XabCDef\n", 1, false, 0xAB / 255.0, 0xCD / 255.0, 0xEF / 255.0, 1},
        {"336699", 1, false, 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 1},
        {"#336699", 1, true, 0, 0, 0, 0},
        {"0x3366", 1, true, 0, 0, 0, 0},
        {"0x33669g", 1, true, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto got = components(ovs_colorWithHexString(c.text, c.alpha));
        if (c.clear) {
            EXPECT_EQ(got.a, 0) << c.text;
            continue;
        }
        EXPECT_NEAR(got.r, c.r, 1e-6) << c.text;
        EXPECT_NEAR(got.g, c.g, 1e-6) << c.text;
        EXPECT_NEAR(got.b, c.b, 1e-6) << c.text;
        EXPECT_NEAR(got.a, c.a, 1e-6) << c.text;
    }
    // With eight digits the alpha comes first: 80 is 128, about 0.502, and FF is the red. Six
    // digits mean opaque, and five are refused.
    EXPECT_NEAR(components(ovs_colorWithHexAlphaColor("80FF0000")).a, 128 / 255.0, 1e-6);
    EXPECT_NEAR(components(ovs_colorWithHexAlphaColor("80FF0000")).r, 1, 1e-6);
    EXPECT_NEAR(components(ovs_colorWithHexAlphaColor("00FF00")).a, 1, 1e-6);
    EXPECT_EQ(components(ovs_colorWithHexAlphaColor("0FF00")).a, 0);
}

TEST(OVSHelperTest, AnUnknownKeyReadsAsNilOnEveryObjectWithoutAGuard) {
    // No crash guard is installed in this program: the engine's own answer
    // is what an unknown key gets.
    auto plain = std::make_shared<NSObject>();
    // Starts with a text so that an empty value afterwards can only come from the lookup's answer.
    std::any value = std::string("unset");
    EXPECT_NO_THROW(value = plain->valueForKey("noSuchKey"));
    EXPECT_FALSE(value.has_value());
    auto view = std::make_shared<UIView>();
    EXPECT_NO_THROW(value = view->valueForKey("colourOfTheMoon"));
    EXPECT_FALSE(value.has_value());
}

TEST(OVSHelperTest, FrameSettersChangeOnlyTheirValue) {
    UIView view(CGRectMake(10, 20, 100, 40));
    // The setters move the view and keep its size: bottom 100 less height 40 gives y 60, and
    // below, tail 300 less width 100 gives x 200.
    ovs_setBottom(view, 100);
    EXPECT_EQ(view.frame(), CGRectMake(10, 60, 100, 40));
    ovs_setTail(view, 300);
    EXPECT_EQ(view.frame(), CGRectMake(200, 60, 100, 40));
    ovs_setMiddleX(view, 50);
    ovs_setMiddleY(view, 50);
    EXPECT_EQ(view.frame(), CGRectMake(0, 30, 100, 40));
    ovs_setWidth(view, 10);
    ovs_setHeight(view, 5);
    EXPECT_EQ(view.frame(), CGRectMake(0, 30, 10, 5));
    EXPECT_EQ(ovs_bottom(view), 35);
    EXPECT_EQ(ovs_tail(view), 10);
}

TEST(OVSAlertViewTest, EmptyMessageShowsTheButtonRightBelowAndTheButtonTakesTheAlertAway) {
    KVTestDriver::prepareEnvironment();
    KVTestDriver driver;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    auto alert = OVSAlertView::initWithMsg(std::nullopt);
    EXPECT_EQ(alert->infoLabel()->frame().size.height, 0);
    EXPECT_EQ(alert->btn()->frame(), CGRectMake(0, 20, width - 30, 50));
    EXPECT_EQ(alert->frame().size, CGSizeMake(width - 30, 70));

    auto longer = OVSAlertView::initWithMsg(std::string("事件名称: click_cart\n参数: {}"));
    EXPECT_GT(longer->infoLabel()->frame().size.height, 0);
    EXPECT_EQ(longer->btn()->frame().origin.y, longer->infoLabel()->frame().origin.y +
                                                   longer->infoLabel()->frame().size.height + 10);

    alert->show();
    // Holding the window here keeps it alive after the alert lets go of it, so the last check can
    // still see that it was hidden.
    auto window = alert->alertWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowLevel(), UIWindowLevelAlert);
    EXPECT_FALSE(window->isHidden());
    EXPECT_EQ(alert->center(), CGPointMake(width / 2, UIScreen::mainScreen()->bounds().size.height / 2));
    driver.runUntilIdle();
    ASSERT_TRUE(driver.tap(alert->btn()));
    EXPECT_FALSE(alert->alertWindow());
    EXPECT_FALSE(alert->superview());
    EXPECT_TRUE(window->isHidden());
}

}  // namespace
