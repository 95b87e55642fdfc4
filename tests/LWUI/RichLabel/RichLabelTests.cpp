// The text system under the rich label (hit-testing, range rectangles,
// spacing, attachments, unbreakable spans) and the rich label as a person
// uses it: tapping and long-pressing links in a window, the touch highlight
// on screen, copying, the first-line indent and the background processing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Foundation/NSString.h"
#include "Graphics/KVTextLayout.h"
#include "Graphics/NSLayoutManager.h"
#include "Graphics/NSTextAttachment.h"
#include "LWUI/Log/LWUIAdditionalLogger.h"
#include "LWUI/RichLabel/LWDetectorLabels.h"
#include "LWUI/RichLabel/LWLabel.h"
#include "LWUI/RichLabel/NSAttributedString+LWLabel.h"
#include "RichTestSupport.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIKit.h"
#include "UIKit/UIPasteboard.h"
#include "support/TestSupport.h"

namespace {

// The font is set explicitly so that measured widths and heights do not depend on a default.
NSAttributes plain(CGFloat size = 16) {
    NSAttributes a;
    a.font = UIFont::systemFontOfSize(size);
    return a;
}

// Sets the link but no colour, so the colours seen on screen are those the label's layout manager
// gives to links.
NSAttributes linkTo(const std::string& url, CGFloat size = 16) {
    NSAttributes a = plain(size);
    a.link = url;
    return a;
}

// Wires storage, layout manager and container together without any view. The padding is 0 unless a
// test asks for it, so text starts at x 0. The tests pass a height of 0 and still expect the whole
// text to be laid out, so 0 sets no height limit.
struct TextSystem {
    std::shared_ptr<NSTextStorage> storage = std::make_shared<NSTextStorage>();
    std::shared_ptr<NSLayoutManager> manager = std::make_shared<NSLayoutManager>();
    std::shared_ptr<NSTextContainer> container;
    explicit TextSystem(CGSize size, CGFloat padding = 0) : container(std::make_shared<NSTextContainer>(size)) {
        container->setLineFragmentPadding(padding);
        manager->addTextContainer(container);
        storage->addLayoutManager(manager);
    }
};

// ------------------------------------------------------------ the text system

// Every character's rectangle leads back to that character, whatever the
// script: the hit test and the range rectangles agree on every line.
TEST(TextSystem, EveryCharacterIsFoundAtItsOwnRectangle) {
    // The scripts are chosen because characters and visible glyphs do not match one to one in
    // them: right-to-left runs, marks that join the letter before them, and characters that take
    // two UTF-16 units.
    struct Case {
        const char* record;
        std::u16string text;
    } cases[] = {
        {"latin wrapped", u"The quick brown fox jumps over the lazy dog again and again"},
        {"cjk", u"中文文字排版测试，每一个字都应该能被点到。"},
        {"mixed right-to-left", u"abc \u05E9\u05DC\u05D5\u05DD def \u0645\u0631\u062D\u0628\u0627 ghi"},
        {"combining marks", u"e\u0301te\u0301 cafe\u0301 n\u0303o"},
        {"surrogate pairs", u"a\U0001F600b\U0001F44Dc"},
        {"unpaired surrogates", u"x\xD800y\xDC00z"},
    };
    for (const Case& c : cases) {
        TextSystem ts(CGSizeMake(120, 0), 5);
        // Lone surrogates reach the text as U+FFFD, one unit each.
        ts.storage->setAttributedString(NSAttributedString(NSStringFromUTF16(c.text), plain()));
        // Glyph indexes and character indexes are the same in this text system, which is why the
        // glyph range can be compared with the length of the storage.
        const NSRange all = ts.manager->glyphRangeForTextContainer(ts.container.get());
        ASSERT_EQ(all.location, 0u) << c.record;
        EXPECT_EQ(all.length, ts.storage->length()) << c.record;
        for (size_t i = 0; i < ts.storage->length(); ++i) {
            const CGRect r = ts.manager->boundingRectForGlyphRangeInTextContainer({i, 1}, ts.container.get());
            if (r.size.width < 0.5) continue;  // a mark with no advance of its own
            const CGPoint mid = CGPointMake(CGRectGetMidX(r), CGRectGetMidY(r));
            const size_t hit = ts.manager->glyphIndexForPointInTextContainer(mid, ts.container.get());
            const CGRect back = ts.manager->boundingRectForGlyphRangeInTextContainer({hit, 1}, ts.container.get());
            // Units that form one visible character share a rectangle, so the hit may name the
            // other unit. In "a😀b" units 1 and 2 are one emoji, and a hit on 1 is right for both.
            // Equal rectangles are therefore accepted in place of equal indexes.
            EXPECT_TRUE(hit == i || CGRectEqualToRect(back, r)) << c.record << " at " << i << " hit " << hit;
            EXPECT_GE(r.origin.x, 5 - 0.01) << c.record << " padding at " << i;
            // The padding of 5 applies on both sides, so in a container 120 wide the text has to
            // stay between 5 and 115. The half point allows for rounding of advances.
            EXPECT_LE(CGRectGetMaxX(r), 120 - 5 + 0.5) << c.record << " width at " << i;
        }
    }
}

TEST(TextSystem, LineLimitTruncationSpacingAndAttachments) {
    TextSystem ts(CGSizeMake(100, 0));
    // The text is too long for two lines of 100 points, so the second line has to be cut short
    // with a truncation mark.
    ts.container->setMaximumNumberOfLines(2);
    ts.container->setLineBreakMode(NSLineBreakByTruncatingTail);
    ts.storage->setAttributedString(NSAttributedString("one two three four five six seven eight nine ten", plain()));
    const KVTextLayout* layout = ts.manager->layout();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->lines().size(), 2u);
    EXPECT_TRUE(layout->lines().back().truncated);
    // The truncated line stands for the rest of its paragraph.
    EXPECT_EQ(NSMaxRange(ts.manager->glyphRangeForTextContainer(ts.container.get())), ts.storage->length());

