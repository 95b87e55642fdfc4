// The emoji keyboard over a store the test writes: its size by orientation,
// its cells' sizes, typing emoji into a text field with it, and the two
// insertion helpers.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "LWUI/Emoji/LWDemoEmojiInputView.h"
#include "RichTestSupport.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The receiving end of the keyboard. Text and deletes are passed on to a text field, while
// pictures and the wish to go back are only recorded. The field is held weakly, so calls after it
// is gone do nothing.
class Typist : public LWEmojiInputProtocol {
public:
    std::weak_ptr<UITextField> field;
    int backs = 0;
    std::vector<CGSize> pictureSizes;
    void lwEmojiPerformInputImageWithSize(const std::shared_ptr<UIImage>&, CGSize size) override {
        pictureSizes.push_back(size);
    }
    void lwEmojiPerformInputString(const std::string& text) override {
        if (auto f = field.lock()) lwEmojiInputString(*f, text);
    }
    void lwEmojiPerformBackToNormalKeyboard() override { ++backs; }
    void lwEmojiPerformDeleteBackward() override {
        if (auto f = field.lock()) f->deleteBackward();
    }
};

class EmojiInputTest : public ::testing::Test {
protected:
    // Writes four bags of different kinds into a temporary folder, then loads them through a
    // manager. The files must exist before the manager is made, as it reads that folder.
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        writeSmileys();
        // Wider than a sixth of the 320 point keyboard, so its cells have to be scaled down.
        kvtest::writeFile(root.path() / "b-wide" / "bag.json",
                          R"({"name": "Wide", "type": "png", "size": "100,50",
                              "content": {"w": {"emojiQuickSymbol": "[w]", "emojiContent": "w.png"}}})");
        richtest::writePNG(root.path() / "b-wide" / "w.png", 20);
        // Small enough to keep its own size.
        kvtest::writeFile(root.path() / "c-small" / "bag.json",
                          R"({"name": "Small", "type": "png", "size": "20,20",
                              "content": {"s": {"emojiQuickSymbol": "[s]", "emojiContent": "s.png"}}})");
        richtest::writePNG(root.path() / "c-small" / "s.png", 20);
        // Gives no size at all, so the keyboard's default size decides.
        kvtest::writeFile(root.path() / "d-nosize" / "bag.json",
                          R"({"name": "Plain", "type": "png",
                              "content": {"p": {"emojiQuickSymbol": "[p]", "emojiContent": "p.png"}}})");
        richtest::writePNG(root.path() / "d-nosize" / "p.png", 20);
        // Shared with the callback by value, so the flag outlives this function even if the wait
        // below gives up; atomic, so it may be set from another thread.
        auto done = std::make_shared<std::atomic<bool>>(false);
        manager = LWEmojiManager::emojiManagerWithDirectory(root.str(), [done] { *done = true; });
        ASSERT_TRUE(manager);
        // The tests read the bags straight away, so loading has to be complete. A failed assertion
        // here keeps the test body from running.
        ASSERT_TRUE(KVTestDriver::runUntil([&] { return done->load(); }, 10));
    }
    void TearDown() override {
        // The orientation is global state; left in landscape it would change the keyboard size in
        // the next test.
        UIScreen::setInterfaceOrientation(UIInterfaceOrientation::Portrait);
        KVTestDriver::resetUIState();
        driver.runUntilIdle();
    }
    // A text bag with a keyboard page of emoji. The grid runs horizontally:
    // its cells fill a column from the top, three to a column at this size,
    // so fewer than a column's worth would show as one column, not as a
    // keyboard's rows. Keys are numbered so the bag's order is the list's.
    void writeSmileys() {
        // 21 faces make exactly seven columns of three. Some are a single code point and the heart
        // is two, with a variation selector behind it.
        static const char* const faces[] = {
            "\U0001F600", "\U0001F609", "\u2764\uFE0F", "\U0001F602", "\U0001F60D", "\U0001F60E", "\U0001F62D",
            "\U0001F621", "\U0001F44D", "\U0001F44F", "\U0001F64F", "\U0001F389", "\U0001F525", "\U0001F31F",
            "\U0001F370", "\u2615",     "\U0001F381", "\U0001F338", "\U0001F431", "\U0001F436", "\U0001F680"};
        nlohmann::json content = nlohmann::json::object();
        int n = 0;
        for (const char* face : faces) {
            char key[8];
            // Zero-padded because the JSON object sorts its keys as text: "02" comes before "10",
            // while a bare "2" would come after it.
            std::snprintf(key, sizeof key, "%02d", ++n);
            content[key] = {{"emojiQuickSymbol", std::string("[e") + key + "]"}, {"emojiContent", face}};
        }
        kvtest::writeFile(root.path() / "a-smileys" / "bag.json",
                          nlohmann::json{{"name", "Smileys"}, {"content", content}}.dump());
    }
    // Selects the bag of that name the way a person does, with its segment.
    void showBag(LWDemoEmojiInputView& keyboard, const std::string& name) {
        auto bags = manager->emojiBagArray();
        for (size_t i = 0; i < bags->size(); ++i) {
            if ((*bags)[i]->name != name) continue;
            // Segments and bags share one order, so the bag's index is also its segment's. A name
            // that is not found leaves the selection as it was.
            keyboard.subTabSegment()->setSelectedSegmentIndex(static_cast<long>(i));
            // Setting the index from code does not send the control event, so it is sent by hand
            // to make the keyboard switch bags.
            keyboard.subTabSegment()->sendActionsForControlEvents(UIControlEventValueChanged);
        }
    }
    kvtest::TempDir root{"emoji-input"};
    std::shared_ptr<LWEmojiManager> manager;
    KVTestDriver driver;
};

