/*
 * Drives text fields and a text view through simulated typing, taps, pastes and time, then
 * compares the text, delegate calls, control events, notifications and keyboard state with what is
 * expected. The fixture shows one controller holding two fields: the first has a recording
 * delegate that can refuse changes or hold the focus, the second has none and serves to move the
 * focus to. Delegate and notification log append to plain lists in the order things happen, so
 * tests compare whole sequences and clear the lists between steps.
 */
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "UIKitTestSupport.h"

using namespace uikit_test;

namespace {

class FieldDelegate : public NSObject, public UITextFieldDelegate {
public:
    std::vector<std::string> calls;
    // Filled before the verdict is given, so the ranges of refused changes are recorded too.
    std::vector<NSRange> ranges;
    // Counted in the units of NSStringLength, not in bytes. The default is high enough to refuse
    // nothing until a test lowers it.
    size_t maxLength = 1000;
    bool allowBegin = true;
    bool allowEnd = true;
    bool textFieldShouldBeginEditing(UITextField*) override {
        calls.push_back("shouldBegin");
        return allowBegin;
    }
    void textFieldDidBeginEditing(UITextField*) override { calls.push_back("didBegin"); }
    bool textFieldShouldEndEditing(UITextField*) override {
        calls.push_back("shouldEnd");
        return allowEnd;
    }
    void textFieldDidEndEditing(UITextField*) override { calls.push_back("didEnd"); }
    // Leaves calls untouched, so the sequences compared there hold no entry for typed or deleted
    // text; changes show up in ranges instead.
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* field, NSRange range,
                                                                const std::string& string) override {
        ranges.push_back(range);
        // The replaced part is taken off before the new text is added: with all of "abc" selected,
        // pasting "xy" gives 3 - 3 + 2 = 2. The arithmetic is unsigned, so the range has to lie
        // within the current text.
        const size_t newLength = NSStringLength(field->text()) - range.length + NSStringLength(string);
        return newLength <= maxLength;
    }
    bool textFieldShouldReturn(UITextField*) override {
        calls.push_back("shouldReturn");
        return true;
    }
    bool textFieldShouldClear(UITextField*) override {
        calls.push_back("shouldClear");
        return true;
    }
};

// Records notifications by name, with the keyboard's end frame.
class NotificationLog {
public:
    explicit NotificationLog(std::vector<std::string> names) {
        for (const auto& name : names) {
            // The block holds a bare pointer to this log, so the log must stay at one address
            // while it is registered. The returned token is kept because the destructor needs it
            // to end the registration.
            tokens_.push_back(NSNotificationCenter::defaultCenter()->addObserverForName(
                name, nullptr, nullptr, [this](const NSNotification& n) {
                    entries.push_back(n.name);
                    // Notifications without a frame add only to entries, so an index there need
                    // not match one in endFrames. A frame is stored together with its duration,
                    // which keeps those two lists in step; a missing duration or a value of
                    // another type throws.
                    if (auto it = n.userInfo.find(UIKeyboardFrameEndUserInfoKey); it != n.userInfo.end()) {
                        endFrames.push_back(std::any_cast<CGRect>(it->second));
                        durations.push_back(std::any_cast<double>(n.userInfo.at(UIKeyboardAnimationDurationUserInfoKey)));
                    }
                }));
        }
    }
    // Without this, a later notification would run a block whose log is gone.
    ~NotificationLog() {
        for (const auto& t : tokens_) NSNotificationCenter::defaultCenter()->removeObserver(t);
    }
    std::vector<std::string> entries;
    std::vector<CGRect> endFrames;
    std::vector<double> durations;

private:
    std::vector<id> tokens_;
};

class TextInputTest : public UIKitTest {
protected:
    std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
    std::shared_ptr<UITextField> field = std::make_shared<UITextField>(CGRectMake(20, 100, 300, 40));
    std::shared_ptr<UITextField> other = std::make_shared<UITextField>(CGRectMake(20, 200, 300, 40));
    std::shared_ptr<FieldDelegate> delegate = std::make_shared<FieldDelegate>();

    void SetUp() override {
        UIKitTest::SetUp();
        show(root);
        field->setPlaceholder("Phone number");
        // Only this field gets the delegate, so a refusal set in a test acts on it and not on the
        // second field.
        field->setDelegate(delegate);
        root->view()->addSubview(field);
        root->view()->addSubview(other);
        driver.runUntilIdle();
    }
};