    // An attachment takes the size it asks for, standing on the baseline.
    auto attachment = std::make_shared<NSTextAttachment>();
    attachment->setImage(richtest::solidImage(40, 60)->CGImage(), 2);  // 20 x 30 points
    // The picture stands between two letters, so it is the character at index 1, which is the one
    // measured below.
    NSMutableAttributedString withPicture(NSAttributedString("a", plain()));
    withPicture.appendAttributedString(NSTextAttachment::attributedStringWithAttachment(attachment));
    withPicture.appendAttributedString(NSAttributedString("b", plain()));
    TextSystem pic(CGSizeMake(200, 0));
    pic.storage->setAttributedString(withPicture);
    const CGRect r = pic.manager->boundingRectForGlyphRangeInTextContainer({1, 1}, pic.container.get());
    EXPECT_NEAR(r.size.width, 20, 0.01);
    // The line grows to hold the picture. The height is only bounded from below, because the
    // picture stands on the baseline and the font's descent may add to its 30 points.
    EXPECT_GE(pic.manager->usedRectForTextContainer(pic.container.get()).size.height, 30);
}

// Answers the layout manager's spacing and line-break questions from plain fields. Writing a field
// does not tell the manager anything, so a test has to call invalidateLayout after changing one.
class SpacingDelegate : public NSLayoutManagerDelegate {
public:
    CGFloat after = 0, before = 0;
    // Both bounds are exclusive: a break is still allowed before noBreakFrom and before noBreakTo,
    // so the span can begin a line and other text can begin the next. With both at 0 no break is
    // refused.
    size_t noBreakFrom = 0, noBreakTo = 0;
    CGFloat layoutManagerLineSpacingAfterGlyphAtIndexWithProposedLineFragmentRect(NSLayoutManager&, size_t,
                                                                                  CGRect) override {
        return after;
    }
    CGFloat layoutManagerParagraphSpacingBeforeGlyphAtIndexWithProposedLineFragmentRect(NSLayoutManager&, size_t,
                                                                                        CGRect) override {
        return before;
    }
    bool layoutManagerShouldBreakLineByWordBeforeCharacterAtIndex(NSLayoutManager&, size_t i) override {
        return !(i > noBreakFrom && i < noBreakTo);
    }
};

// Measures two paragraphs without spacing, then again with it, and compares the two. It then uses
// the same delegate to hold a long address together.
TEST(TextSystem, DelegateSpacingAndSpansThatMustNotBreak) {
    TextSystem ts(CGSizeMake(150, 0));
    auto delegate = std::make_shared<SpacingDelegate>();
    ts.manager->setDelegate(delegate);
    ts.storage->setAttributedString(NSAttributedString("first line here\nsecond paragraph", plain()));
    const CGRect plainFirst = ts.manager->lineFragmentRectForGlyphAtIndex(0);
    // "first line here" and its newline take indexes 0 to 15, so 17 lies in the second paragraph.
    const CGRect plainSecond = ts.manager->lineFragmentRectForGlyphAtIndex(17);
    delegate->after = 6;
    delegate->before = 10;
    // Without this the manager would go on answering from the layout it computed while both
    // spacings were 0.
    ts.manager->invalidateLayout();
    const CGRect first = ts.manager->lineFragmentRectForGlyphAtIndex(0);
    const CGRect second = ts.manager->lineFragmentRectForGlyphAtIndex(17);
    // Only the 6 points after the line are added here. The 10 points before a paragraph are not
    // applied to the first one, since there is nothing above it to keep away from.
    EXPECT_NEAR(first.size.height, plainFirst.size.height + 6, 0.01);
    // The second paragraph's slot starts where the first ends and holds the spacing before it.
    EXPECT_NEAR(second.origin.y, CGRectGetMaxY(first), 0.01);
    EXPECT_NEAR(second.size.height, plainSecond.size.height + 6 + 10, 0.01);

    // A long unbreakable span moves to the next line whole.
    const std::string text = "go to www.example.com/a/long/path now";
    ts.storage->setAttributedString(NSAttributedString(text, plain()));
    // Index 6 is the first letter of the address, after "go to ". Breaks before 7 up to 30 are
    // refused, while one before 6 is allowed, which lets the address move down as a piece.
    delegate->noBreakFrom = 6;
    delegate->noBreakTo = 31;
    ts.manager->invalidateLayout();
    NSRange line;
    // The out parameter receives the range of the line holding character 6. That line has to start
    // no later than 6 and reach at least 31 for the span to be whole.
    ts.manager->lineFragmentRectForGlyphAtIndex(6, &line);
    EXPECT_LE(line.location, 6u);
    EXPECT_GE(NSMaxRange(line), 31u) << "the span was broken across lines";
}

// ------------------------------------------------------------ the label in a window

class RecordingDelegate : public LWLabelProtocol {
public:
    // Links are kept in the order they arrive, so tests can check the sequence as well as the
    // number of calls.
    std::vector<std::string> pressed, longPressed;
    void lwLabelPressLink(LWLabel&, const std::string& link) override { pressed.push_back(link); }
    void lwLabelLongPressLink(LWLabel& label, const std::string& link) override {
        longPressed.push_back(link);
        // The long press copies through the label it was given, so a pasteboard check after a long
        // press also shows that the delegate received the right label.
        label.copy(nullptr);
    }
};

