/*
 * Drives the upgrade, input and verification alerts the way a person would and checks what they
 * show, report and clear. PopupScreenTest supplies the window, the router's root screen and the
 * captured log lines, and its teardown resets the UI state between tests. A typical test builds an
 * alert, shows it, lets the driver settle so that animations and the keyboard come to rest, then
 * taps or types and reads the alert's views. Callbacks and delegates write into locals of the
 * test, which are compared afterwards. Two tests need no shown alert: the line estimate and the
 * code corpus are checked through static functions.
 */
#include <gtest/gtest.h>

#include <set>

#include "JQUI/Popup/JQAlertView.h"
#include "JQUI/Views/JQButton.h"
#include "JQDeviceKit/JQDeviceKit.h"
#include "JQUI/Popup/JQInputAlertView.h"
#include "JQFoundation/JQLayout.h"
#include "JQUI/Views/JQShiftTextField.h"
#include "JQUI/Popup/JQUpgradeAlertView.h"
#include "JQUI/Popup/JQVerificationAlertView.h"
#include "Foundation/NSString.h"
#include "PopupTestSupport.h"
#include "UIKit/UIScreen.h"
#include "LWCommonUtility/UIView+LWFrame.h"

namespace {

using OtherAlertTest = PopupScreenTest;

// ------------------------------------------------------------------ upgrade alert

TEST_F(OtherAlertTest, UpgradeLineEstimateFollowsTheScreenClass) {
    auto kit = JQDeviceKit::sharedManager();
    // The manager is shared by the whole process, so the flags are remembered here and put back at
    // the end. Without that, later tests would run with the last case's screen class.
    const bool was4 = kit->is_iphone4(), was5 = kit->is_iphone5(), was6 = kit->is_iphone6();
    std::string fortyChinese;
    for (int i = 0; i < 40; ++i) fortyChinese += "新";

    // One screen class and message with the line count expected for it. Both flags false stand for
    // the remaining, widest class, which takes 21 characters to a line.
    struct Case {
        bool iphone5, iphone6;
        std::optional<std::string> message;
        int64_t lines;
    };
    // Each newline-separated part counts as length / width + 1 in whole numbers, so an empty part
    // still takes a line: two newlines make three parts and 3 lines. A missing message gives 0,
    // while an empty string gives 1. The two four-character parts in the last case give 4 / 21 + 1
    // = 1 each, 2 together.
    const std::vector<Case> cases = {
        {false, false, std::nullopt, 0},
        {false, false, std::string(""), 1},
        {false, false, std::string("\n\n"), 3},
        {false, true, fortyChinese, 3},   // 40 / 18 + 1
        {false, false, fortyChinese, 2},  // 40 / 21 + 1
        {true, false, fortyChinese, 3},   // 40 / 14 + 1
        {false, false, std::string("修复问题\n优化体验"), 2},
    };
    // EXPECT rather than ASSERT matters here: a failing case must not leave the loop early and
    // skip the restoring of the flags below.
    for (const auto& c : cases) {
        kit->setIs_iphone4(false);
        kit->setIs_iphone5(c.iphone5);
        kit->setIs_iphone6(c.iphone6);
        EXPECT_EQ(JQUpgradeAlertView::numberOfLinesInString(c.message), c.lines) << c.message.value_or("<nil>");
    }
    kit->setIs_iphone4(was4);
    kit->setIs_iphone5(was5);
    kit->setIs_iphone6(was6);
}

TEST_F(OtherAlertTest, UpgradeCardHeightCapsAtSevenLines) {
    std::string twelve;
    for (int i = 0; i < 12; ++i) twelve += "第" + std::to_string(i) + "项\n";
    // Drops the final newline, which would otherwise add an empty thirteenth part. The cap would
    // hide that from the height, but the message is meant to have twelve lines.
    twelve.pop_back();
    // The card is 147 high without a message and grows by 20 a line: one line gives 147 + 20 =
    // 167. Twelve lines would give 387, but the count stops at seven, so 147 + 7 * 20 = 287.
    const std::vector<std::pair<std::optional<std::string>, CGFloat>> cases = {
        {std::nullopt, 147}, {std::string("修复已知问题"), 167}, {twelve, 287}};
    for (const auto& [message, height] : cases) {
        auto alert = JQUpgradeAlertView::initWithTitleVersionMessageCancelButtonTitleOtherButtonTitlesHandler(
            "发现新版本", "V2.3.0", message, "以后再说", "立即更新", nullptr);
        EXPECT_EQ(alert->frame().size.height, height);
        EXPECT_EQ(alert->frame().size.width, UIScreen::mainScreen()->bounds().size.width - 60);
        // The full message stays in the text view even when the card is capped, and a missing
        // message reads as an empty string.
        EXPECT_EQ(alert->messageTextView()->text(), message.value_or(""));
    }
}

TEST_F(OtherAlertTest, UpgradeAlertReportsTheTagClosesAndKeepsAlertsOut) {
    std::vector<int64_t> tags;
    auto alert = JQUpgradeAlertView::showAlertViewWithTitleVersionMessageCancelButtonTitleOtherButtonTitlesHandler(
        "发现新版本", "V2.3.0", std::string("1. 修复已知问题\n2. 优化体验"), "以后再说", {"立即更新", "忽略"},
        [&](JQUpgradeAlertView& a, int64_t tag) {
            tags.push_back(tag);
            // The handler runs while the alert is still in its window; it is removed only after
            // the handler has been called.
            EXPECT_NE(a.window(), nullptr);
        });
    driver.settle();
    ASSERT_NE(alert->window(), nullptr);
    EXPECT_EQ(alert->otherButton()->titleForState(UIControlStateNormal), "立即更新");
    const CGFloat height = alert->frame().size.height;
    // The buttons fill a row 52 high at the bottom of the card, and the line above them is one
    // device pixel thick, hence the extra px in the checks that follow.
    EXPECT_NEAR(alert->cancelButton()->frame().origin.y, height - 52, 0.5);
    EXPECT_NEAR(lw_bottom(*alert->otherButton()), height, 0.5);
    const CGFloat px = 1.0 / UIScreen::mainScreen()->scale();
    EXPECT_NEAR(alert->bottomHorizonLine()->frame().origin.y, height - 52 - px, 0.01);
    const CGRect message = alert->messageContainer()->frame();
    // From the top: 60 for the heading, one pixel of line and a gap of 20. The same gap of 20
    // separates the message from the line over the buttons.
    EXPECT_NEAR(message.origin.y, 60 + px + 20, 0.01);
    EXPECT_NEAR(message.origin.y + message.size.height, height - 52 - px - 20, 0.01);
    EXPECT_NEAR(message.origin.x, 30, 0.01);
    EXPECT_EQ(alert->messageTextView()->frame().size, message.size);

    // Alerts and the reminder card wait behind it.
    auto blocked = JQAlertView::initWithNoticeInfoCancelTitle(std::string("网络异常"), std::string("好"));
    blocked->show();
    // An alert refused by show() is never given a window of its own. For the container the refusal
    // is a null return value, so callers have to check it.
    EXPECT_EQ(blocked->superWindow(), nullptr);
    auto reminder = std::make_shared<UIView>(CGRectMake(0, 0, 200, 100));
    EXPECT_EQ(JQAlertContainerView::showWithViewAndTapBlockAutoLayoutAlertLevel(reminder, nullptr, false, 1500), nullptr);
    // Both parts have to occur in one and the same log line; two lines with one part each would
    // not do.
    EXPECT_TRUE(logged({"JQAlertView", "level 9100"}));

    driver.tap(CGPointMake(5, 5));
    EXPECT_NE(alert->window(), nullptr) << "the dimmed area does not close it";
    ASSERT_TRUE(driver.tapText("立即更新"));
    // Tag 1 belongs to the first of the other buttons. The vector comparison also shows that the
    // handler ran once only, and that the earlier tap on the dimmed area reported nothing.
    EXPECT_EQ(tags, std::vector<int64_t>{1});
    EXPECT_EQ(alert->window(), nullptr);
}

// ------------------------------------------------------------------ input alert

TEST_F(OtherAlertTest, InputAlertLiftsAboveTheKeyboardAndHandsOverTheText) {
    std::vector<std::string> entered;
    auto alert = JQInputAlertView::initWithTitleEnterBlockCancelBlock(
        "修改昵称", [&](const std::string& text) { entered.push_back(text); }, nullptr);
    alert->setInputHint(std::string("请输入昵称"));
    alert->setMaxInputLength(10);
    // The second term of the height is the text view's own height while it is empty, the value
    // textViewHeight() gives in the next test.
    EXPECT_EQ(alert->frame().size, CGSizeMake(JQScaledSize(315), JQScaledSize(153) + JQScaledSize(22)));

    const CGFloat screenHeight = UIScreen::mainScreen()->bounds().size.height;
    alert->show();
    driver.settle();
    ASSERT_TRUE(KVCurrentKeyboard().visible);
    EXPECT_TRUE(alert->textView()->isFirstResponder());
    const CGFloat keyboardTop = KVCurrentKeyboard().frame.origin.y;
    // Guards the check below: if the centred alert ended above the keyboard's margin it would have
    // no need to move, and the test would prove nothing about lifting.
    ASSERT_GT(screenHeight / 2 + alert->frame().size.height / 2, keyboardTop - 15) << "centred, it would be covered";
    // The lifted alert keeps 15 points between its bottom edge and the top of the keyboard.
    EXPECT_NEAR(lw_bottom(*alert), keyboardTop - 15, 0.01);

    // Eleven letters against a limit of ten, so the last one is dropped. No field is named because
    // show() has already made the text view first responder.
    driver.typeText("abcdefghijk");
    EXPECT_EQ(alert->textView()->text(), "abcdefghij") << "cut to 10 code units";
    EXPECT_TRUE(alert->placeholderLabel()->isHidden());

    driver.pressReturn();
    EXPECT_EQ(alert->textView()->text(), "abcdefghij") << "Done adds no line";
    EXPECT_FALSE(KVCurrentKeyboard().visible);

    ASSERT_TRUE(driver.tapText("确定"));
    // The block receives the text although the field is empty once the alert has closed, so the
    // text must be handed over before it is cleared.
    EXPECT_EQ(entered, std::vector<std::string>{"abcdefghij"});
    EXPECT_EQ(alert->window(), nullptr);
    EXPECT_EQ(alert->textView()->text(), "");
}

TEST_F(OtherAlertTest, InputAlertEnterStateFollowsTheTextWhenEmptyIsNotAllowed) {
    auto alert = JQInputAlertView::initWithFrame(CGRectZero);
    // By default an empty text may be confirmed. Turning that off takes effect at once, without
    // waiting for the next edit.
    EXPECT_TRUE(alert->enterButton()->isEnabled());
    alert->setEmptyEnterButtonEnable(false);
    EXPECT_FALSE(alert->enterButton()->isEnabled());
    alert->show();
    driver.settle();
    driver.typeText("a");
    EXPECT_TRUE(alert->enterButton()->isEnabled());
    driver.deleteBackward();
    // Deleting the last character takes the alert back to its empty state as a whole: the button
    // is disabled, the placeholder returns and the height is that of one empty line.
    EXPECT_FALSE(alert->enterButton()->isEnabled());
    EXPECT_FALSE(alert->placeholderLabel()->isHidden());
    EXPECT_EQ(alert->textViewHeight(), JQScaledSize(22));

    int cancelled = 0;
    // Set after the alert is already on screen, and still called: the block is looked up when the
    // button is tapped.
    alert->setCancelBlock([&] { ++cancelled; });
    ASSERT_TRUE(driver.tapText("取消"));
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(alert->window(), nullptr);
    EXPECT_FALSE(alert->enterButton()->isEnabled());

    // Text set from code updates the button and the placeholder just as typing does, even while
    // the alert is off screen.
    alert->setContent(std::string("预填"));
    EXPECT_TRUE(alert->enterButton()->isEnabled());
    EXPECT_TRUE(alert->placeholderLabel()->isHidden());
}

// ------------------------------------------------------------------ verification alert

class VerifyDelegate : public JQVerificationAlertViewDelegate {
public:
    // Keeps results in the order they arrive, so a test can tell no report, one report and
    // repeated reports apart.
    void verificationAlertViewDidCompleteVerification(JQVerificationAlertView*, bool success) override {
        results.push_back(success);
    }
    std::vector<bool> results;
};

TEST_F(OtherAlertTest, CodesAreAdjacentPairsOfTheCorpus) {
    const std::u16string& corpus = JQVerificationAlertView::verificationCorpus();
    ASSERT_EQ(corpus.size(), 59u);
    // 59 characters but only 50 different ones, so a character alone does not tell where in the
    // corpus a pair began.
    EXPECT_EQ(std::set<char16_t>(corpus.begin(), corpus.end()).size(), 50u);
    // The bounds are those of the CJK Unified Ideographs block. These characters take one UTF-16
    // unit each, which is why two units mean two characters below.
    for (char16_t c : corpus) EXPECT_TRUE(c >= 0x4E00 && c <= 0x9FFF);

    std::set<size_t> starts;
    for (int i = 0; i < 4000; ++i) {
        // Converted to UTF-16 because the string holds UTF-8, where one of these characters takes
        // three bytes and positions would not match the corpus.
        const std::u16string code = NSStringToUTF16(JQVerificationAlertView::randomVerificationCodeText());
        ASSERT_EQ(code.size(), 2u);
        bool found = false;
        // Collects every position where the pair occurs, since a pair that appears twice could
        // have come from either place.
        for (size_t s = 0; s + 1 < corpus.size(); ++s) {
            if (corpus.compare(s, 2, code) == 0) {
                starts.insert(s);
                found = true;
            }
        }
        EXPECT_TRUE(found);
    }
    // With 4000 draws over fewer than 60 starts, an evenly drawn start is missed with negligible
    // probability. 59 characters hold pairs starting at 0 to 57; 57 is not required here.
    for (size_t s = 0; s <= 56; ++s) EXPECT_TRUE(starts.count(s)) << "start " << s;
}

TEST_F(OtherAlertTest, VerificationTakesTypedTextAndComparesExactly) {
    auto delegate = std::make_shared<VerifyDelegate>();
    auto alert = JQVerificationAlertView::initWithFrame();
    alert->setDelegate(delegate);
    alert->show();
    driver.settle();
    ASSERT_NE(alert->window(), nullptr);
    const std::string code = alert->codeView()->verificationCodeText();
    const std::u16string units = NSStringToUTF16(code);
    const std::string reversed = NSStringFromUTF16(std::u16string{units[1], units[0]});

    // The text typed, whether confirm is enabled by it, and what the delegate should hear.
    // Enabling depends on length alone, from two characters up; only confirming compares the text.
    struct Case {
        std::string typed;
        bool enabled;
        std::optional<bool> result;  // nothing when confirm stays disabled
    };
    const std::vector<Case> cases = {
        {NSStringFromUTF16(units.substr(0, 1)), false, std::nullopt},
        {"12", true, false},
        {reversed, true, reversed == code},  // the right characters in the wrong order
        {code + " ", true, false},
        {code + "字", true, false},
        {code, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        alert->textField()->setText("");
        ASSERT_TRUE(driver.typeText(alert->textField(), c.typed));
        EXPECT_EQ(alert->textField()->text(), c.typed);
        EXPECT_EQ(alert->confirmBtn()->isEnabled(), c.enabled);
        // Cleared before each tap so that one case's report cannot be taken for the next one's.
        delegate->results.clear();
        driver.tap(alert->confirmBtn());
        if (c.result) {
            // Exactly one report is expected for a tap, holding the expected outcome.
            EXPECT_EQ(delegate->results, std::vector<bool>{*c.result});
        } else {
            EXPECT_TRUE(delegate->results.empty());
        }
        EXPECT_EQ(alert->codeView()->verificationCodeText(), code) << "confirming keeps the code";
        EXPECT_NE(alert->window(), nullptr) << "the alert stays whatever the result";
    }
}

TEST_F(OtherAlertTest, VerificationRedrawsHidesAndMovesWithTheKeyboard) {
    auto alert = JQVerificationAlertView::initWithFrame();
    alert->show();
    driver.settle();
    const CGRect screen = UIScreen::mainScreen()->bounds();
    EXPECT_EQ(alert->frame().size.width, 300);
    EXPECT_NEAR(alert->center().y, screen.size.height / 2, 0.5);

    // A tap on the picture draws a new pair (it may repeat): the typed text
    // and the confirm state are left alone.
    driver.typeText(alert->textField(), "12");
    const std::string first = alert->codeView()->verificationCodeText();
    bool changed = false;
    // A redraw may give the same pair again, so up to 30 taps are allowed and the loop stops at
    // the first change.
    for (int i = 0; i < 30 && !changed; ++i) {
        driver.tap(alert->codeView());
        changed = alert->codeView()->verificationCodeText() != first;
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(alert->textField()->text(), "12");
    EXPECT_TRUE(alert->confirmBtn()->isEnabled());

    // The keyboard (opened by typing) lifts the alert clear of it.
    ASSERT_TRUE(KVCurrentKeyboard().visible);
    const CGFloat keyboardTop = KVCurrentKeyboard().frame.origin.y;
    ASSERT_GT(screen.size.height / 2 + alert->frame().size.height / 2, keyboardTop - 15) << "centred, it would be covered";
    EXPECT_NEAR(lw_bottom(*alert), keyboardTop - 15, 0.5);

    driver.tapText("看不清，换一个");
    // Read after the tap on the refresh text, so that a redraw caused by it cannot upset the
    // comparison made once the alert is shown again.
    const std::string code = alert->codeView()->verificationCodeText();
    ASSERT_TRUE(driver.tapText("取消"));
    EXPECT_EQ(alert->window(), nullptr);
    // Cancelling clears the typed text and disables confirm but keeps the code, so the same alert
    // object can be shown again.
    EXPECT_EQ(alert->textField()->text(), "");
    EXPECT_FALSE(alert->confirmBtn()->isEnabled());
    driver.settle();
    EXPECT_FALSE(KVCurrentKeyboard().visible);

    alert->show();
    driver.settle();
    EXPECT_EQ(alert->codeView()->verificationCodeText(), code) << "showing again keeps the code";
    EXPECT_NEAR(alert->center().y, screen.size.height / 2, 0.5) << "back in the middle without the keyboard";
}

TEST_F(OtherAlertTest, CodePictureLayout) {
    auto view = std::make_shared<JQVerificationCodeView>(CGRectMake(0, 0, 84, 28));
    view->setVerificationLeftCodeTextRightCodeText("春", "风");
    view->layoutIfNeeded();
    view->layoutIfNeeded();
    EXPECT_EQ(view->verificationCodeText(), "春风");
    const auto& left = view->leftLabel();
    const auto& right = view->rightLabel();
    // The left character sits 3 points below the middle of the 28 point high view. Centre and
    // bounds are read because the frame of a turned view is its bounding box.
    EXPECT_NEAR(left->center().y, 14 + 3, 0.01);
    // 21 is a quarter of the view's width of 84, and it is where the left label would start if it
    // were not turned.
    EXPECT_NEAR(left->center().x, 21 + left->bounds().size.width / 2, 0.01);
    EXPECT_NEAR(right->center().y, 14, 0.01);
    EXPECT_NEAR(right->bounds().size.width, left->bounds().size.height + 5, 0.01);
    // For a rotation, b holds the sine of the angle. The angle is about 15 degrees, and a positive
    // value turns clockwise because y grows downwards. The right character is turned as far the
    // other way.
    EXPECT_NEAR(left->transform().b, std::sin(0.26179938779916667), 1e-9) << "turned clockwise";
    EXPECT_NEAR(right->transform().b, -std::sin(0.26179938779916667), 1e-9);
    EXPECT_EQ(view->subviews().back(), view->lineationImageView()) << "the lineation lies over the characters";
}

}  // namespace
