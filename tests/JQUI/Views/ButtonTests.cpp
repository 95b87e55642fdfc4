/*
 * Checks JQButton by pressing it on a real screen and reading its colours, alpha, layout and touch
 * area. Most interactive tests pass a button through place(), which adds it to the root view and
 * counts completed taps in the fixture's counter; the driver's touches then find it by hit
 * testing. Looks are checked by changing the state first and reading the button afterwards, since
 * the state change is what applies a colour or alpha. The last tests cover the factory functions
 * that hand out ready-styled buttons.
 */
#include <cmath>

#include "JQUI/Views/JQButton.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQUI/Support/JQUIDrawing.h"
#include "support/ViewsTestSupport.h"

using views_test::sameColor;

namespace {

// Googletest builds a new fixture for each test, so the tap count starts at zero every time.
class ButtonTest : public views_test::ViewsTest {
protected:
    // The frame is in the root view's coordinates. The action counts only touches released inside
    // the button, and the run loop is drained so that the button is ready to be touched on return.
    std::shared_ptr<JQButton> place(std::shared_ptr<JQButton> button, CGRect frame) {
        button->setFrame(frame);
        root->addSubview(button);
        button->addActionForControlEvents([this](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
        driver.runUntilIdle();
        return button;
    }
    // Taken from the frame and so in the superview's coordinates, which makes it a usable touch
    // point only for buttons placed straight on the root view.
    CGPoint middle(const UIView& view) const { return CGPointMake(CGRectGetMidX(view.frame()), CGRectGetMidY(view.frame())); }
    int taps = 0;
};

const UIColor kNormal = UIColor::whiteColor();
const UIColor kHighlighted = UIColor::grayColor();
const UIColor kSelected = UIColor::blueColor();
const UIColor kDisabled = UIColor::greenColor();

// All eight colours differ, so a check cannot pass on another state's colour or on a mix-up of
// background and border.
std::shared_ptr<JQButton> fourStateButton() {
    auto button = std::make_shared<JQButton>();
    button->setNormalBackgroundColor(kNormal);
    button->setHighlightedBackgroundColor(kHighlighted);
    button->setSelectedBackgroundColor(kSelected);
    button->setDisabledBackgroundColor(kDisabled);
    button->setNormalBorderColor(UIColor::blackColor());
    button->setHighlightedBorderColor(UIColor::redColor());
    button->setSelectedBorderColor(UIColor::yellowColor());
    button->setDisabledBorderColor(UIColor::cyanColor());
    return button;
}

}  // namespace

TEST_F(ButtonTest, ColoursFollowTheStateAsAPersonPressesIt) {
    auto button = place(fourStateButton(), CGRectMake(100, 100, 80, 44));
    EXPECT_TRUE(sameColor(button->backgroundColor(), kNormal));

    // Press and release are sent separately so that the highlighted look can be read while the
    // finger is still down.
    driver.touchDown(middle(*button));
    EXPECT_TRUE(sameColor(button->backgroundColor(), kHighlighted));
    EXPECT_TRUE(sameColor(UIColor::colorWithCGColor(button->layer()->borderColor()), UIColor::redColor()));
    driver.touchUp();
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(sameColor(button->backgroundColor(), kNormal));

    button->setSelected(true);
    EXPECT_TRUE(sameColor(button->backgroundColor(), kSelected));
    EXPECT_TRUE(sameColor(UIColor::colorWithCGColor(button->layer()->borderColor()), UIColor::yellowColor()));
    driver.touchDown(middle(*button));
    EXPECT_TRUE(sameColor(button->backgroundColor(), kHighlighted)) << "a pressed selected button shows the highlight";
    driver.touchUp();
    EXPECT_EQ(taps, 2);

    // The button is still selected at this point, so this compares disabled against selected and
    // not against normal.
    button->setEnabled(false);
    EXPECT_TRUE(sameColor(button->backgroundColor(), kDisabled)) << "disabled wins over selected";
    EXPECT_TRUE(sameColor(UIColor::colorWithCGColor(button->layer()->borderColor()), UIColor::cyanColor()));
    driver.tap(middle(*button));
    EXPECT_EQ(taps, 2) << "a disabled button sends nothing";
}

TEST_F(ButtonTest, AMissingColourKeepsTheLastAppliedOne) {
    auto button = std::make_shared<JQButton>();
    // Only the highlighted colour is given. Releasing the button returns it to normal, but with no
    // normal colour to apply the background is left as it was.
    button->setHighlightedBackgroundColor(kHighlighted);
    place(button, CGRectMake(20, 20, 80, 44));
    driver.tap(middle(*button));
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_TRUE(sameColor(button->backgroundColor(), kHighlighted)) << "no normal colour: the highlight stays";
}

TEST_F(ButtonTest, DisabledAlpha) {
    struct Case {
        double disabledAlpha;
        bool enabled;
        double expected;
    };
    // A disabled alpha of 0 counts as not set and leaves the 0.7 in place, while 0.4 replaces it.
    // Enabling always gives 1 in these cases, not the earlier 0.7, even on a button that was
    // enabled already.
    for (const Case& c : {Case{0, false, 0.7}, Case{0.4, false, 0.4}, Case{0.4, true, 1}, Case{0, true, 1}}) {
        auto button = std::make_shared<JQButton>();
        button->setAlpha(0.7f);
        button->setDisabledAlpha(c.disabledAlpha);
        button->setEnabled(c.enabled);
        // The tolerance also absorbs the rounding of 0.7f, which is not exactly 0.7 as a double.
        EXPECT_NEAR(button->alpha(), c.expected, 1e-6) << c.disabledAlpha << " " << c.enabled;
    }
}

TEST_F(ButtonTest, TitleAndImageOrderFollowTheMarginSign) {
    // Every button gets the same size, title and image as the plain one below, so that the margin
    // is the only difference. Layout is forced at the end because the frames are read straight
    // away.
    auto makeButton = [&](double margin) {
        auto button = std::make_shared<JQButton>();
        button->setFrame(CGRectMake(0, 0, 200, 44));
        button->setTitle("确定", UIControlStateNormal);
        button->setImage(UIImage_imageWithColorSize(UIColor::redColor(), CGSizeMake(20, 16)), UIControlStateNormal);
        button->setLabelAndImageMargin(margin);
        root->addSubview(button);
        button->layoutIfNeeded();
        return button;
    };

    auto plain = std::make_shared<UIButton>(CGRectMake(0, 0, 200, 44));
    plain->setTitle("确定", UIControlStateNormal);
    plain->setImage(UIImage_imageWithColorSize(UIColor::redColor(), CGSizeMake(20, 16)), UIControlStateNormal);
    root->addSubview(plain);
    plain->layoutIfNeeded();

    // 0.05 lies below the threshold of 0.1, so the frames must equal the platform button's
    // exactly.
    auto tiny = makeButton(0.05);
    EXPECT_EQ(tiny->titleLabel()->frame(), plain->titleLabel()->frame()) << "under 0.1 the platform layout stays";
    EXPECT_EQ(tiny->imageView()->frame(), plain->imageView()->frame());

    auto titleFirst = makeButton(8);
    CGRect title = titleFirst->titleLabel()->frame();
    CGRect image = titleFirst->imageView()->frame();
    // A positive margin puts the title first and is the gap up to the image. A tolerance of 1
    // leaves room for rounding to whole points.
    EXPECT_NEAR(image.origin.x - CGRectGetMaxX(title), 8, 1);
    // The free space left of the title must equal the free space right of the image, measured
    // against the button's width of 200.
    EXPECT_NEAR(title.origin.x, 200 - CGRectGetMaxX(image), 1) << "the pair is centred";
    EXPECT_NEAR(CGRectGetMidY(title), 22, 0.5);
    EXPECT_NEAR(CGRectGetMidY(image), CGRectGetMidY(title), 0.5);

    // A negative margin swaps the two, and its size is still the gap: -8 leaves 8 points between
    // image and title.
    auto imageFirst = makeButton(-8);
    title = imageFirst->titleLabel()->frame();
    image = imageFirst->imageView()->frame();
    EXPECT_NEAR(title.origin.x - CGRectGetMaxX(image), 8, 1);
    EXPECT_NEAR(image.origin.x, 200 - CGRectGetMaxX(title), 1);
    EXPECT_EQ(title, CGRectIntegral(title));
}

TEST_F(ButtonTest, TouchAreaReachesBeyondTheBounds) {
    auto button = place(std::make_shared<JQButton>(), CGRectMake(100, 100, 44, 44));

    // Never set: the platform's own area.
    EXPECT_EQ(customTouchInset(*button), UIEdgeInsetsZero);
    // hitTest and pointInside take points in the button's own coordinates, so (-1, 10) is one
    // point left of its edge.
    EXPECT_EQ(button->hitTest(CGPointMake(-1, 10), nullptr), nullptr);
    EXPECT_EQ(button->hitTest(CGPointMake(10, 10), nullptr), button);

    // Positive insets reach outwards here: 10 on each side stretches the 44 point square from -10
    // to 54.
    setCustomTouchInset(*button, UIEdgeInsetsMake(10, 10, 10, 10));
    EXPECT_EQ(customTouchInset(*button), UIEdgeInsetsMake(10, 10, 10, 10));
    EXPECT_TRUE(button->pointInside(CGPointMake(-9, -9), nullptr));
    EXPECT_FALSE(button->pointInside(CGPointMake(-10, 0), nullptr)) << "the edge itself is outside";
    // 53.9 is just short of the far edge at 44 + 10 = 54.
    EXPECT_TRUE(button->pointInside(CGPointMake(53.9, 20), nullptr));

    setEnlargeEdge(*button, 10);
    // y = 50 lies below the 44 point bounds but within the reach, so both coordinates of this
    // point depend on the enlargement.
    EXPECT_EQ(button->hitTest(CGPointMake(-8, 50), nullptr), button);
    EXPECT_EQ(button->hitTest(CGPointMake(-12, 20), nullptr), nullptr);
    // The rectangle is in the button's coordinates: it starts at -10 and measures 44 + 2 * 10 = 64
    // each way.
    EXPECT_EQ(enlargedRect(*button), CGRectMake(-10, -10, 64, 64));

    // A person's tap 8 pt left of the frame lands on the button.
    driver.tap(CGPointMake(93, 120));
    // On the button the tapped point is (93 - 100, 120 - 100) = (-7, 20), within the reach of 10.
    EXPECT_EQ(taps, 1);

    button->setHidden(true);
    EXPECT_EQ(button->hitTest(CGPointMake(10, 10), nullptr), nullptr) << "a hidden button is never hit";
}

TEST_F(ButtonTest, BlockingButtonSwallowsTouchesUnlessHiddenOrTransparent) {
    auto behind = std::make_shared<UIButton>(CGRectMake(50, 300, 100, 60));
    int behindTaps = 0;
    behind->addActionForControlEvents([&](UIControl&) { ++behindTaps; }, UIControlEventTouchUpInside);
    root->addSubview(behind);
    // Same frame as the button behind and added after it, so it lies in front and is asked first.
    auto blocker = place(std::make_shared<JQButton>(), CGRectMake(50, 300, 100, 60));
    blocker->setNeedBlockNextResponder(true);
    // A disabled button would normally let the touch through to what lies behind it; the blocking
    // flag is what keeps it here.
    blocker->setEnabled(false);
    const CGPoint point = CGPointMake(100, 330);

    driver.tap(point);
    EXPECT_EQ(behindTaps, 0) << "a disabled blocking button still takes the touch";
    EXPECT_EQ(root->hitTest(point, nullptr), blocker);

    // An alpha of 0.01 already counts as transparent, so the touch passes to the button behind.
    blocker->setAlpha(0.01f);
    driver.tap(point);
    EXPECT_EQ(behindTaps, 1);

    // Alpha goes back to 1 so that being hidden is the only reason left for letting the touch
    // through.
    blocker->setAlpha(1);
    blocker->setHidden(true);
    driver.tap(point);
    EXPECT_EQ(behindTaps, 2);
}

TEST_F(ButtonTest, StandardLooks) {
    auto config = JQStyleConfiguration::sharedInstance();
    const UIColor brand = JQStylePaletteColor(config->brand());
    const UIColor gray4 = JQStylePaletteColor(config->gray4());

    auto red = place(JQButton::jq_RedFillButton(), CGRectMake(20, 400, 120, 40));
    EXPECT_TRUE(sameColor(red->backgroundColor(), brand));
    // The width is 1 / scale, which makes a third of a point on a 3x screen.
    EXPECT_NEAR(red->layer()->borderWidth(), 1.0 / 3, 1e-9) << "one pixel on the 3x phone";
    EXPECT_EQ(red->layer()->cornerRadius(), 2);
    EXPECT_TRUE(red->clipsToBounds());
    driver.touchDown(middle(*red));
    EXPECT_TRUE(sameColor(red->backgroundColor(), jqui::hexColor(0xC6171D)));
    driver.touchUp();
    red->setEnabled(false);
    EXPECT_TRUE(sameColor(red->backgroundColor(), gray4));
    EXPECT_TRUE(sameColor(red->titleColorForState(UIControlStateDisabled), UIColor::whiteColor()));

    const UIColor titleColor = UIColor::orangeColor();
    auto gray = JQButton::jq_GrayFillButton(titleColor);
    // Unlike the red fill button, this look sets no border, rounding or clipping on the layer.
    EXPECT_EQ(gray->layer()->borderWidth(), 0);
    EXPECT_EQ(gray->layer()->cornerRadius(), 0);
    EXPECT_FALSE(gray->clipsToBounds());
    EXPECT_TRUE(sameColor(gray->titleColorForState(UIControlStateHighlighted), titleColor));

    auto selectable = JQButton::jq_RedHollowButtonWithSelecteState();
    EXPECT_EQ(selectable->layer()->cornerRadius(), 0);
    EXPECT_NE(selectable->backgroundImageForState(UIControlStateHighlighted), nullptr);
    selectable->setSelected(true);
    EXPECT_TRUE(sameColor(selectable->backgroundColor(), jqui::hexColor(0xC6171D)));
    // UIKit treats selected plus highlighted as a state of its own, so a title colour set for
    // either one alone would not cover it.
    EXPECT_TRUE(sameColor(selectable->titleColorForState(UIControlStateSelected | UIControlStateHighlighted),
                          UIColor::whiteColor()));

    auto restyled = JQButton::jq_RedFillButton();
    // Works on an existing button in place. It replaces the state colours, while the corner radius
    // of 2 set by the red fill factory remains.
    JQButton::changeToHighlightBlackHollowButton(*restyled);
    EXPECT_TRUE(sameColor(restyled->normalBorderColor(), UIColor::blackColor().colorWithAlphaComponent(0.5)));
    EXPECT_EQ(restyled->layer()->cornerRadius(), 2) << "restyling leaves the layer alone";

    auto image = UIImage_imageWithColorSize(UIColor::redColor(), CGSizeMake(30, 20));
    auto imageButton = JQButton::jq_buttonWithImage(image);
    // The button takes its size from the image, so callers need only position it.
    EXPECT_EQ(imageButton->frame().size, CGSizeMake(30, 20));
    // For a state without an image of its own, UIKit returns the one set for the normal state.
    EXPECT_EQ(imageButton->imageForState(UIControlStateHighlighted), image) << "no highlighted image of its own";
}

namespace {
class CountdownButton : public JQButton {
    OBJC_CLASS(CountdownButton, JQButton)
};
}  // namespace

TEST_F(ButtonTest, FactoriesMakeTheClassTheyAreCalledOn) {
    // The template argument decides which class is created, and the result arrives as that type
    // without a cast.
    std::shared_ptr<CountdownButton> button = JQButton::jq_RedButtonWhiteWhenDisable<CountdownButton>();
    ASSERT_NE(button, nullptr);
    // With this factory the fill keeps the brand colour when the button is disabled.
    EXPECT_TRUE(sameColor(button->disabledBackgroundColor(), JQStylePaletteColor(JQStyleConfiguration::sharedInstance()->brand())));
}