// Puts a label with two links into a real window, so touches travel through the window to the
// label and its recogniser. The helpers convert between the label and the window with the fixed
// origin 20, 100. They hold only while the label keeps that origin.
class RichLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        window = std::make_shared<UIWindow>();
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
        label = LWLabel::create(CGRectMake(20, 100, 300, 80));
        label->setNumberOfLines(0);
        label->setDelegate(delegate);
        window->addSubview(label);
        NSMutableAttributedString text(NSAttributedString("Read the ", plain()));
        text.appendAttributedString(NSAttributedString("terms", linkTo("https://example.com/terms")));
        text.appendAttributedString(NSAttributedString(" or call ", plain()));
        text.appendAttributedString(NSAttributedString("10086", linkTo("tel://10086")));
        text.appendAttributedString(NSAttributedString(" today.", plain()));
        label->setAttributedText(NSAttributedString(text));
        // Pending layout and display work has to finish before a test sends touches or measures
        // anything.
        driver.runUntilIdle();
    }
    void TearDown() override {
        KVTestDriver::resetUIState();
        driver.runUntilIdle();
    }
    // The centre of a range in window coordinates.
    CGPoint centreOf(NSRange range) {
        // The rectangle is relative to the text container, which is taken to start at the label's
        // top left corner, so adding the label's origin gives window coordinates.
        const CGRect r = label->layoutManager()->boundingRectForGlyphRangeInTextContainer(
            range, label->textContainer().get());
        return CGPointMake(20 + CGRectGetMidX(r), 100 + CGRectGetMidY(r));
    }
    // Draws the label afresh into its own bitmap in its present state and reads one pixel from it;
    // the window is not involved. Scale 1 makes one point one pixel, and the white fill gives a
    // known colour where the label draws nothing. Each call redraws the whole label.
    KVRGBA pixelOnScreen(CGPoint p) {
        UIGraphicsBeginImageContextWithOptions(label->bounds().size, true, 1);
        CGContextRef c = UIGraphicsGetCurrentContext();
        CGContextSetFillColorWithColor(c, UIColor::whiteColor().CGColor());
        CGContextFillRect(c, label->bounds());
        label->drawTextInRect(label->bounds());
        const KVRGBA px = c->pixelAtPoint(CGPointMake(p.x - 20, p.y - 100));
        UIGraphicsEndImageContext();
        return px;
    }
    KVTestDriver driver;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<LWLabel> label;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    // "Read the " is 9 characters, so "terms" is 9 to 13. The 9 characters of " or call " follow,
    // which puts "10086" at 23 to 27.
    const NSRange terms{9, 5}, phone{23, 5};
};

TEST_F(RichLabelTest, TappingLinksPressesThemAndHighlightsWhileTouched) {
    const auto pictures = kvtest::pictureDir("LWUIRichLabel");
    ASSERT_TRUE(driver.renderToPNG((pictures / "label-idle.png").string()));
    // Idle links are drawn in the inactive colour (red).
    const CGRect t = label->layoutManager()->boundingRectForGlyphRangeInTextContainer(terms, label->textContainer().get());
    bool red = false;
    // One sample could fall between two letter strokes, so the middle row of the link is scanned
    // until some pixel is clearly red.
    for (CGFloat x = t.origin.x; x < CGRectGetMaxX(t); x += 1) {
        const KVRGBA px = pixelOnScreen(CGPointMake(20 + x, 100 + CGRectGetMidY(t)));
        red = red || (px.r > 180 && px.g < 90 && px.b < 90);
    }
    EXPECT_TRUE(red) << "idle link is not red";

    driver.touchDown(centreOf(terms));
    EXPECT_EQ(label->selectedRange(), terms);
    ASSERT_TRUE(label->touchedURL());
    // The highlight (purple by default) sits behind the touched link.
    const KVRGBA behind = pixelOnScreen(CGPointMake(centreOf(terms).x, centreOf(terms).y + 6));
    // Purple means strong red and blue with little green. "terms" has no letter reaching below the
    // baseline, so a sample under its middle shows the shape and not ink.
    EXPECT_GT(behind.r, 90);
    EXPECT_LT(behind.g, 60);
    EXPECT_GT(behind.b, 90);
    ASSERT_TRUE(driver.renderToPNG((pictures / "label-touched.png").string()));
    // The press is reported when the finger lifts, not when it lands. The selection then goes back
    // to the empty range at 0, which is how the label says that nothing is touched.
    driver.touchUp();
    EXPECT_EQ(delegate->pressed, std::vector<std::string>{"https://example.com/terms"});
    EXPECT_EQ(label->selectedRange(), NSMakeRange(0, 0));

    driver.tap(centreOf(phone));
    EXPECT_EQ(delegate->pressed.back(), "tel://10086");
    // Plain text is no link.
    driver.tap(centreOf({1, 2}));
    EXPECT_EQ(delegate->pressed.size(), 2u);
    EXPECT_TRUE(delegate->longPressed.empty());
}

// The link under the finger is worked out again at each move, so the selection follows the touch
// from link to link. Lifting away from any link reports nothing, even though the touch began on
// one.
TEST_F(RichLabelTest, MovingOffALinkDropsHighlightAndPress) {
    driver.touchDown(centreOf(terms));
    EXPECT_EQ(label->selectedRange(), terms);
    driver.touchMove(centreOf({1, 2}));
    EXPECT_EQ(label->selectedRange(), NSMakeRange(0, 0));
    // Moving onto the other link moves the highlight and the press there.
    driver.touchMove(centreOf(phone));
    EXPECT_EQ(label->selectedRange(), phone);
    driver.touchMove(CGPointMake(200, 170));  // below the text, inside the label
    driver.touchUp();
    EXPECT_TRUE(delegate->pressed.empty());
}

