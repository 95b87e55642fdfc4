// The address module's controls: the bottom-edge button's state colours and
// alpha, the length-limited text view's overflow messages and its growing
// height.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSString.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "QVAddressManager/Widgets/QVBottomEdgeButton.h"
#include "QVAddressManager/Widgets/QVMaxLengthTextField.h"
#include "QVAddressManager/Widgets/QVMaxLengthTextView.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"

namespace {

// Tests the address controls by themselves in a bare window, with no server or login. A recording
// delegate notes the text view's calls in order, so a test can compare the exact sequence and not
// just the final text. Input goes through the driver as taps, pastes and key presses, which act on
// the focused control, so a control is tapped before text is sent to it. The window also serves as
// the place where toasts appear.
class Recorder : public QVMaxLengthTextViewDelegate {
public:
    void inputOverflow(QVMaxLengthTextView*) override { events.push_back("overflow"); }
    void inputReturnSpare(QVMaxLengthTextView*) override { events.push_back("spare"); }
    void currentLength(unsigned long length) override { lengths.push_back(length); }
    void editComplete(QVMaxLengthTextView*) override { events.push_back("complete"); }
    std::vector<std::string> events;
    std::vector<unsigned long> lengths;
};

class AddressWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
    }
    KVTestDriver driver;
    std::shared_ptr<UIWindow> window;
};

TEST_F(AddressWidgetTest, BottomButtonColoursFollowItsState) {
    auto button = std::make_shared<QVBottomEdgeButton>();
    const UIColor gold = UIColor_colorWithHexString("C5A866", 1);
    button->setNormalBackgroundColor(gold);
    EXPECT_EQ(button->backgroundColor(), gold);
    button->setHighlighted(true);
    // With no pressed colour set, the normal one is used at 0.8 alpha.
    EXPECT_EQ(button->backgroundColor(), gold.colorWithAlphaComponent(0.8)) << "pressed without a colour of its own";
    button->setHighlighted(false);
    const UIColor grey = UIColor_colorWithHexString("CCCCCC", 1);
    button->setDisabledBackgroundColor(grey);
    button->setEnabled(false);
    EXPECT_EQ(button->backgroundColor(), grey);
    EXPECT_EQ(button->alpha(), 1) << "no disabled alpha: unchanged";
    button->disabledAlpha = 0.4;
    // disabledAlpha is a plain field, so setting it changes nothing on screen. The button is
    // disabled a second time to apply it, which means setEnabled must do its work even when the
    // state stays the same.
    button->setEnabled(false);
    EXPECT_FLOAT_EQ(button->alpha(), 0.4);
    button->setEnabled(true);
    // Enabling must undo both the alpha and the colour.
    EXPECT_EQ(button->alpha(), 1);
    EXPECT_EQ(button->backgroundColor(), gold);
}

