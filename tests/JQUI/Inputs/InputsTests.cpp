/*
 * Types, pastes and deletes through a simulated keyboard and checks how the text inputs limit,
 * mask and lay out their text. For the text view, an edit goes to the inner view that holds the
 * focus, is measured against the maximum length, and comes back as delegate calls that a recorder
 * stores. The other tests build their own fields and compare the shown text or the rectangles
 * directly. Window and driver belong to the fixture, and the focus decides where typing without a
 * named target goes.
 */
#include <gtest/gtest.h>

#include "JQFoundation/JQLayout.h"
#include "JQUI/Views/JQReadOnlyTextView.h"
#include "JQUI/Inputs/JQSecureMobileField.h"
#include "JQUI/Views/JQShiftTextField.h"
#include "JQUI/Inputs/JQTextView.h"
#include "UIKit/KVTestDriver.h"
#include "JQFoundation/NSString+JQUtil.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "UIKit/KVKeyboard.h"

namespace {

// Events and lengths go into separate lists, so a test can compare the exact order of events
// without the length reports in between.
class Recorder : public JQTextViewDelegate {
public:
    void editComplete(JQTextView*) override { events.push_back("complete"); }
    void currentLength(int64_t length) override { lengths.push_back(length); }
    void inputOverflow(JQTextView*) override { events.push_back("overflow"); }
    void inputReturnSpare(JQTextView*) override { events.push_back("spare"); }
    std::vector<std::string> events;
    std::vector<int64_t> lengths;
};

class InputsTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        root = std::make_shared<UIViewController>();
        window = std::make_shared<UIWindow>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        driver.runUntilIdle();
    }
    void TearDown() override {
        KVTestDriver::resetUIState();
        driver.settle(30);
    }

    // A text view on screen with its inner views placed, ready for typing.
    std::shared_ptr<JQTextView> editableTextView(int64_t maxLength) {
        auto view = JQTextView::create(CGRectMake(10, 100, 300, 120), maxLength, std::nullopt, UIEdgeInsets{});
        view->inputTextView()->setFrame(CGRectMake(0, 0, 300, 120));
        view->placeHolderLabel()->setFrame(CGRectMake(5, 5, 290, 20));
        // Set before the view takes the focus, so the recorder is in place for the first edit.
        view->setDelegate(recorder);
        root->view()->addSubview(view);
        driver.runUntilIdle();
        // The focus is what later typeText calls without a target rely on. EXPECT is used because
        // a fatal ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(view->inputTextView()->becomeFirstResponder());
        return view;
    }

    std::shared_ptr<UIViewController> root;
    std::shared_ptr<UIWindow> window;
    KVTestDriver driver;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(InputsTest, TextViewDefaults) {
    // Without arguments the limit is 300 and a stock placeholder is shown. The second view below
    // gives its own limit, text and insets, and none of the defaults may show through.
    auto view = JQTextView::create();
    EXPECT_EQ(view->maxLength(), 300);
    EXPECT_EQ(view->placeHolder(), "请输入");
    EXPECT_EQ(view->placeHolderLabel()->text(), "请输入");
    EXPECT_EQ(view->placeHolderLabel()->numberOfLines(), 2u);

    auto given = JQTextView::create(CGRectZero, 5, std::string("说点什么"), UIEdgeInsetsMake(1, 2, 3, 4));
    EXPECT_EQ(given->maxLength(), 5);
    EXPECT_EQ(given->placeHolderLabel()->text(), "说点什么");
    EXPECT_EQ(given->edgeInsets(), UIEdgeInsetsMake(1, 2, 3, 4));
}

TEST_F(InputsTest, TypingStopsAtTheLimitWhileDeletionsAndSameLengthReplacementsPass) {
    auto view = editableTextView(5);
    ASSERT_TRUE(driver.typeText("abcde"));
    EXPECT_EQ(view->inputText(), "abcde");
    EXPECT_TRUE(view->placeHolderLabel()->isHidden());

    // Cleared so that the comparison below covers the refused "f" alone.
    recorder->events.clear();
    driver.typeText("f");
    EXPECT_EQ(view->inputText(), "abcde");
    EXPECT_EQ(recorder->events, std::vector<std::string>{"overflow"});

    // Selects the "a" so that typing replaces it: 5 - 1 + 1 is still 5, which fits the limit.
    view->inputTextView()->setSelectedRange(NSMakeRange(0, 1));
    driver.typeText("x");
    EXPECT_EQ(view->inputText(), "xbcde") << "one character for one selected character";

    driver.deleteBackward();  // the caret stands after the new "x"
    EXPECT_EQ(view->inputText(), "bcde");
    EXPECT_EQ(recorder->lengths.back(), 4);
}

TEST_F(InputsTest, PastedTextIsCutThenTheNextFittingEditReportsSpareOnce) {
    auto view = editableTextView(5);
    // Eight characters go into an empty view with a limit of 5. The first five stay, the overflow
    // flag remains set, and the reported length is that of the cut text, 5 and not 8.
    ASSERT_TRUE(driver.pasteText("abcdefgh"));
    EXPECT_EQ(view->inputText(), "abcde");
    EXPECT_TRUE(view->inputOverflow());
    EXPECT_EQ(recorder->events, std::vector<std::string>{"overflow"});
    EXPECT_EQ(recorder->lengths.back(), 5);

    // Two deletions take the length from 5 to 3 yet add a single "spare", because the report
    // belongs to leaving the overflow state and not to an edit as such.
    driver.deleteBackward();
    driver.deleteBackward();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"overflow", "spare"}));
    EXPECT_FALSE(view->inputOverflow());
    EXPECT_EQ(recorder->lengths.back(), 3);
}