TEST_F(RichLabelTest, LongPressOnALinkOnlyLongPressesAndCopies) {
    // The pasteboard is shared by the whole process. Clearing it first means the text found later
    // can only come from this long press.
    UIPasteboard::generalPasteboard()->setString(std::nullopt);
    driver.longPress(centreOf(phone), 1.0);
    EXPECT_EQ(delegate->longPressed, std::vector<std::string>{"tel://10086"});
    EXPECT_TRUE(delegate->pressed.empty()) << "a long press must not also press";
    // Copying takes the label's whole text and not just the link that was pressed.
    EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), label->text());
    EXPECT_EQ(label->selectedRange(), NSMakeRange(0, 0));
    // Off a link the recogniser takes no touch.
    driver.longPress(centreOf({1, 2}), 1.0);
    EXPECT_EQ(delegate->longPressed.size(), 1u);
}

// Plain text in a detector label: the address and the number it finds in the
// background become links a person taps, long-presses and copies.
TEST_F(RichLabelTest, DetectedAddressAndNumberAreTappable) {
    // Placed at y 220, below the fixture's label, which ends at 180, so touches meant for one
    // cannot land on the other.
    auto detecting = LWLabel::create<LWDataDetectorLabel>(CGRectMake(20, 220, 300, 60));
    detecting->setNumberOfLines(0);
    detecting->setFont(UIFont::systemFontOfSize(16));
    detecting->setDelegate(delegate);
    detecting->setLinkUnderlineStyle(1);
    detecting->setAutoDetect(true);
    window->addSubview(detecting);
    const std::string text = "Help at https://example.com/help or call 13800138000.";
    detecting->setText(text);
    // Detection has to be running in the background here, otherwise the wait below would prove
    // nothing about that path.
    ASSERT_TRUE(detecting->isAsynDetectString());
    // Index 10 lies inside the address. The length is checked first because the storage must hold
    // a character there before its attributes can be read.
    ASSERT_TRUE(KVTestDriver::runUntil(
        [&] { return detecting->textStorage()->length() > 0 && detecting->textStorage()->attributesAtIndex(10).link; },
        10));
    driver.runUntilIdle();
    EXPECT_EQ(detecting->textStorage()->string(), text) << "detection changes attributes only";

    // "Help at " is 8 characters and the address 24, so it ends at 32. After the 9 characters of "
    // or call " the number starts at 41. Its 11 digits leave out the closing full stop.
    const NSRange address{8, 24}, number{41, 11};
    auto centre = [&](NSRange range) {
        const CGRect r = detecting->layoutManager()->boundingRectForGlyphRangeInTextContainer(
            range, detecting->textContainer().get());
        // The fixture's centreOf uses the other label's layout and origin, so this label needs its
        // own conversion with y 220.
        return CGPointMake(20 + CGRectGetMidX(r), 220 + CGRectGetMidY(r));
    };
    const auto pictures = kvtest::pictureDir("LWUIRichLabel");
    driver.touchDown(centre(number));
    EXPECT_EQ(detecting->selectedRange(), number);
    ASSERT_TRUE(driver.renderToPNG((pictures / "detector-label-touched.png").string()));
    driver.touchUp();
    driver.tap(centre(address));
    EXPECT_EQ(delegate->pressed, (std::vector<std::string>{"tel://13800138000", "https://example.com/help"}));

    UIPasteboard::generalPasteboard()->setString(std::nullopt);
    driver.longPress(centre(number), 1.0);
    EXPECT_EQ(delegate->longPressed, std::vector<std::string>{"tel://13800138000"});
    EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), text);
    EXPECT_EQ(delegate->pressed.size(), 2u) << "a long press must not also press";
    ASSERT_TRUE(driver.renderToPNG((pictures / "detector-label.png").string()));
}

TEST_F(RichLabelTest, SizingIndentSpacingAndEmptyText) {
    const CGSize fit = label->sizeThatFits(CGSizeMake(300, 0));
    // A whole number equals its own ceiling, so this checks that the size is rounded up to full
    // points. A fractional size could cut off the last glyph or line.
    EXPECT_EQ(fit.width, std::ceil(fit.width));
    EXPECT_EQ(fit.height, std::ceil(fit.height));
    EXPECT_GT(fit.height, 10);

    // The generation rises when the label asks to be drawn again, which makes a needless redisplay
    // visible without looking at any pixels.
    const uint64_t before = label->kvDisplayGeneration();
    label->setLineSpace(0);
    EXPECT_EQ(label->kvDisplayGeneration(), before) << "an unchanged spacing redisplayed";
    label->setLineSpace(8);
    EXPECT_GT(label->kvDisplayGeneration(), before);

    // The indent moves the first line only, also for a new text.
    label->setFirstLineHeadIndent(20);
    // The text has to wrap at 300 points, otherwise there would be no second line to compare the
    // indent with.
    label->setText("word word word word word word word word word word word word word word word");
    const CGRect first = label->layoutManager()->lineFragmentUsedRectForGlyphAtIndex(0);
    NSRange line;
    label->layoutManager()->lineFragmentRectForGlyphAtIndex(0, &line);
    // The end of the first line's range is the index of the first character on the second line.
    const CGRect second = label->layoutManager()->lineFragmentUsedRectForGlyphAtIndex(NSMaxRange(line));
    EXPECT_NEAR(first.origin.x, 20, 0.5);
    EXPECT_NEAR(second.origin.x, 0, 0.5);

    label->setText("");
    EXPECT_EQ(label->textStorage()->length(), 0u);
    // The qualified call skips the label's own override, so this compares it with the platform's
    // answer, to which an empty text falls back.
    EXPECT_EQ(label->sizeThatFits(CGSizeMake(300, 0)), label->UILabel::sizeThatFits(CGSizeMake(300, 0)));
    // The point lies inside the label, but with no text there is no link under it, and the
    // location says so with NSNotFound.
    EXPECT_EQ(label->containsLinkRangeAtPoint(CGPointMake(5, 5)).location, NSNotFound);
}