TEST_F(AddressWidgetTest, BottomButtonCentresItsTitleAndRoundsItsEnds) {
    auto button = std::make_shared<QVBottomEdgeButton>();
    button->setFrame(CGRectMake(15, 700, 345, 44));
    button->setTitle("保存", UIControlStateNormal);
    button->applyGoldWithRoundCornerStyle();
    window->addSubview(button);
    button->layoutIfNeeded();
    const CGRect title = button->titleLabel()->frame();
    // Half the width of 345 is 172.5; the tolerance of 1 leaves room for rounding in layout.
    EXPECT_NEAR(CGRectGetMidX(title), 345 / 2.0, 1);
    // Half the height of 44, which makes the ends full half circles.
    EXPECT_EQ(button->layer()->cornerRadius(), 22);
    int taps = 0;
    // Blocking the next responder must not stop the button's own action, which still runs exactly
    // once.
    button->needBlockNextResponder = true;
    button->addActionForControlEvents([&](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
    driver.tap(button);
    EXPECT_EQ(taps, 1);
    button->setAlpha(0);
    // The point lies inside the 345 by 44 bounds, so only the zero alpha can explain the miss.
    EXPECT_FALSE(button->hitTest(CGPointMake(10, 10), nullptr)) << "an invisible button takes no touches";
}

TEST_F(AddressWidgetTest, TextViewLimitsOverflowAndRecovery) {
    auto defaults = QVMaxLengthTextView::create(CGRectMake(0, 0, 200, 40));
    EXPECT_EQ(defaults->maxLength(), 300);
    EXPECT_EQ(defaults->placeHolderLabel()->text(), "");

    auto view = QVMaxLengthTextView::create(CGRectMake(20, 100, 300, 60), 10, std::string("街道、门牌号"), UIEdgeInsetsZero);
    auto recorder = std::make_shared<Recorder>();
    view->setDelegate(recorder);
    view->setExceedToast("字数已达上限10");
    view->setToShowToastView(window);
    window->addSubview(view);
    driver.runUntilIdle();
    EXPECT_FALSE(view->placeHolderLabel()->isHidden());

    // A paste over the limit is cut and reported with the length left.
    driver.tap(view->inputTextView());
    // The paste is 14 characters long against a limit of 10, so the last four are dropped.
    driver.pasteText("一二三四五六七八九十十一十二");
    EXPECT_EQ(NSStringLength(view->inputText()), 10u);
    EXPECT_TRUE(view->inputOverflow());
    EXPECT_TRUE(view->placeHolderLabel()->isHidden());
    ASSERT_FALSE(recorder->lengths.empty());
    // The last length reported is the one after the cut, not the 14 that were pasted.
    EXPECT_EQ(recorder->lengths.back(), 10u);
    EXPECT_TRUE(driver.findByText("字数已达上限10"));

    // Typing at the limit is refused; deleting one unit after a cut recovers.
    recorder->events.clear();
    driver.typeText("多");
    EXPECT_EQ(NSStringLength(view->inputText()), 10u);
    // A refused key press reports the overflow again, although the text has not changed.
    EXPECT_EQ(recorder->events, std::vector<std::string>{"overflow"});
    driver.deleteBackward();
    // Going from 10 to 9 leaves the limit and reports "spare" once. The next delete, from 9 to 8,
    // starts below the limit and reports nothing.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"overflow", "spare"}));
    driver.deleteBackward();
    EXPECT_EQ(recorder->events.size(), 2u) << "no second recovery";

    // An emoji counts two units.
    view->setInputText("");
    view->setMaxLength(3);
    driver.pasteText("a\U0001F600b");
    // The paste has four units: a, two for the emoji, and b. A limit of 3 keeps the emoji whole
    // and drops only b.
    EXPECT_EQ(view->inputText(), "a\U0001F600");
    view->resignFirstResponder();
    // Only the last event is compared, because clearing and pasting above may have added others.
    EXPECT_EQ(recorder->events.back(), "complete");
}

TEST_F(AddressWidgetTest, TextViewHeightStaysBetweenItsBounds) {
    auto view = QVMaxLengthTextView::create(CGRectMake(20, 100, 120, 40), 300, std::nullopt, UIEdgeInsetsZero);
    std::vector<CGFloat> heights;
    // Set before the view joins the window, so that heights from its first layout are recorded
    // too.
    view->inputTextView()->onContentSizeChanged = [&](CGFloat h) { heights.push_back(h); };
    window->addSubview(view);
    driver.runUntilIdle();
    std::string text;
    // Sixty times five characters is 300, exactly the limit, so nothing is cut and the text is as
    // tall as it can get.
    for (int i = 0; i < 60; ++i) text += "很长的地址";
    view->setInputText(text);
    view->setInputText("短");
    ASSERT_FALSE(heights.empty());
    for (CGFloat h : heights) {
        EXPECT_GE(h, 20);
        EXPECT_LE(h, 200);
    }
    // Without this check the bounds above would also hold if the text had never grown far enough
    // to reach the upper one.
    EXPECT_EQ(*std::max_element(heights.begin(), heights.end()), 200);
}

TEST_F(AddressWidgetTest, FieldWithoutALimitTakesAnyLength) {
    auto field = std::make_shared<QVMaxLengthTextField>(CGRectMake(20, 100, 300, 30));
    // Zero means no limit, not a limit of no characters.
    field->setMaxLength(0);
    window->addSubview(field);
    driver.tap(field);
    driver.pasteText(std::string(80, '7'));
    EXPECT_EQ(field->text().size(), 80u);
    field->setMaxLength(11);
    field->setExceedToast("太长");
    field->setToShowToastView(window);
    driver.pasteText("1");
    // The field already holds 80 characters when the limit drops to 11. After the paste the first
    // 11 remain, and the pasted 1 at the end is lost with the rest.
    EXPECT_EQ(field->text(), std::string(11, '7'));
    // One paste over the limit shows one toast, however many characters were cut.
    EXPECT_EQ(driver.findAllByText("太长").size(), 1u);
}

}  // namespace