TEST_F(EmojiInputTest, SizedByOrientationAndCellsByTheirBags) {
    // Has to come before the keyboard is made, as the size is taken from the orientation at that
    // moment.
    UIScreen::setInterfaceOrientation(UIInterfaceOrientation::LandscapeLeft);
    auto wide = LWDemoEmojiInputView::initWithLWEmojiManager(manager);
    EXPECT_EQ(wide->frame(), CGRectMake(0, 0, 480, 162));
    // The grid is 30 points lower than the keyboard in both orientations: 162 - 30 = 132 here, and
    // 216 - 30 = 186 in portrait.
    EXPECT_EQ(wide->collectionView()->frame().size.height, 132);
    UIScreen::setInterfaceOrientation(UIInterfaceOrientation::Portrait);
    auto keyboard = LWDemoEmojiInputView::initWithLWEmojiManager(manager);
    EXPECT_EQ(keyboard->frame(), CGRectMake(0, 0, 320, 216));
    EXPECT_EQ(keyboard->collectionView()->frame().size.height, 186);
    EXPECT_EQ(keyboard->collectionView()->backgroundColor(), UIColor::grayColor()) << "the grid's grey";
    EXPECT_EQ(keyboard->subTabSegment()->numberOfSegments(), 0) << "nothing until updateContent";
    keyboard->updateContent();
    EXPECT_EQ(keyboard->subTabSegment()->numberOfSegments(), 4);

    // A picture wider than a sixth of the keyboard is scaled to that width, and 10 points are
    // added both ways. For 100 x 50 the width is 320 / 6 = 53.33, the height 26.67, and the cell
    // 63.33 x 36.67. The 20 x 20 picture only gains the 10. Without a size of its own a bag gets
    // 60 x 60, or the default size exactly as set, with nothing added.
    struct Case {
        const char* bag;
        CGSize defaultSize;
        CGSize expected;
    } cases[] = {
        {"Wide", {0, 0}, {320.0f / 6.0f + 10, 50 * (320.0f / 6.0f / 100.0f) + 10}},
        {"Small", {0, 0}, {30, 30}},
        {"Plain", {0, 0}, {60, 60}},
        {"Plain", {44, 33}, {44, 33}},
    };
    for (const Case& c : cases) {
        showBag(*keyboard, c.bag);
        keyboard->setDefaultImageEmojiSize(c.defaultSize);
        const CGSize size = keyboard->contentSizeAt(0);
        // Compared with a tolerance because a sixth of 320 has no exact floating-point value.
        EXPECT_NEAR(size.width, c.expected.width, 1e-4) << c.bag;
        EXPECT_NEAR(size.height, c.expected.height, 1e-4) << c.bag;
    }
    showBag(*keyboard, "Small");
    auto image = std::dynamic_pointer_cast<UIImageView>(keyboard->cellContentViewAtIndex(0));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->frame(), CGRectMake(5, 5, 30, 30));
    // The bag holds one emoji, so index 5 is out of range. It gives no model, and a size of 60 x
    // 60 instead of the 44 x 33 set last in the loop.
    EXPECT_FALSE(keyboard->emojiModelAtIndex(5));
    EXPECT_EQ(keyboard->contentSizeAt(5), CGSizeMake(60, 60));
}