// A line limit or wrap width set through a platform label pointer is the
// one the label's own text system measures and draws with.
TEST_F(RichLabelTest, LimitsSetThroughThePlatformLabelAreTheOnesDrawn) {
    std::string words;
    for (int i = 0; i < 18; ++i) words += "word ";
    label->setAttributedText(NSAttributedString(words, plain()));
    // Calls go through the base type on purpose: code that knows only the platform label has to
    // reach the same text container that the rich label draws with.
    UILabel& platform = *label;
    // The limit goes up, then to 0 for no limit, then back to 1. The last step shows that a limit
    // takes hold again after there was none.
    for (const size_t lines : {1u, 2u, 0u, 1u}) {
        platform.setNumberOfLines(lines);
        const CGSize measured = label->sizeThatFits(label->bounds().size);
        const NSRange drawn = label->layoutManager()->glyphRangeForTextContainer(label->textContainer().get());
        const CGRect used =
            label->layoutManager()->boundingRectForGlyphRangeInTextContainer(drawn, label->textContainer().get());
        EXPECT_EQ(label->textContainer()->maximumNumberOfLines(), lines);
        // Going through float drops tiny errors left by double arithmetic. A height of
        // 38.0000000001 becomes 38 and stays 38, where rounding up the double directly would give
        // 39.
        EXPECT_EQ(measured.height, std::ceil(static_cast<float>(used.size.height))) << lines << " lines";
    }
    // The wrap width for constraints is read by the label's measurement too.
    platform.setNumberOfLines(0);
    platform.setPreferredMaxLayoutWidth(150);
    // The intrinsic size has no width of its own to wrap at, so it has to match a measurement at
    // the preferred 150 points. The same text needs more lines there than at 300.
    EXPECT_EQ(label->intrinsicContentSize(), label->sizeThatFits(CGSizeMake(150, 0)));
    EXPECT_GT(label->intrinsicContentSize().height, label->sizeThatFits(CGSizeMake(300, 0)).height);
}

// Per-link attributes override the manager's settings for their own run; a
// run only partly selected gets no highlight.
TEST_F(RichLabelTest, PerLinkHighlightColoursAndPartialSelection) {
    NSMutableAttributedString text(NSAttributedString("aaa ", plain(20)));
    // The link's own colours travel as custom attributes under the label library's key names. Both
    // fill and stroke are set, so the whole shape is expected in green.
    NSAttributes own = linkTo("u://green", 20);
    own.custom[std::string(kLWLinkTouchBGColorAttributeName)] = UIColor::greenColor();
    own.custom[std::string(kLWLinkTouchStrokeColorAttributeName)] = UIColor::greenColor();
    text.appendAttributedString(NSAttributedString("GREEN", own));
    text.appendAttributedString(NSAttributedString(" bb ", plain(20)));
    text.appendAttributedString(NSAttributedString("PLAIN", linkTo("u://plain", 20)));
    label->setAttributedText(NSAttributedString(text));
    driver.runUntilIdle();
    // "aaa " fills 0 to 3 and GREEN 4 to 8. After the 4 characters of " bb ", PLAIN starts at 13.
    const NSRange green{4, 5}, other{13, 5};
    const auto below = [&](NSRange r) {
        const CGPoint c = centreOf(r);
        // Capital letters stay above the baseline, so 8 points under the middle of 20-point text
        // the highlight can be seen without letters over it.
        return pixelOnScreen(CGPointMake(c.x, c.y + 8));
    };
    // Setting the selection directly gives the touched look without sending a touch.
    label->setSelectedRange(green);
    const KVRGBA g = below(green);
    EXPECT_TRUE(g.g > 100 && g.r < 60 && g.b < 60) << "own highlight colour";
    label->setSelectedRange(other);
    const KVRGBA p = below(other);
    EXPECT_TRUE(p.r > 90 && p.g < 60 && p.b > 90) << "the manager's purple";
    // Half of a link's run selected: drawn as an idle link, no shape behind it.
    label->setSelectedRange({other.location, 2});
    // The sample is taken under the middle of the full run, so near-white there means that neither
    // the run nor its selected part got a shape.
    const KVRGBA half = below(other);
    EXPECT_TRUE(half.r > 240 && half.g > 240 && half.b > 240) << "a partial run got a highlight";

    LWLayoutManager manager;
    manager.setLineSpace(6);
    // The height loses the 6 points of line spacing first, 30 to 24. An inset of 2 then takes 1
    // from the left and right and 2 from the top and bottom, which leaves 38 by 20 at 11, 2.
    const CGRect shape = manager.highlightRectForGlyphBounds(CGRectMake(10, 0, 40, 30), 2);
    EXPECT_EQ(shape, CGRectMake(11, 2, 38, 20)) << "lineSpace shorter, then inset";
}

