// The enlarged touch area of plain platform buttons: the hit test of every
// button is replaced, so a person tapping just outside a button with reaches
// set presses it.
#include "JQUI/Views/JQCheckButton.h"
#include "JQUI/Views/UIButton+JQEnlargeEdge.h"
#include "support/ViewsTestSupport.h"

namespace {

// Tests go through the window's hit test instead of asking the button directly, so they also cover
// how a touch outside the button's bounds still gets to it.
class EnlargeEdgeHitTest : public views_test::ViewsTest {
protected:
    // A 44 x 44 button at (100, 100) of the root view that counts its taps.
    template <class Button = UIButton>
    std::shared_ptr<Button> place() {
        // Plain UIButton is the default; a test names another class to check that the area works
        // for it too.
        auto button = std::make_shared<Button>();
        button->setFrame(CGRectMake(100, 100, 44, 44));
        root->addSubview(button);
        button->addActionForControlEvents([this](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
        driver.runUntilIdle();
        return button;
    }
    // The view the window's hit test finds at a point of the button's own
    // coordinates.
    std::shared_ptr<UIView> hitAt(const UIView& button, CGPoint local) {
        // Converting to a null view gives window coordinates, which is what the window's hit test
        // expects. Points outside the button's bounds convert just as well.
        return window->hitTest(button.convertPointToView(local, nullptr), nullptr);
    }
    int taps = 0;
};

struct Probe {
    CGPoint local;  // in the button's coordinates
    bool hits;
};

}  // namespace

TEST_F(EnlargeEdgeHitTest, TapsJustOutsideAPlainButtonPressItAndFartherOutDoNot) {
    auto button = place();
    setEnlargeEdge(*button, 10);
    // With a reach of 10 the area runs from -10 to 54 both ways. (53, 53) is inside it at the
    // corner, while (22, 55) and (56, 22) are just past it.
    const Probe probes[] = {
        {{22, 22}, true},   {{-8, 50}, true},    {{-9, -9}, true},   {{53, 53}, true},
        {{50, 22}, true},   {{22, -9.5}, true},  {{-12, 20}, false}, {{22, 55}, false},
        {{56, 22}, false},  {{22, -11}, false},  {{-11, -11}, false}, {{60, 60}, false},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(testing::Message() << "(" << probe.local.x << ", " << probe.local.y << ")");
        EXPECT_EQ(hitAt(*button, probe.local) == button, probe.hits);
        // The counter runs on through the loop, so each probe is judged by the difference it
        // makes.
        const int before = taps;
        driver.tap(button->convertPointToView(probe.local, nullptr));
        EXPECT_EQ(taps - before, probe.hits ? 1 : 0);
    }
}

TEST_F(EnlargeEdgeHitTest, UnevenReachesAndTouchInsetsGiveTheSameArea) {
    auto uneven = place();
    // The order is top, right, bottom, left, unlike UIEdgeInsetsMake. The area runs from 0 to 64
    // across and from -2 to 48 down.
    setEnlargeEdgeWithTop(*uneven, 2, 20, 4, 0);
    EXPECT_EQ(hitAt(*uneven, CGPointMake(60, 22)), uneven) << "right reach 20";
    EXPECT_NE(hitAt(*uneven, CGPointMake(-1, 22)), uneven) << "no left reach";
    EXPECT_EQ(hitAt(*uneven, CGPointMake(22, 46)), uneven) << "bottom reach 4";
    EXPECT_NE(hitAt(*uneven, CGPointMake(22, -3)), uneven) << "top reach 2";

    // Insets replace the reaches instead of adding to them: the area is now -8 to 52 both ways, so
    // x = 60, hit a moment ago, misses.
    setCustomTouchInset(*uneven, UIEdgeInsetsMake(8, 8, 8, 8));
    EXPECT_EQ(hitAt(*uneven, CGPointMake(-7, 51)), uneven);
    EXPECT_NE(hitAt(*uneven, CGPointMake(60, 22)), uneven);
    EXPECT_EQ(customTouchInset(*uneven), UIEdgeInsetsMake(8, 8, 8, 8));
}

TEST_F(EnlargeEdgeHitTest, ButtonSubclassesThatKeepThePlatformHitTestGetTheAreaToo) {
    auto check = place<JQCheckButton>();
    setEnlargeEdge(*check, 10);
    EXPECT_EQ(hitAt(*check, CGPointMake(-8, 50)), check);
    // (50, -5) is outside the bounds in both directions, so only the enlarged area can make this
    // tap count.
    driver.tap(check->convertPointToView(CGPointMake(50, -5), nullptr));
    EXPECT_EQ(taps, 1);
}

TEST_F(EnlargeEdgeHitTest, HiddenButtonsAreNeverHitAndAnAreaSkipsThePlatformsOtherChecks) {
    auto button = place();
    setEnlargeEdge(*button, 10);
    button->setHidden(true);
    // The hidden button is passed over and the root view behind it is found, even at a point
    // inside the button's bounds.
    EXPECT_EQ(hitAt(*button, CGPointMake(22, 22)), root);
    EXPECT_EQ(hitAt(*button, CGPointMake(-5, 22)), root);

    button->setHidden(false);
    // A platform button that takes no interaction would not be hit at all, but with an area set
    // this flag is not looked at.
    button->setUserInteractionEnabled(false);
    EXPECT_EQ(hitAt(*button, CGPointMake(-5, 22)), button) << "with an area only hidden stops a button";
}

TEST_F(EnlargeEdgeHitTest, ButtonsWithoutReachesKeepThePlatformHitTest) {
    auto button = place();
    // Covers 30 to 40 both ways inside the button, so (35, 35) tells whether subviews are searched
    // and (10, 10) finds the button itself.
    auto badge = std::make_shared<UIView>(CGRectMake(30, 30, 10, 10));
    button->addSubview(badge);
    EXPECT_EQ(hitAt(*button, CGPointMake(10, 10)), button);
    EXPECT_EQ(hitAt(*button, CGPointMake(35, 35)), badge) << "subviews are still asked";
    EXPECT_EQ(hitAt(*button, CGPointMake(-2, 22)), root);
    driver.tap(button->convertPointToView(CGPointMake(-2, 22), nullptr));
    EXPECT_EQ(taps, 0);

    // Without an area the platform's own check applies, and the touch falls to the root view.
    button->setUserInteractionEnabled(false);
    EXPECT_EQ(hitAt(*button, CGPointMake(10, 10)), root);

    // Reaches of zero make the area the bounds: the platform's test again.
    button->setUserInteractionEnabled(true);
    // A reach of zero is the way to switch the enlargement off again: the badge is found as
    // before, and a point 2 outside goes to the root view.
    setEnlargeEdge(*button, 0);
    EXPECT_EQ(hitAt(*button, CGPointMake(35, 35)), badge);
    EXPECT_EQ(hitAt(*button, CGPointMake(-2, 22)), root);
}