TEST_F(InputsTest, LengthsCountUtf16UnitsAndEndingEditingReports) {
    auto view = editableTextView(300);
    // One unit for "a" and a surrogate pair for the emoji make 3, although the user sees two
    // characters.
    driver.typeText("a😀");
    EXPECT_EQ(recorder->lengths.back(), 3) << "the emoji is two code units";

    // Two deletions empty a text of three code units, so the emoji goes as a whole and no half
    // pair is left behind.
    driver.deleteBackward(2);
    EXPECT_EQ(view->inputText(), "");
    // Asked of the outer view, though the inner one holds the focus. It must pass the request on,
    // or the keyboard would stay open and "complete" would not be reported.
    view->resignFirstResponder();
    EXPECT_EQ(recorder->events.back(), "complete");
    EXPECT_FALSE(view->placeHolderLabel()->isHidden()) << "an empty text shows the placeholder again";
    EXPECT_FALSE(KVCurrentKeyboard().visible);
}

TEST_F(InputsTest, SecureMobileFieldMasksAndKeepsDigitsOnly) {
    class FieldDelegate : public JQSecureMobileFieldDelegate {
    public:
        void secureMobileFieldTextDidChanged(JQSecureMobileField*) override { ++changes; }
        int changes = 0;
    };
    auto delegate = std::make_shared<FieldDelegate>();
    auto field = std::make_shared<JQSecureMobileField>(CGRectMake(10, 100, 300, 40));
    field->setSecureDelegate(delegate);
    root->view()->addSubview(field);
    EXPECT_EQ(field->maxLength(), 11);

    // Three leading digits and the last four stay readable and the middle four become stars. The
    // field still returns the full number, so the mask affects the display and not the value.
    field->setPhoneNumber(std::string("13812345678"));
    EXPECT_EQ(field->text(), "138****5678");
    EXPECT_EQ(field->phoneNumber(), "13812345678");

    ASSERT_TRUE(driver.typeText(field, "5"));
    EXPECT_EQ(field->text(), "5") << "editing a masked number starts from an empty field";
    // The letters are dropped and the digit between them is kept, which turns "5" into "51".
    driver.typeText("a1b");
    EXPECT_EQ(field->text(), "51");
    // Nine more digits after "51" make exactly 11, the maximum, so the next digit is the first one
    // too many.
    driver.typeText("234567890");
    EXPECT_EQ(field->text(), "51234567890");
    driver.typeText("9");
    EXPECT_EQ(field->text(), "51234567890") << "a twelfth digit is cut off";
    EXPECT_EQ(field->phoneNumber(), "51234567890");
    EXPECT_GT(delegate->changes, 0);
}

TEST_F(InputsTest, HideMobileNumberCases) {
    // The last four digits stay visible and at most four before them are starred: 5 digits give
    // one star, 7 give three, and 11 give four with the first three digits left readable. Four
    // digits or fewer come back unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""}, {"1234", "1234"}, {"12345", "*2345"}, {"1234567", "***4567"}, {"13812345678", "138****5678"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(NSString_hideMobileNumber(in), out) << in;
    // A missing number stays missing and does not turn into an empty string.
    EXPECT_EQ(NSString_hideMobileNumber(std::nullopt), std::nullopt);
}

TEST_F(InputsTest, FieldGeometry) {
    const CGRect bounds = CGRectMake(0, 0, 200, 40);
    UITextField plain(bounds);
    JQShiftTextField shifted(bounds);
    // The expectation starts from a plain field's rectangle, so it holds whatever inset the base
    // class has. The left edge moves by 10 and the width shrinks by 10, which leaves the right
    // edge where it was.
    const CGRect base = plain.textRectForBounds(bounds);
    const CGRect expected = CGRectMake(base.origin.x + 10, base.origin.y, base.size.width - 10, base.size.height);
    EXPECT_EQ(shifted.textRectForBounds(bounds), expected);
    EXPECT_EQ(shifted.editingRectForBounds(bounds), expected);

    JQTextField field(bounds);
    CGRect clear = plain.clearButtonRectForBounds(bounds);
    clear.origin.x += JQScaledSize(-3.5);
    EXPECT_EQ(field.clearButtonRectForBounds(bounds), clear);
    // Confirms that scaling keeps the offset negative. Were it zero, the comparison above would
    // pass for a button that had not moved.
    EXPECT_LT(JQScaledSize(-3.5), 0);
}

TEST_F(InputsTest, ReadOnlyTextViewNeverOpensTheKeyboard) {
    auto view = std::make_shared<JQReadOnlyTextView>(CGRectMake(10, 100, 300, 100));
    view->setText("说明");
    root->view()->addSubview(view);
    driver.runUntilIdle();
    // A tap would give an editable text view the focus and open the keyboard. Here neither may
    // happen.
    driver.tap(view);
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_FALSE(KVCurrentKeyboard().visible);
}

}  // namespace