// A touched link takes its run's own underline style, or the manager's (none)
// when the run gives none or a value that is no style.
TEST_F(RichLabelTest, TouchedLinkUnderlineComesFromItsRun) {
    // The style arrives as a double. Converting a huge value or a NaN to an integer is undefined
    // in C++, so such values have to be turned away before the conversion, and then count as no
    // style given.
    struct Case {
        const char* record;
        std::optional<double> own;
        bool underlined;
    } cases[] = {
        {"manager's style: none", std::nullopt, false},
        {"own single line", 1.0, true},
        {"negative", -3.0, false},
        {"far too large", 1e20, false},
        {"not a number", std::nan(""), false},
    };
    // With no highlight shape drawn, an underline is the only thing that can darken the pixels
    // under the letters.
    label->setTouchBGColor(std::nullopt);
    label->setTouchStrokeColor(std::nullopt);
    for (const Case& c : cases) {
        NSAttributes a = linkTo("u://x", 24);
        a.underlineStyle = 1;  // idle links are underlined
        if (c.own) a.custom[std::string(kLWLinkTouchUnderLineTypeAttributeName)] = *c.own;
        label->setAttributedText(NSAttributedString("HHHH", a));
        // The selection covers the run completely, because a partly selected run is drawn as an
        // idle link and would keep its idle underline.
        label->setSelectedRange({0, 4});
        const KVTextLayout* layout = label->layoutManager()->layout();
        ASSERT_TRUE(layout && !layout->lines().empty()) << c.record;
        const KVTextLine& line = layout->lines().front();
        const CGRect glyphs = label->layoutManager()->boundingRectForGlyphRangeInTextContainer(
            {0, 4}, label->textContainer().get());
        // Below the baseline "HHHH" draws nothing but an underline.
        bool ink = false;
        // Scans the strip from just under the baseline to the bottom of the line slot. It stays 2
        // points away from both ends of the word, so blurred glyph edges are not taken for an
        // underline.
        for (CGFloat y = line.baseline + 1; y < line.top + line.height; y += 1) {
            for (CGFloat x = glyphs.origin.x + 2; x < CGRectGetMaxX(glyphs) - 2; x += 2) {
                const KVRGBA px = pixelOnScreen(CGPointMake(20 + x, 100 + y));
                ink = ink || px.r < 200 || px.g < 200 || px.b < 200;
            }
        }
        // The first case is the telling one: the idle underline is set on the run, yet no ink may
        // appear, since the touched style replaces it and does not add to it.
        EXPECT_EQ(ink, c.underlined) << c.record;
    }
}

// A layout manager that marks run backgrounds as a highlighter pen would:
// a band over the lower half of the line that runs 4 points below it,
// instead of the platform's fill of the whole line slot.
class MarkerLayoutManager : public LWLayoutManager {
public:
    // Counts calls so a test can tell that the label's drawing really reached this override.
    int calls = 0;
    void drawBackgroundForGlyphRange(NSRange range, CGPoint origin) override {
        ++calls;
        const KVTextLayout* l = layout();
        const CGContextRef context = UIGraphicsGetCurrentContext();
        // Without a layout or a current context there is nothing to draw on, though the call has
        // already been counted.
        if (!l || !context) return;
        l->enumerateRuns([&](const KVTextRun& run) {
            const auto& bg = run.attributes.backgroundColor;
            // Ranges are half open, so a run that merely touches the requested range is skipped: a
            // run over 4 to 12 ends at 13 and is left out for a range starting at 13.
            if (!bg || run.range.location >= NSMaxRange(range) || NSMaxRange(run.range) <= range.location) return;
            const KVTextLine& line = l->lines()[run.line];
            // The state is saved and restored around each band so that its fill colour does not
            // carry over to the glyphs drawn afterwards.
            CGContextSaveGState(context);
            CGContextSetFillColorWithColor(context, bg->CGColor());
            CGContextFillRect(context, CGRectMake(origin.x + run.origin.x, origin.y + line.top + line.height / 2,
                                                  run.width, line.height / 2 + 4));
            CGContextRestoreGState(context);
        });
    }
};

class MarkerLabel : public LWLabel {
public:
    using LWLabel::LWLabel;

protected:
    // The label asks this hook for its layout manager. A virtual call made inside LWLabel's
    // constructor would not reach this override, so the hook has to be called once the object is
    // complete.
    std::shared_ptr<LWLayoutManager> newLayoutManager() const override {
        return std::make_shared<MarkerLayoutManager>();
    }
};