TEST_F(TextInputTest, TypingGoesThroughTheChangeRuleInUTF16Ranges) {
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape before it.
    ASSERT_TRUE(driver.typeText(field, "a\xF0\x9F\x98\x80" "b"));  // a, an emoji (two UTF-16 units), b
    EXPECT_EQ(field->text(), "a\xF0\x9F\x98\x80" "b");
    // One question per character, each with an empty range at the caret. The emoji moves the caret
    // from 1 to 3, which is where b goes in.
    EXPECT_EQ(delegate->ranges, (std::vector<NSRange>{{0, 0}, {1, 0}, {3, 0}}));
    EXPECT_EQ(field->selectedRange(), NSMakeRange(4, 0));

    delegate->ranges.clear();
    driver.deleteBackward(2);
    EXPECT_EQ(field->text(), "a");
    EXPECT_EQ(delegate->ranges, (std::vector<NSRange>{{3, 1}, {1, 2}})) << "the emoji goes as one";

    // A refused change leaves the text alone; a length rule keeps the limit.
    delegate->maxLength = 3;
    // Starting from "a", b and c bring the length to 2 and 3; d, e and f would each make it 4 and
    // are refused one by one.
    driver.typeText("bcdef");
    EXPECT_EQ(field->text(), "abc");
    // A paste is judged as a whole: 3 + 2 = 5 is over the limit, so not even the x gets in.
    driver.pasteText("xy");
    EXPECT_EQ(field->text(), "abc");
    field->setSelectedRange(NSMakeRange(0, 3));
    driver.pasteText("xy");
    EXPECT_EQ(field->text(), "xy");
}

TEST_F(TextInputTest, EditingEventsAndNotifications) {
    std::vector<std::string> events;
    field->addActionForControlEvents([&](UIControl&) { events.push_back("didBegin"); }, UIControlEventEditingDidBegin);
    field->addActionForControlEvents([&](UIControl&) { events.push_back("changed"); }, UIControlEventEditingChanged);
    field->addActionForControlEvents([&](UIControl&) { events.push_back("didEnd"); }, UIControlEventEditingDidEnd);
    NotificationLog notes({UITextFieldTextDidBeginEditingNotification, UITextFieldTextDidChangeNotification,
                           UITextFieldTextDidEndEditingNotification});
    driver.typeText(field, "hi");
    // Text set by code raises neither the event nor the notification; the two changes expected
    // below come from typing h and i.
    field->setText("set by code");
    field->resignFirstResponder();
    EXPECT_EQ(events, (std::vector<std::string>{"didBegin", "changed", "changed", "didEnd"}));
    EXPECT_EQ(notes.entries,
              (std::vector<std::string>{UITextFieldTextDidBeginEditingNotification, UITextFieldTextDidChangeNotification,
                                        UITextFieldTextDidChangeNotification, UITextFieldTextDidEndEditingNotification}));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"shouldBegin", "didBegin", "shouldEnd", "didEnd"}));
    EXPECT_FALSE(field->isEditing());
}

TEST_F(TextInputTest, DelegateRefusalsKeepOrHoldTheFocus) {
    delegate->allowBegin = false;
    // Typing needs the focus first, so a refused start makes the driver report failure.
    EXPECT_FALSE(driver.typeText(field, "x"));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(KVCurrentKeyboard().visible);

    delegate->allowBegin = true;
    ASSERT_TRUE(field->becomeFirstResponder());
    delegate->allowEnd = false;
    EXPECT_FALSE(field->resignFirstResponder());
    // The second field can take the focus only once the first gives it up, and the first one's
    // delegate still says no.
    EXPECT_FALSE(other->becomeFirstResponder()) << "the field does not let go";
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(root->view()->endEditing(true)) << "forced";
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(field->isEditing());
    EXPECT_FALSE(KVCurrentKeyboard().visible);

    // A field that cannot take focus (not in a window, or disabled).
    auto loose = std::make_shared<UITextField>();
    EXPECT_FALSE(loose->becomeFirstResponder());
    // This field is in the window and nothing holds the focus by now, so being disabled is what
    // stops it.
    other->setEnabled(false);
    EXPECT_FALSE(other->becomeFirstResponder());
}