TEST_F(EmojiInputTest, TypingEmojiIntoATextField) {
    auto window = std::make_shared<UIWindow>();
    window->setBackgroundColor(UIColor::whiteColor());
    auto field = std::make_shared<UITextField>(CGRectMake(20, 120, 335, 40));
    field->setBackgroundColor(UIColor::colorWithWhite(0.95, 1));
    window->addSubview(field);
    auto keyboard = LWDemoEmojiInputView::initWithLWEmojiManager(manager);
    // Above the system keyboard that typing brings up.
    keyboard->setFrame(CGRectMake(0, 200, 375, 216));
    window->addSubview(keyboard);
    window->makeKeyAndVisible();
    auto typist = std::make_shared<Typist>();
    // The delegate needs its field before the first tap; with an empty weak pointer the typed
    // emoji would be dropped.
    typist->field = field;
    keyboard->setInputDelegate(typist);
    keyboard->updateContent();
    driver.runUntilIdle();
    // Puts text in front first, so the checks show that emoji are added at the caret and do not
    // replace what is there.
    ASSERT_TRUE(driver.typeText(field, "hi "));

    auto grid = keyboard->collectionView();
    // Bags come in the folder listing's order: pick the text one by its segment.
    showBag(*keyboard, "Smileys");
    driver.runUntilIdle();
    // A keyboard's rows: three emoji down each column, the next ones in the
    // column beside, the first page filled across.
    const auto frameOf = [&](long item) {
        auto cell = grid->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0));
        // The grid may have no cell for an item that is not on screen; the null rectangle then
        // stands in for its frame.
        return cell ? cell->frame() : CGRectNull;
    };
    // Item n and item n + 3 must share a row and lie in neighbouring columns. The bound stops at
    // 17, whose partner 20 is the last emoji.
    for (long item = 0; item + 3 < 21; ++item) {
        EXPECT_EQ(frameOf(item + 3).origin.y, frameOf(item).origin.y) << item;
        EXPECT_GT(frameOf(item + 3).origin.x, CGRectGetMaxX(frameOf(item))) << item;
    }
    // Items 0, 1 and 2 lie below one another without touching, which together with the loop above
    // fixes the order as column by column.
    EXPECT_LT(CGRectGetMaxY(frameOf(0)), frameOf(1).origin.y);
    EXPECT_LT(CGRectGetMaxY(frameOf(1)), frameOf(2).origin.y);
    EXPECT_LE(CGRectGetMaxX(frameOf(20)), grid->bounds().size.width) << "seven columns on the first page";
    ASSERT_TRUE(driver.tap(grid->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0))));
    ASSERT_TRUE(driver.tap(grid->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(1, 0))));
    // The bytes are the UTF-8 forms of the first two faces, in the order they were tapped.
    EXPECT_EQ(field->text(), "hi \xF0\x9F\x98\x80\xF0\x9F\x98\x89");
    // The caret sits at the end, counted in UTF-16 units: 3 for "hi " and 2 for each emoji make 7.
    EXPECT_EQ(field->selectedRange(), NSMakeRange(field->attributedText()->length(), 0));
    ASSERT_TRUE(driver.renderToPNG((kvtest::pictureDir("LWUIRichLabel") / "emoji-keyboard.png").string()));

    ASSERT_TRUE(driver.tapText("Delete"));
    // One delete removes the whole last emoji, not just one of its two units.
    EXPECT_EQ(field->text(), "hi \xF0\x9F\x98\x80");
    // A picture bag reports its size; "Back" goes back to the first bag.
    showBag(*keyboard, "Small");
    driver.runUntilIdle();
    ASSERT_TRUE(driver.tap(grid->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0))));
    // The delegate gets the size from the bag, 20 x 20, without the 10 points the cell adds around
    // it.
    EXPECT_EQ(typist->pictureSizes, std::vector<CGSize>{CGSizeMake(20, 20)});
    ASSERT_TRUE(driver.tapText("Back"));
    // "Back" does two things: it tells the delegate once and selects the first bag again.
    EXPECT_EQ(typist->backs, 1);
    EXPECT_EQ(keyboard->selectedIndex(), 0);
}

TEST_F(EmojiInputTest, InsertionReplacesTheSelection) {
    auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 200, 30));
    field->setText("abcdefghij");
    // Covers "efg". After the two letters replace it, the caret is at 4 + 2 = 6 with nothing
    // selected.
    field->setSelectedRange(NSMakeRange(4, 3));
    lwEmojiInputString(*field, "XY");
    EXPECT_EQ(field->text(), "abcdXYhij");
    EXPECT_EQ(field->selectedRange(), NSMakeRange(6, 0));
    // A text field takes no picture: the helper returns false and leaves the text untouched.
    EXPECT_FALSE(lwEmojiInputImageWithRect(*field, richtest::solidImage(4, 4), CGRectMake(0, 0, 16, 16)));
    EXPECT_EQ(field->text(), "abcdXYhij");

    auto textView = std::make_shared<UITextView>(CGRectMake(0, 0, 200, 100));
    textView->setText("ab");
    // An empty selection between the two letters, so the picture is inserted and nothing is
    // replaced.
    textView->setSelectedRange(NSMakeRange(1, 0));
    EXPECT_TRUE(lwEmojiInputImageWithRect(*textView, richtest::solidImage(4, 4), CGRectMake(0, -3, 16, 16)));
    // The picture counts as one character: "a", the attachment at index 1, then "b". The caret
    // ends up behind it, at 2.
    EXPECT_EQ(textView->attributedText()->length(), 3u);
    EXPECT_TRUE(textView->attributedText()->attributesAtIndex(1).attachment);
    EXPECT_EQ(textView->selectedRange(), NSMakeRange(2, 0));
    lwEmojiInputString(*textView, "\xF0\x9F\x98\x80");  // two units
    // Moves on from 2 by the two UTF-16 units of the emoji, so the caret does not land in the
    // middle of the pair.
    EXPECT_EQ(textView->selectedRange(), NSMakeRange(4, 0));
}

}  // namespace