// A label whose layout manager draws run backgrounds its own way shows them
// so on screen; a plain label keeps the platform's fill of the line slot.
TEST_F(RichLabelTest, LayoutManagerSubclassDrawsTheRunBackgrounds) {
    NSMutableAttributedString text(NSAttributedString("see ", plain(20)));
    NSAttributes marked = plain(20);
    marked.backgroundColor = UIColor::yellowColor();
    text.appendAttributedString(NSAttributedString("once more", marked));
    text.appendAttributedString(NSAttributedString(" here", plain(20)));
    const NSRange run{4, 9};
    auto markerLabel = LWLabel::create<MarkerLabel>(CGRectMake(20, 300, 300, 60));
    auto manager = std::dynamic_pointer_cast<MarkerLayoutManager>(markerLabel->layoutManager());
    ASSERT_TRUE(manager) << "the label is not built on its own kind of layout manager";
    // Moves the fixture's label away from y 100, so centreOf and pixelOnScreen would be wrong in
    // this test. Positions are taken from each label's frame instead.
    label->setFrame(CGRectMake(20, 200, 300, 60));
    // Both labels get the same text and background, so any difference on screen comes from the
    // layout manager alone.
    for (const auto& l : {label, std::static_pointer_cast<LWLabel>(markerLabel)}) {
        l->setBackgroundColor(UIColor::whiteColor());
        l->setAttributedText(NSAttributedString(text));
        window->addSubview(l);
    }
    driver.runUntilIdle();
    ASSERT_TRUE(driver.renderToPNG((kvtest::pictureDir("LWUIRichLabel") / "label-own-backgrounds.png").string()));
    // Reads the window as it is rendered, not a separate drawing of one label, because the band
    // has to survive the whole path to the screen. Scale 1 lets points be used as pixel positions.
    const CGContextRef screen = KVRenderViewToContext(window, 1);
    ASSERT_TRUE(screen);
    EXPECT_GT(manager->calls, 0);

    // The two expectations are opposite: the platform fills the slot from its top and stops at its
    // end, while the band leaves the top free and runs past the end.
    struct Case {
        const char* record;
        std::shared_ptr<LWLabel> label;
        bool top, below;  // yellow at the top of the line slot, under the line
    } cases[] = {
        {"platform fill", label, true, false},
        {"marker band", markerLabel, false, true},
    };
    const auto yellow = [](KVRGBA p) { return p.r > 200 && p.g > 200 && p.b < 80; };
    for (const Case& c : cases) {
        const KVTextLayout* layout = c.label->layoutManager()->layout();
        ASSERT_TRUE(layout && layout->lines().size() == 1) << c.record;
        const KVTextLine& line = layout->lines().front();
        const CGRect glyphs =
            c.label->layoutManager()->boundingRectForGlyphRangeInTextContainer(run, c.label->textContainer().get());
        const CGPoint at = c.label->frame().origin;
        // Between the words, where no glyph is drawn.
        const CGFloat x = at.x + glyphs.origin.x + glyphs.size.width * 4 / 9 + 1;
        // "once" is 4 of the 9 characters, so 4/9 of the width falls at about the space between
        // the words.
        EXPECT_EQ(yellow(screen->pixelAtPoint(CGPointMake(x, at.y + line.top + 1))), c.top) << c.record;
        // The bottom of the slot is yellow for both labels, since the platform's fill and the band
        // overlap there.
        EXPECT_TRUE(yellow(screen->pixelAtPoint(CGPointMake(x, at.y + line.top + line.height - 2)))) << c.record;
        // Two points under the slot is still within the 4 points that the band extends.
        EXPECT_EQ(yellow(screen->pixelAtPoint(CGPointMake(x, at.y + line.top + line.height + 2))), c.below) << c.record;
        // Outside the run nothing is marked.
        EXPECT_FALSE(
            yellow(screen->pixelAtPoint(CGPointMake(at.x + glyphs.origin.x - 6, at.y + line.top + line.height - 2))))
            << c.record;
        // The glyphs are drawn over the band.
        bool ink = false;
        // Looks for dark pixels in a row 3 points above the baseline, which both kinds of
        // background cover. If the background were painted after the glyphs, it would hide them
        // and no dark pixel would be left.
        for (CGFloat px = glyphs.origin.x; px < CGRectGetMaxX(glyphs); px += 1) {
            const KVRGBA p = screen->pixelAtPoint(CGPointMake(at.x + px, at.y + line.baseline - 3));
            ink = ink || (p.r < 90 && p.g < 90 && p.b < 90);
        }
        EXPECT_TRUE(ink) << c.record;
    }
}

// An attachment that fails on demand. With the flag off it gives a valid 10 by 10 size, so layout
// succeeds and only drawing throws; with it on, the failure comes earlier, during layout.
class ThrowingAttachment : public NSTextAttachment {
public:
    mutable bool throwInLayout = false;
    CGRect attachmentBoundsForTextContainer(const NSTextContainer*, CGRect, CGPoint, size_t) const override {
        if (throwInLayout) throw std::runtime_error("no bounds");
        return CGRectMake(0, 0, 10, 10);
    }
    void drawInRect(const CGContextRef&, CGRect) const override { throw std::runtime_error("cannot draw"); }
};

// Failures while measuring or drawing are logged, drawing ones once per
// label, and leave the container as it was.
TEST_F(RichLabelTest, MeasuringAndDrawingFailuresAreLogged) {
    std::vector<std::pair<int, std::string>> lines;
    // The block writes to a local list by reference, so it is removed at the end of the test,
    // before that list goes away. Lines of other levels are ignored so that they do not disturb
    // the counts.
    LWUIAdditionalLogger::setBlock([&](int level, const char*, int, const char*, const std::string& m) {
        if (level == 5) lines.emplace_back(level, m);
    });
    auto attachment = std::make_shared<ThrowingAttachment>();
    NSMutableAttributedString text(NSAttributedString("x", plain()));
    text.appendAttributedString(NSTextAttachment::attributedStringWithAttachment(attachment));
    label->setAttributedText(NSAttributedString(text));
    UIGraphicsBeginImageContextWithOptions(label->bounds().size, false, 1);
    label->drawTextInRect(label->bounds());
    // The second drawing fails in the same way, but the label has already reported it, so the
    // count below stays at 1.
    label->drawTextInRect(label->bounds());
    UIGraphicsEndImageContext();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].second.find("cannot draw"), std::string::npos);

    attachment->throwInLayout = true;
    // The layout from the drawing above is kept and would be used again, so it has to be thrown
    // away for the attachment to be asked for its bounds and throw.
    label->layoutManager()->invalidateLayout();
    const CGSize before = label->textContainer()->size();
    const CGRect r = label->textRectForBounds(CGRectMake(3, 4, 100, 50), 2);
    // A failed measurement answers an empty rectangle at the origin it was given, so the exception
    // does not reach the caller.
    EXPECT_EQ(r, CGRectMake(3, 4, 0, 0));
    EXPECT_EQ(label->textContainer()->size(), before);
    // The measurement was asked for at most 2 lines, yet the container is back at the fixture's 0.
    // Limits set for measuring must not remain for the next drawing.
    EXPECT_EQ(label->textContainer()->maximumNumberOfLines(), 0u);
    ASSERT_EQ(lines.size(), 2u);
    // Searching backwards from position 0 can only match at the start, so this checks a prefix.
    EXPECT_EQ(lines[1].second.rfind("exception:no bounds", 0), 0u) << lines[1].second;
    LWUIAdditionalLogger::setBlock(nullptr);
}