TEST_F(TextInputTest, KeyboardNotificationsCarryFramesAndComeAfterTheirDuration) {
    NotificationLog notes({UIKeyboardWillShowNotification, UIKeyboardDidShowNotification,
                           UIKeyboardWillHideNotification, UIKeyboardDidHideNotification});
    driver.tap(field);
    EXPECT_EQ(notes.entries, (std::vector<std::string>{UIKeyboardWillShowNotification}));
    ASSERT_EQ(notes.endFrames.size(), 1u);
    // The screen is 375 by 812 points, so the shown keyboard's top edge lies at 812 - 335 = 477.
    EXPECT_EQ(notes.endFrames[0], CGRectMake(0, 812 - 335, 375, 335));
    EXPECT_DOUBLE_EQ(notes.durations[0], 0.25);
    EXPECT_TRUE(KVCurrentKeyboard().visible);
    driver.advance(0.24);
    // At 0.24 seconds the 0.25-second animation is still running; the next 0.01 completes it and
    // brings the second notification.
    EXPECT_EQ(notes.entries.size(), 1u);
    driver.advance(0.01);
    EXPECT_EQ(notes.entries.back(), UIKeyboardDidShowNotification);

    // Moving to another field keeps the keyboard up.
    notes.entries.clear();
    driver.tap(other);
    driver.advance(0.3);
    // A show pair is posted again for the new field, with no hide pair in between.
    EXPECT_EQ(notes.entries, (std::vector<std::string>{UIKeyboardWillShowNotification, UIKeyboardDidShowNotification}));
    EXPECT_FALSE(field->isEditing());
    EXPECT_TRUE(other->isEditing());

    notes.entries.clear();
    notes.endFrames.clear();
    other->resignFirstResponder();
    EXPECT_EQ(notes.entries, (std::vector<std::string>{UIKeyboardWillHideNotification}));
    // The size is unchanged but the top is at the screen's bottom edge, so the keyboard ends up
    // fully out of view.
    EXPECT_EQ(notes.endFrames.back(), CGRectMake(0, 812, 375, 335));
    driver.advance(0.25);
    EXPECT_EQ(notes.entries.back(), UIKeyboardDidHideNotification);

    // Taking the field off screen ends editing too.
    driver.tap(field);
    // The clock is not advanced after this: the focus and the keyboard's visible flag change at
    // once.
    field->removeFromSuperview();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(KVCurrentKeyboard().visible);
}

TEST_F(TextInputTest, ReturnKeyAndClearButton) {
    int exits = 0;
    field->addActionForControlEvents([&](UIControl&) { ++exits; }, UIControlEventEditingDidEndOnExit);
    field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    driver.typeText(field, "abc");
    // The button's place depends on the field's layout, so that is brought up to date before the
    // button is looked up and tapped.
    field->layoutIfNeeded();
    auto clear = driver.findByAccessibilityLabel("Clear text");
    ASSERT_NE(clear, nullptr);
    driver.tap(clear);
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(field->isFirstResponder());
    // No field is named, so the text goes to the one that kept the focus after clearing. The
    // newline acts as the return key and is not inserted.
    driver.typeText("z\n");
    EXPECT_EQ(field->text(), "z");
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(field->isFirstResponder()) << "someone listens for did-end-on-exit";
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"shouldBegin", "didBegin", "shouldClear", "shouldReturn", "shouldEnd", "didEnd"}));
}

TEST_F(TextInputTest, SecureEntryShowsBulletsAndPlaceholderShowsWhileEmpty) {
    EXPECT_EQ(field->kvDisplayText().string(), "Phone number");
    EXPECT_EQ(KVTestDriver::visibleText(*field), "Phone number");
    field->setSecureTextEntry(true);
    // Five bytes but four characters, since the second letter takes two bytes in UTF-8; the
    // bullets count characters.
    field->setText("p\xC3\xA4ss");
    EXPECT_EQ(field->kvDisplayText().string(), "\u2022\u2022\u2022\u2022");
    // The driver's helper reports the real text even for a secure field, unlike the display text
    // above.
    EXPECT_EQ(KVTestDriver::visibleText(*field), "p\xC3\xA4ss");
}

TEST_F(TextInputTest, TextViewTypesNewlinesAndAsksItsDelegate) {
    class ViewDelegate : public NSObject, public UITextViewDelegate {
    public:
        int changes = 0;
        // Matches a change consisting of exactly this character, which works because the driver
        // types one character at a time.
        bool textViewShouldChangeTextInRangeReplacementText(UITextView*, NSRange, const std::string& text) override {
            return text != "#";
        }
        void textViewDidChange(UITextView*) override { ++changes; }
    };
    auto view = std::make_shared<UITextView>(CGRectMake(20, 300, 300, 100));
    auto d = std::make_shared<ViewDelegate>();
    view->setDelegate(d);
    root->view()->addSubview(view);
    ASSERT_TRUE(driver.typeText(view, "a#b\nc"));
    EXPECT_EQ(view->text(), "ab\nc");
    // Five characters are typed and one is refused, leaving four changes. The newline is one of
    // them: here it is inserted, whereas in a text field it acts as return.
    EXPECT_EQ(d->changes, 4);
    EXPECT_TRUE(KVCurrentKeyboard().visible);
    EXPECT_GT(view->contentSize().height, 16);
}

}  // namespace
