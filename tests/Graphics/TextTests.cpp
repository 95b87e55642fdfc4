/*
 * Exercises attributed strings, text layout and text drawing from the bottom up, so a fault in one
 * layer shows before the layers that build on it. The string tests edit one mutable string step by
 * step, and each check relies on the edits before it. The layout tests go mostly through one
 * helper that turns a string, a width, a line limit and a break mode into a layout, then check
 * line ranges, widths and heights, often against a second layout used as reference. The drawing
 * tests render into an off-screen image context and look for coloured pixels. Positions in text
 * count UTF-16 units, not bytes or characters, and sizes that depend on the font are compared with
 * a tolerance.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Graphics/CGContext.h"
#include "Graphics/KVDrawing.h"
#include "Graphics/KVTextLayout.h"
#include "Graphics/NSAttributedString.h"
#include "Runtime/Runtime.h"

namespace {

// Sets nothing but the font, so two calls with the same size give equal attributes and can serve
// as the expected value in comparisons.
NSAttributes fontOf(CGFloat size) {
    NSAttributes a;
    a.font = UIFont::systemFontOfSize(size);
    return a;
}

// The height is passed as 0, which leaves it unlimited, and a limit of 0 lines likewise allows any
// number. Callers also pass width 0 to get no wrapping, so that only paragraph breaks make lines.
// Without a mode the one in the string's paragraph style applies.
KVTextLayout layoutOf(const NSAttributedString& text, CGFloat width, size_t lines = 0,
                      std::optional<NSLineBreakMode> mode = std::nullopt) {
    KVTextLayoutOptions o;
    o.size = {width, 0};
    o.numberOfLines = lines;
    o.lineBreakMode = mode;
    return KVTextLayout(text, o);
}

// Plain ASCII, so its byte count and its UTF-16 length agree, and long enough to wrap to three or
// more lines at the 150-point width used below.
const std::string kSentence = "The quick brown fox jumps over the lazy dog near the river bank";

// ------------------------------------------------------------ attributed strings

TEST(AttributedString, RunsSplitMergeAndCountUTF16) {
    NSMutableAttributedString s("ab😀cd", fontOf(14));
    EXPECT_EQ(s.length(), 6u);  // the emoji is two UTF-16 units
    NSAttributes red;
    red.foregroundColor = UIColor::redColor();
    // Ranges are {location, length}. The units are a=0, b=1, emoji=2 and 3, c=4, d=5, so {2, 2}
    // covers exactly the emoji.
    s.addAttributes(red, {2, 2});
    NSRange effective;
    // Index 3 is the second half of the emoji's surrogate pair; the effective range must still be
    // the whole run, starting at 2.
    const NSAttributes mid = s.attributesAtIndex(3, &effective);
    EXPECT_EQ(effective, NSMakeRange(2, 2));
    EXPECT_EQ(mid.foregroundColor, UIColor::redColor());
    EXPECT_EQ(mid.font, UIFont::systemFontOfSize(14));  // added, not replaced
    s.attributesAtIndex(0, &effective);
    EXPECT_EQ(effective, NSMakeRange(0, 2));

    std::vector<NSRange> runs;
    // The range asked for covers units 1 to 4 and cuts through the outer runs. They must be
    // reported clipped to it: {0, 2} becomes {1, 1} and {4, 2} becomes {4, 1}.
    s.enumerateAttributesInRange({1, 4}, [&](const NSAttributes&, NSRange r, bool&) { runs.push_back(r); });
    EXPECT_EQ(runs, (std::vector<NSRange>{{1, 1}, {2, 2}, {4, 1}}));

    // Removing the colour again joins the runs back into one.
    s.removeAttribute(NSForegroundColorAttributeName, {0, s.length()});
    EXPECT_EQ(s, NSAttributedString("ab😀cd", fontOf(14)));
    // Unlike addAttributes above, setting replaces the whole set, so an empty set takes the font
    // off the first unit.
    s.setAttributes({}, {0, 1});
    EXPECT_FALSE(s.attributesAtIndex(0).font);
    EXPECT_EQ(s.attributedSubstringFromRange({2, 2}).string(), "😀");
    EXPECT_EQ(s.attributedSubstringFromRange({2, 2}).attributesAtIndex(0).font, UIFont::systemFontOfSize(14));
}

TEST(AttributedString, EditsInheritAttributes) {
    NSMutableAttributedString s("hello", fontOf(10));
    NSAttributes bold;
    bold.font = UIFont::boldSystemFontOfSize(10);
    // The bold part starts with the space: "hello" holds units 0 to 4 and " world" units 5 to 10.
    s.appendAttributedString(NSAttributedString(" world", bold));
    EXPECT_EQ(s.string(), "hello world");
    // New characters take the attributes of the first replaced character...
    s.replaceCharactersInRangeWithString({6, 5}, "there");
    // The new word fills units 6 to 10, so index 8 lies inside it and shows the bold font of the
    // "w" it replaced.
    EXPECT_EQ(s.attributesAtIndex(8).font, UIFont::boldSystemFontOfSize(10));
    // ...or, replacing nothing, of the character before.
    s.replaceCharactersInRangeWithString({5, 0}, ",");
    EXPECT_EQ(s.string(), "hello, there");
    // The comma now sits at 5, between the regular "o" at 4 and the bold space at 6. Finding the
    // regular font here proves that the character before was the source, not the one after.
    EXPECT_EQ(s.attributesAtIndex(5).font, UIFont::systemFontOfSize(10));
    s.deleteCharactersInRange({0, 7});
    EXPECT_EQ(s.string(), "there");
    // An attributed insertion brings its own attributes instead of inheriting any; size 30 occurs
    // nowhere else in the string, which makes it easy to tell apart.
    s.insertAttributedString(NSAttributedString(">", fontOf(30)), 0);
    EXPECT_EQ(s.attributesAtIndex(0).font, UIFont::systemFontOfSize(30));
    // Appending a string to itself.
    s.appendAttributedString(s);
    // The source changes while it is being appended, so the text must come out exactly doubled.
    // The first copy is 6 units long, which puts the second ">" at index 6, with its size 30 font
    // copied along.
    EXPECT_EQ(s.string(), ">there>there");
    EXPECT_EQ(s.attributesAtIndex(6).font, UIFont::systemFontOfSize(30));
}

TEST(AttributedString, OutOfRangeRaisesRangeException) {
    NSMutableAttributedString s("abc");
    // Returning without an exception is recorded as a failure but lets the remaining calls run. An
    // exception of another type is not caught here and fails the whole test.
    auto expectRangeError = [](auto&& f) {
        try {
            f();
            ADD_FAILURE() << "no exception";
        } catch (const objc::NSException& e) {
            EXPECT_EQ(e.name(), "NSRangeException");
        }
    };
    // The string has 3 units, so 3 is the first index without a character.
    expectRangeError([&] { s.attributesAtIndex(3); });
    // Starts inside the text but would end at 4, one past the end.
    expectRangeError([&] { s.addAttributes(fontOf(12), {2, 2}); });
    // An empty range is still checked: its location 4 lies beyond the end of the text.
    expectRangeError([&] { s.replaceCharactersInRangeWithString({4, 0}, "x"); });
    // Location plus length wraps around to 0 here, so a bounds check that simply adds the two
    // would accept the range. The check has to compare without overflowing.
    expectRangeError([&] { s.attributedSubstringFromRange({1, static_cast<size_t>(-1)}); });
    // The rejected edits must have left the text untouched.
    EXPECT_EQ(s.string(), "abc");
}

// ------------------------------------------------------------ layout and measuring

TEST(TextLayout, MoreTextOrLessRoomMeansMoreLines) {
    const NSAttributedString shortText("The quick brown fox", fontOf(16));
    const NSAttributedString longText(kSentence + " " + kSentence, fontOf(16));
    const auto a = layoutOf(shortText, 200), b = layoutOf(longText, 200), c = layoutOf(longText, 120);
    EXPECT_EQ(a.numberOfLines(), 1u);
    EXPECT_GT(b.numberOfLines(), a.numberOfLines());
    EXPECT_GT(c.numberOfLines(), b.numberOfLines());
    for (const auto* layout : {&a, &b, &c}) {
        for (const KVTextLine& line : layout->lines()) EXPECT_LE(line.width, 200.01);
    }
    // Lines stack without gaps; the height is their sum.
    const auto& lines = b.lines();
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_DOUBLE_EQ(lines[i].top, lines[i - 1].top + lines[i - 1].height);
    EXPECT_DOUBLE_EQ(b.usedSize().height, lines.back().top + lines.back().height);
    // One point of slack, because the laid out height need not match the font's nominal line
    // height exactly.
    EXPECT_NEAR(lines.front().height, UIFont::systemFontOfSize(16).lineHeight(), 1.0);

    // The same through the measuring call.
    const CGRect r = longText.boundingRectWithSize({200, CGFLOAT_MAX}, NSStringDrawingUsesLineFragmentOrigin);
    EXPECT_EQ(r.origin, CGPointZero);
    // The measuring call is given the largest possible height and the helper gives 0; both mean no
    // limit, so the heights must agree.
    EXPECT_DOUBLE_EQ(r.size.height, b.usedSize().height);
    EXPECT_LE(r.size.width, 200.01);
    EXPECT_EQ(NSAttributedString().size(), CGSizeZero);
}

TEST(TextLayout, LineRangesCoverTheTextInUTF16Units) {
    // Emoji are two units each; a line never ends inside one.
    const std::string text = "ab😀 cd😀😀 ef 😀gh😀 ij😀😀😀 klm 😀";
    const NSAttributedString s(text, fontOf(20));
    const auto layout = layoutOf(s, 70);
    // With fewer lines there would be hardly any breaks to check, so the loop below would prove
    // little.
    ASSERT_GT(layout.numberOfLines(), 2u);
    const std::u16string& units = s.utf16String();
    // Carries the end of the previous line. Comparing it with the next start rules out gaps and
    // overlaps, which also means that the spaces at a break belong to some line.
    size_t next = 0;
    for (const KVTextLine& line : layout.lines()) {
        EXPECT_EQ(line.range.location, next);
        const size_t end = NSMaxRange(line.range);
        ASSERT_LE(end, units.size());
        // The unit at end is the first one after the line. If it is a low surrogate (0xDC00 to
        // 0xDFFF), its other half was left on this line. At the end of the text there is no such
        // unit to read.
        if (end > 0 && end < units.size()) {
            EXPECT_FALSE(units[end] >= 0xDC00 && units[end] <= 0xDFFF) << "line ends inside a surrogate pair at " << end;
        }
        next = end;
    }
    EXPECT_EQ(next, s.length());
    EXPECT_EQ(layout.visibleRange(), NSMakeRange(0, s.length()));

    // Paragraph breaks are not part of any line; a final break adds an empty line.
    const auto paragraphs = layoutOf(NSAttributedString("a\nbb\r\nc\n", fontOf(12)), 0);
    std::vector<NSRange> ranges;
    for (const KVTextLine& line : paragraphs.lines()) ranges.push_back(line.range);
    // The units are a=0, \n=1, bb=2 and 3, \r\n=4 and 5, c=6, \n=7. The \r\n pair counts as one
    // break, so "c" starts at 6, and the empty last line sits at 8, the length of the text.
    EXPECT_EQ(ranges, (std::vector<NSRange>{{0, 1}, {2, 2}, {6, 1}, {8, 0}}));
}

TEST(TextLayout, ChineseTextIsMeasuredAndWrapsBetweenCharacters) {
    const NSAttributedString cjk("中文排版测试中文排版测试中文排版测试中文排版", fontOf(20));  // 22 characters
    // Measured without a width limit: 22 characters of 20 points should take about 440 points, and
    // the check allows 44 either way for the font.
    const CGSize one = cjk.size();
    // Full-width characters are about one em wide each.
    EXPECT_NEAR(one.width, 22 * 20, 22 * 20 * 0.1);
    // Five characters take about 100 points, and the extra half point keeps rounding from pushing
    // the fifth one to the next line. 22 characters then make four full lines and one of two.
    const auto layout = layoutOf(cjk, 100.5);
    EXPECT_EQ(layout.numberOfLines(), 5u);  // five characters a line, no spaces needed
    EXPECT_EQ(layout.lines()[0].range, NSMakeRange(0, 5));
    // Mixed scripts measure too.
    EXPECT_GT(NSStringSizeWithAttributes("价格 ¥128.00 Price", fontOf(14)).width, NSStringSizeWithAttributes("价格", fontOf(14)).width);
}

TEST(TextLayout, ParagraphStyleLineHeights) {
    const NSAttributedString plain(kSentence, fontOf(14));
    const auto natural = layoutOf(plain, 150);
    ASSERT_GE(natural.numberOfLines(), 3u);
    const size_t n = natural.numberOfLines();
    // Lays out the same sentence at the same width with one paragraph setting changed, so any
    // difference from natural comes from that setting.
    auto styled = [&](auto&& set) {
        NSAttributes a = fontOf(14);
        NSParagraphStyle p;
        set(p);
        a.paragraphStyle = p;
        return layoutOf(NSAttributedString(kSentence, a), 150);
    };
    const auto tall = styled([](NSParagraphStyle& p) { p.minimumLineHeight = 40; });
    // Line height must not influence where lines break; the totals below multiply by n and depend
    // on that.
    EXPECT_EQ(tall.numberOfLines(), n);
    EXPECT_DOUBLE_EQ(tall.usedSize().height, 40.0 * n);
    // Glyphs sit at the bottom of a taller line.
    EXPECT_NEAR(tall.lines()[0].baseline, 40 + UIFont::systemFontOfSize(14).descender(), 0.5);

    const auto capped = styled([](NSParagraphStyle& p) { p.maximumLineHeight = 10; });
    // 10 points is less than a 14-point font needs, so the maximum wins over the font's own height
    // on every line.
    EXPECT_DOUBLE_EQ(capped.usedSize().height, 10.0 * n);

    const auto spaced = styled([](NSParagraphStyle& p) { p.lineSpacing = 6; });
    // Spacing goes between lines, not after the last one, hence n - 1 gaps: three lines would add
    // 12 points.
    EXPECT_NEAR(spaced.usedSize().height, natural.usedSize().height + 6.0 * (n - 1), 1e-9);

    const auto doubled = styled([](NSParagraphStyle& p) { p.lineHeightMultiple = 2; });
    EXPECT_NEAR(doubled.usedSize().height, 2 * natural.usedSize().height, 1e-9);

    // Paragraph spacing goes between paragraphs only.
    NSAttributes a = fontOf(14);
    NSParagraphStyle p;
    p.paragraphSpacing = 20;
    a.paragraphStyle = p;
    const auto two = layoutOf(NSAttributedString("one\ntwo", a), 0);
    ASSERT_EQ(two.numberOfLines(), 2u);
    EXPECT_NEAR(two.lines()[1].top, two.lines()[0].height + 20, 1e-9);
    // The 20 points are counted once; nothing is added after the last paragraph.
    EXPECT_NEAR(two.usedSize().height, two.lines()[0].height + 20 + two.lines()[1].height, 1e-9);
}

TEST(TextLayout, AlignmentPlacesLines) {
    // The second value is the share of the free width that goes to the left of the line.
    for (auto [alignment, expected] : {std::pair{NSTextAlignmentLeft, 0.0}, std::pair{NSTextAlignmentCenter, 0.5},
                                       std::pair{NSTextAlignmentRight, 1.0}}) {
        NSAttributes a = fontOf(14);
        NSParagraphStyle p;
        p.alignment = alignment;
        a.paragraphStyle = p;
        const auto layout = layoutOf(NSAttributedString("short", a), 300);
        const KVTextLine& line = layout.lines().front();
        EXPECT_NEAR(line.x, (300 - line.width) * expected, 1e-6) << alignment;
    }
}

TEST(TextLayout, TruncationAndLineLimits) {
    const NSAttributedString text(kSentence, fontOf(16));
    // The unlimited layout is the reference for where lines break and how tall they are.
    const auto full = layoutOf(text, 150);
    ASSERT_GT(full.numberOfLines(), 2u);
    EXPECT_FALSE(full.isTruncated());

    const auto tail = layoutOf(text, 150, 1, NSLineBreakByTruncatingTail);
    ASSERT_EQ(tail.numberOfLines(), 1u);
    EXPECT_TRUE(tail.isTruncated());
    EXPECT_TRUE(tail.lines()[0].truncated);
    EXPECT_LE(tail.lines()[0].width, 150.01);
    // A truncated line stands for all the text it replaces, so its range runs to the end even
    // though most of that text is hidden behind the ellipsis.
    EXPECT_EQ(tail.lines()[0].range, NSMakeRange(0, text.length()));

    const auto wrapped = layoutOf(text, 150, 2, NSLineBreakByWordWrapping);
    ASSERT_EQ(wrapped.numberOfLines(), 2u);
    EXPECT_TRUE(wrapped.isTruncated());
    // Two separate facts: the layout is truncated because text was left out, while the line is
    // not, because word wrapping puts no ellipsis on it.
    EXPECT_FALSE(wrapped.lines()[1].truncated);
    EXPECT_EQ(wrapped.lines()[1].range, full.lines()[1].range);
    EXPECT_LT(NSMaxRange(wrapped.visibleRange()), text.length());

    for (NSLineBreakMode mode : {NSLineBreakByTruncatingHead, NSLineBreakByTruncatingMiddle}) {
        const auto other = layoutOf(text, 150, 1, mode);
        ASSERT_EQ(other.numberOfLines(), 1u);
        EXPECT_TRUE(other.lines()[0].truncated);
        EXPECT_LE(other.lines()[0].width, 150.01);
        // The lower bound makes sure that text was kept and the line did not shrink to little more
        // than the ellipsis.
        EXPECT_GT(other.lines()[0].width, 100);
    }

    // A paragraph that fits but has more after it still gets the ellipsis;
    // here the mode comes from the paragraph style.
    NSAttributes styled = fontOf(16);
    NSParagraphStyle tailStyle;
    tailStyle.lineBreakMode = NSLineBreakByTruncatingTail;
    styled.paragraphStyle = tailStyle;
    const auto paragraphs = layoutOf(NSAttributedString("first\nsecond", styled), 300, 1);
    ASSERT_EQ(paragraphs.numberOfLines(), 1u);
    EXPECT_TRUE(paragraphs.lines()[0].truncated);
    // "first" alone would fit in 300 points unchanged, so a greater width can only come from the
    // added ellipsis.
    EXPECT_GT(paragraphs.lines()[0].width, NSAttributedString("first", fontOf(16)).size().width);

    // A height limit drops whole lines.
    KVTextLayoutOptions o;
    // Room for two and a half lines: the third would be cut, so it is left out and two remain.
    o.size = {150, full.lines()[0].height * 2.5};
    const KVTextLayout byHeight(text, o);
    EXPECT_EQ(byHeight.numberOfLines(), 2u);
    EXPECT_TRUE(byHeight.isTruncated());

    // Clipping shows as much of the line as the width allows.
    const auto clipped = layoutOf(text, 150, 1, NSLineBreakByClipping);
    EXPECT_TRUE(clipped.lines()[0].truncated);
    EXPECT_DOUBLE_EQ(clipped.lines()[0].width, 150);
}

// A long paragraph is laid out a window at a time; its lines must be the
// ones the engine gives the whole paragraph. Breaking is greedy, so each
// line is what the text from its own start lays out as a first line (a
// short text, laid out whole).
TEST(TextLayout, ALongParagraphWrapsIntoTheLinesOfTheWholeParagraph) {
    auto repeat = [](const std::string& piece, size_t times) {
        std::string out;
        for (size_t i = 0; i < times; ++i) out += piece;
        return out;
    };
    // The record labels failure messages; the other members are the arguments for the layout under
    // test.
    struct Case {
        const char* record;
        std::string text;
        CGFloat width;
        std::optional<NSLineBreakMode> mode;
    } cases[] = {
        {"a name without spaces", repeat("W", 6000), 300, std::nullopt},
        {"words", repeat("lorem ipsum dolor ", 400), 300, std::nullopt},
        {"Chinese", repeat("典藏酒", 1500), 250, std::nullopt},
        {"emoji across window ends", repeat("ab😀", 1700), 200, std::nullopt},
        {"character wrapping", repeat("lorem ipsum ", 500), 123, NSLineBreakByCharWrapping},
        {"one line wider than a window", repeat("a", 3000), 900000, std::nullopt},
    };
    for (const auto& c : cases) {
        const NSAttributedString text(c.text, fontOf(14));
        const auto layout = layoutOf(text, c.width, 0, c.mode);
        // Must stop the test when there are no lines, since front() and back() below are undefined
        // on an empty list.
        ASSERT_GT(layout.numberOfLines(), 0u) << c.record;
        EXPECT_FALSE(layout.isTruncated()) << c.record;
        EXPECT_EQ(layout.lines().front().range.location, 0u) << c.record;
        EXPECT_EQ(NSMaxRange(layout.lines().back().range), text.length()) << c.record;
        for (size_t i = 0; i < layout.numberOfLines(); ++i) {
            const NSRange range = layout.lines()[i].range;
            if (i > 0) ASSERT_EQ(range.location, NSMaxRange(layout.lines()[i - 1].range)) << c.record << " line " << i;
            EXPECT_LE(layout.lines()[i].width, c.width + 0.01) << c.record << " line " << i;
            if (range.length > 300) continue;  // only the wide case: one line of everything
            // Takes enough of the following text for the break to be decided as in the full
            // paragraph, yet keeps the piece short. A line of 20 units gets 68, or whatever is
            // left near the end.
            const size_t rest = std::min<size_t>(text.length() - range.location, 3 * range.length + 8);
            const auto alone = layoutOf(text.attributedSubstringFromRange({range.location, rest}), c.width, 0, c.mode);
            ASSERT_GT(alone.numberOfLines(), 0u) << c.record;
            // Only the lengths are compared, because locations in the cut-out piece count from its
            // own start.
            EXPECT_EQ(alone.lines()[0].range.length, range.length) << c.record << " line " << i;
        }
    }

    // A two-line label of 100,000 units: two lines, the second cut with
    // the ellipsis and standing for the rest of the text.
    const NSAttributedString name(repeat("W", 100000), fontOf(14));
    const auto two = layoutOf(name, 300, 2, NSLineBreakByTruncatingTail);
    ASSERT_EQ(two.numberOfLines(), 2u);
    EXPECT_TRUE(two.isTruncated());
    EXPECT_TRUE(two.lines()[1].truncated);
    EXPECT_LE(two.lines()[1].width, 300.01);
    // Close to the full width, so the second line is filled with text before the ellipsis and not
    // cut early.
    EXPECT_GT(two.lines()[1].width, 250);
    EXPECT_EQ(NSMaxRange(two.lines()[1].range), name.length());
    // Truncated at its head, the last line shows the text's end.
    const auto head = layoutOf(name, 300, 2, NSLineBreakByTruncatingHead);
    ASSERT_EQ(head.numberOfLines(), 2u);
    EXPECT_TRUE(head.lines()[1].truncated);
    EXPECT_GT(head.lines()[1].width, 250);
}

TEST(TextLayout, CharacterWrappingBreaksInsideWords) {
    const NSAttributedString word("Supercalifragilisticexpialidocious words", fontOf(16));
    const auto byChar = layoutOf(word, 100, 0, NSLineBreakByCharWrapping);
    const auto byWord = layoutOf(word, 100, 0, NSLineBreakByWordWrapping);
    ASSERT_GT(byChar.numberOfLines(), 1u);
    // Character wrapping fills the first line right up to the width.
    EXPECT_GT(byChar.lines()[0].width, 90);
    EXPECT_GE(byChar.lines()[0].range.length, 9u);
    // The first word has 34 letters and does not fit in 100 points, so word wrapping must also
    // break inside a word instead of letting the line run over.
    for (const KVTextLine& line : byWord.lines()) EXPECT_LE(line.width, 100.01);
}

TEST(TextLayout, AttributesChangeMeasurements) {
    const std::string text = "Kerning adds room";
    NSAttributes plain = fontOf(16);
    NSAttributes kerned = plain;
    kerned.kern = 2;
    // The text has 17 characters and thus 16 gaps, which at 2 points each gives 32. The tolerance
    // of 2.5 also admits kerning after the last character, which would give 34.
    EXPECT_NEAR(NSStringSizeWithAttributes(text, kerned).width - NSStringSizeWithAttributes(text, plain).width,
                2.0 * (text.size() - 1), 2.5);
    // A bigger font on part of a line makes the whole line taller.
    NSMutableAttributedString mixed("small BIG small", fontOf(12));
    // "BIG" takes units 6 to 8, so only the middle of the line gets the larger font.
    mixed.addAttributes(fontOf(30), {6, 3});
    EXPECT_NEAR(mixed.size().height, UIFont::systemFontOfSize(30).lineHeight(), 1.5);
    // Without the line fragment origin option the rectangle hangs from the baseline.
    const CGRect single = NSStringBoundingRectWithSize(text, {50, 50}, 0, plain);
    // The origin is on the baseline and y grows downwards, so the top of the glyphs has a negative
    // y.
    EXPECT_LT(single.origin.y, -10);
    EXPECT_GT(single.size.width, 50);  // one line, not wrapped
    // Font leading, when asked for, adds the font's own line gap.
    const CGRect led = NSStringBoundingRectWithSize(
        text, {500, 500}, NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingUsesFontLeading, plain);
    // At 500 points wide the text stays on one line, so the leading is added just once.
    EXPECT_NEAR(led.size.height,
                NSStringSizeWithAttributes(text, plain).height + UIFont::systemFontOfSize(16).leading(), 1e-6);
}

TEST(TextLayout, MeasuresTheSameOnWorkerThreads) {
    const NSAttributedString text(kSentence + " 中文排版", fontOf(15));
    const CGRect expected = text.boundingRectWithSize({180, 0}, NSStringDrawingUsesLineFragmentOrigin);
    // Sized before any thread starts, so the elements never move while threads write to them.
    std::vector<CGRect> results(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i) {
        // i is captured by value because the loop goes on changing it. Each thread writes only its
        // own element and all of them only read the shared string, so the test needs no lock.
        threads.emplace_back([&, i] {
            for (int round = 0; round < 10; ++round) {
                results[i] = text.boundingRectWithSize({180, 0}, NSStringDrawingUsesLineFragmentOrigin);
            }
        });
    }
    // All threads must have finished before the results are read, and destroying a thread that is
    // still joinable would end the program.
    for (auto& t : threads) t.join();
    for (const CGRect& r : results) EXPECT_EQ(r, expected);
}

// ------------------------------------------------------------ drawing

struct Ink {
    int count = 0;
    // The null rectangle is the neutral start for a union. Starting from a zero rectangle would
    // pull the origin (0, 0) into every box. It stays null when no pixel matches.
    CGRect box = CGRectNull;
};

// Pixels that are mostly the colour asked for.
template <class Match>
Ink inkOf(const CGContextRef& c, Match&& match) {
    Ink ink;
    for (size_t y = 0; y < c->pixelHeight(); ++y) {
        for (size_t x = 0; x < c->pixelWidth(); ++x) {
            if (match(c->pixelAt(x, y))) {
                ++ink.count;
                // Each pixel counts as a 1 by 1 square, so the right and bottom edges lie one past
                // the last pixel. Pixels (2, 5) and (4, 5) give x 2, y 5, width 3, height 1.
                ink.box = CGRectUnion(ink.box, CGRectMake(x, y, 1, 1));
            }
        }
    }
    return ink;
}

// The limits leave out faint edge pixels, the transparent background and black text. No pixel can
// be both reddish and bluish, since one needs red above 150 and the other below 100.
bool reddish(KVRGBA p) { return p.a > 100 && p.r > 150 && p.g < 100 && p.b < 100; }
bool bluish(KVRGBA p) { return p.a > 100 && p.b > 150 && p.r < 100 && p.g < 100; }

TEST(TextDrawing, AttributedTextInksWhereItWasLaidOut) {
    NSMutableAttributedString s("Hello 世界", fontOf(20));
    NSAttributes red;
    red.foregroundColor = UIColor::redColor();
    s.addAttributes(red, {0, s.length()});
    NSAttributes blue;
    blue.foregroundColor = UIColor::blueColor();
    // Must come after the red, which covers the whole string; the later colour replaces it on
    // units 6 and 7. "Hello " with its space takes units 0 to 5.
    s.addAttributes(blue, {6, 2});  // the Chinese characters in blue

    // Not opaque, so untouched pixels stay transparent, and scale 1 makes pixel coordinates equal
    // to points, which lets ink boxes be compared with layout rectangles.
    UIGraphicsBeginImageContextWithOptions({200, 60}, false, 1);
    // Fetched while the image context is current, because the pixels are read through it after the
    // context has been ended.
    const CGContextRef c = UIGraphicsGetCurrentContext();
    const CGRect rect = CGRectMake(20, 10, 160, 40);
    s.drawInRect(rect);
    UIGraphicsEndImageContext();

    const CGSize size = s.size();
    const Ink redInk = inkOf(c, reddish), blueInk = inkOf(c, bluish);
    EXPECT_GT(redInk.count, 50);
    EXPECT_GT(blueInk.count, 50);
    // Widened by one point on each side, since smoothed glyph edges may reach slightly outside the
    // measured size.
    const CGRect area = CGRectMake(rect.origin.x - 1, rect.origin.y - 1, size.width + 2, size.height + 2);
    EXPECT_TRUE(CGRectContainsRect(area, redInk.box)) << NSStringFromCGRect(redInk.box);
    EXPECT_TRUE(CGRectContainsRect(area, blueInk.box)) << NSStringFromCGRect(blueInk.box);
    // "Hello " comes before the Chinese text.
    EXPECT_LT(CGRectGetMaxX(redInk.box), CGRectGetMinX(blueInk.box) + 1);
}

TEST(TextDrawing, BackgroundUnderlineAndLabels) {
    NSAttributes a = fontOf(20);
    a.foregroundColor = UIColor::clearColor();
    a.backgroundColor = UIColor::blueColor();
    UIGraphicsBeginImageContextWithOptions({100, 40}, false, 1);
    const CGContextRef c = UIGraphicsGetCurrentContext();
    NSStringDrawAtPoint("block", {0, 0}, a);
    UIGraphicsEndImageContext();
    const CGSize size = NSStringSizeWithAttributes("block", a);
    // The background fills behind the text, the invisible text leaves no ink.
    EXPECT_TRUE(bluish(c->pixelAtPoint({size.width / 2, size.height / 2})));
    // Five points to the right of the text there must be no blue: the background covers the text's
    // own width, not the whole image.
    EXPECT_FALSE(bluish(c->pixelAtPoint({size.width + 5, size.height / 2})));

    NSAttributes underlined = fontOf(20);
    underlined.underlineStyle = NSUnderlineStyleSingle;
    underlined.foregroundColor = UIColor::redColor();
    UIGraphicsBeginImageContextWithOptions({100, 40}, false, 1);
    const CGContextRef u = UIGraphicsGetCurrentContext();
    NSStringDrawAtPoint("____", {0, 0}, fontOf(20));  // plain black underscores for reference height
    // "wow" has no letter parts that hang below the baseline, so red ink found well below it comes
    // from the underline.
    KVTextLayout layout(NSAttributedString("wow", underlined), {});
    // Drawn at y 0, so the line's baseline can be compared directly with pixel rows of the image.
    layout.drawInContext(u, {50, 0});
    UIGraphicsEndImageContext();
    const Ink ink = inkOf(u, reddish);
    // Without ink the box would be the null rectangle and the comparison below would mean nothing.
    ASSERT_GT(ink.count, 0);
    // The underline runs below the baseline.
    EXPECT_GT(CGRectGetMaxY(ink.box), layout.lines()[0].baseline);

    // A label centres its text vertically.
    UIGraphicsBeginImageContextWithOptions({100, 100}, false, 1);
    const CGRect taken = KVDrawLabelText(UIGraphicsGetCurrentContext(), NSAttributedString("mid", fontOf(20)),
                                         CGRectMake(0, 0, 100, 100), 1);
    UIGraphicsEndImageContext();
    // The returned rectangle is where the text was placed; in a box 100 points high its middle
    // must be at 50, whatever height the font gives the line.
    EXPECT_NEAR(CGRectGetMidY(taken), 50, 1e-9);
}

}  // namespace