// Bad input never breaks the label: every range it answers stays inside the text.
TEST_F(RichLabelTest, HostileTextsKeepRangesInside) {
    // The texts strain length, direction, stacked marks and invisible characters. In the last one
    // the literal is split before "b", because b is a hexadecimal digit and would otherwise be
    // read as part of the escape before it.
    struct Case {
        const char* record;
        std::string text;
    } cases[] = {
        {"one megabyte", std::string(1 << 20, 'a')},
        {"right-to-left and mixed", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 10086"},
        {"combining pile", "a\xCC\x81\xCC\x82\xCC\x83\xCC\x84\xCC\x85\xCC\x86 b"},
        {"control and joiners", "a\xE2\x80\x8D\xE2\x80\x8D" "b\x01\x02\r\n\r\nc"},
    };
    // The line limit forces truncation of the long texts, where a range reaching past the end of
    // the storage would be most likely.
    label->setNumberOfLines(3);
    for (const Case& c : cases) {
        label->setAttributedText(NSAttributedString(c.text, linkTo("https://example.com", 14)));
        const size_t n = label->textStorage()->length();
        const NSRange shown = label->layoutManager()->glyphRangeForTextContainer(label->textContainer().get());
        EXPECT_LE(NSMaxRange(shown), n) << c.record;
        const NSRange hit = label->containsLinkRangeAtPoint(CGPointMake(10, 8));
        if (hit.location != NSNotFound) EXPECT_LE(NSMaxRange(hit), n) << c.record;
        // Nothing is checked about the picture; the drawing only has to finish without throwing or
        // crashing.
        label->drawTextInRect(label->bounds());
    }
    // A text put straight into the storage is hit-tested as it stands.
    label->setLWLabelAttriibutedString(NSAttributedString("ab", linkTo("x://y")));
    EXPECT_EQ(label->containsLinkRangeAtPoint(CGPointMake(3, 8)), NSMakeRange(0, 2));
}

// The text is built from four pieces of two characters: no link, one address in two fonts, and a
// second address. Ranges have to follow the address and not the attribute runs.
TEST(RichLabelHelpers, URLAtIndexFindsTheWholeLinkAcrossStyleChanges) {
    NSMutableAttributedString text(NSAttributedString("ab", plain()));
    text.appendAttributedString(NSAttributedString("cd", linkTo("u://1")));
    NSAttributes bold = linkTo("u://1");
    bold.font = UIFont::boldSystemFontOfSize(16);
    text.appendAttributedString(NSAttributedString("ef", bold));
    text.appendAttributedString(NSAttributedString("gh", linkTo("u://2")));
    // Starts with a range that no answer could produce, so a call that fails to write it is
    // noticed.
    NSRange r{99, 99};
    EXPECT_EQ(URLAtIndex(text, 5, &r), "u://1");
    // Index 5 is in the bold piece at 4 and 5. The piece before it carries the same address, so
    // the range grows back to 2 and becomes 4 long, and it stops before the other address at 6.
    EXPECT_EQ(r, NSMakeRange(2, 4));
    EXPECT_EQ(URLAtIndex(text, 6, &r), "u://2");
    EXPECT_EQ(r, NSMakeRange(6, 2));
    EXPECT_FALSE(URLAtIndex(text, 0, &r));
    // Where there is no link the range is still written: it covers the unlinked stretch around the
    // index.
    EXPECT_EQ(r, NSMakeRange(0, 2));
    r = {7, 7};
    EXPECT_FALSE(URLAtIndex(text, 8, &r));
    EXPECT_EQ(r, NSMakeRange(7, 7)) << "past the end leaves the range alone";
}

// ------------------------------------------------------------ background processing

class CountingLabel : public LWLabel {
public:
    using LWLabel::LWLabel;
    // Atomic because the processing runs in the background while the test reads the count on its
    // own thread.
    std::atomic<int> calls{0};
    std::optional<NSAttributedString> willSetAttributedString(const std::optional<NSAttributedString>& t) override {
        ++calls;
        if (!t) return t;
        // The prefix lets a test tell processed text from raw text by looking at the storage.
        return NSAttributedString("processed:" + t->string(), plain());
    }
};

TEST(RichLabelProcessing, RawTextFirstThenOnlyTheNewestProcessedText) {
    KVTestDriver::prepareEnvironment();
    KVTestDriver driver;
    auto label = LWLabel::create<CountingLabel>(CGRectMake(0, 0, 300, 40));
    label->setText("x");
    EXPECT_EQ(label->calls, 0) << "processing runs only with auto-detection on";
    label->setAutoDetect(true);
    label->setText("first");
    // Set right after "first", so the earlier text may still be waiting or in progress when it is
    // replaced.
    label->setText("second");
    EXPECT_EQ(label->textStorage()->string().rfind("processed:", 0), std::string::npos) << "raw text shows at once";
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return label->textStorage()->string() == "processed:second"; }, 10));
    // Gives a late result for "first" the time to arrive. The text is then checked again, since an
    // outdated result must not overwrite the newer one.
    driver.runUntilIdle();
    // An upper limit and not an exact count: "first" may be dropped before its processing starts,
    // which would leave a single call.
    EXPECT_LE(label->calls, 2);
    EXPECT_EQ(label->textStorage()->string(), "processed:second");

    // A label released while its text waits is simply gone; nothing is delivered.
    std::weak_ptr<CountingLabel> weak = label;
    label->setText("third");
    // Drops the test's own reference. Background work may hold the label a little longer, so the
    // test waits for the weak pointer to expire and does not expect it at once.
    label.reset();
    KVTestDriver::runUntil([&] { return weak.expired(); }, 5);
    // Runs whatever is still queued, so a result delivered to the released label would show up
    // here and not in a later test.
    driver.runUntilIdle();
    EXPECT_TRUE(weak.expired());
}

}  // namespace
