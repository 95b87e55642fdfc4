#include "Foundation/NSLog.h"
#include "Foundation/NSString.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

const std::string kGrin = "\xF0\x9F\x98\x80";        // U+1F600, two UTF-16 units
const std::string kFamily = "👨\u200D👩\u200D👧";  // 3 emoji joined by 2 ZWJ: 8 units
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(NSStringTest, LengthCountsUTF16Units) {
    struct Case {
        std::string text;
        size_t units;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {"abc", 3},
        {"中文", 2},
        {kGrin, 2},
        {"a" + kGrin + "b", 4},
        {kFamily, 8},
        {"é", 1},
        {"\xFF", 1},           // a stray byte counts as one U+FFFD
        {"\xE4\xB8", 1},       // truncated CJK: one maximal subpart
        {"\xC0\x80", 2},       // overlong NUL: two ill-formed bytes
        {"\xED\xA0\x80", 3},   // encoded surrogate: ill-formed byte by byte
    };
    for (const auto& c : cases) EXPECT_EQ(NSStringLength(c.text), c.units) << c.text;
}

TEST(NSStringTest, CharacterAtIndexAnswersSurrogateHalves) {
    const std::string s = "中" + kGrin + "x";
    EXPECT_EQ(NSStringCharacterAtIndex(s, 0), u'中');
    EXPECT_EQ(NSStringCharacterAtIndex(s, 1), char16_t(0xD83D));
    EXPECT_EQ(NSStringCharacterAtIndex(s, 2), char16_t(0xDE00));
    EXPECT_EQ(NSStringCharacterAtIndex(s, 3), u'x');
    EXPECT_EQ(NSStringCharacterAtIndex(s, 4), char16_t(0));
    EXPECT_EQ(NSStringCharacterAtIndex(s, static_cast<size_t>(-1)), char16_t(0));
}

TEST(NSStringTest, SubstringsCutByUnitsAndClamp) {
    const std::string s = "ab中" + kGrin + "文";  // units: a b 中 D83D DE00 文 = 6
    EXPECT_EQ(NSStringSubstringWithRange(s, 2, 3), "中" + kGrin);
    EXPECT_EQ(NSStringSubstringToIndex(s, 2), "ab");
    EXPECT_EQ(NSStringSubstringFromIndex(s, 5), "文");
    // Clamped forms cut at the end.
    EXPECT_EQ(NSStringSubstringWithRange(s, 5, 100), "文");
    EXPECT_EQ(NSStringSubstringWithRange(s, 6, 1), "");
    EXPECT_EQ(NSStringSubstringWithRange(s, 99, 1), "");
    EXPECT_EQ(NSStringSubstringToIndex(s, 99), s);
    EXPECT_EQ(NSStringSubstringFromIndex(s, 99), "");
    EXPECT_EQ(NSStringSubstringWithRange(s, 1, static_cast<size_t>(-1)), "b中" + kGrin + "文");
    // Checked forms refuse exactly what is out of range.
    EXPECT_EQ(NSStringSubstringWithRangeChecked(s, 0, 6), s);
    EXPECT_EQ(NSStringSubstringWithRangeChecked(s, 6, 0), "");
    EXPECT_FALSE(NSStringSubstringWithRangeChecked(s, 5, 2));
    EXPECT_FALSE(NSStringSubstringWithRangeChecked(s, 7, 0));
    EXPECT_FALSE(NSStringSubstringWithRangeChecked(s, 1, static_cast<size_t>(-1)));
    EXPECT_EQ(NSStringSubstringToIndexChecked(s, 6), s);
    EXPECT_FALSE(NSStringSubstringToIndexChecked(s, 7));
    EXPECT_EQ(NSStringSubstringFromIndexChecked(s, 6), "");
    EXPECT_FALSE(NSStringSubstringFromIndexChecked(s, 7));
}

TEST(NSStringTest, CutThroughSurrogatePairYieldsReplacementAndKeepsLength) {
    const std::string s = "a" + kGrin + "b";
    const std::string head = NSStringSubstringToIndex(s, 2);  // "a" + high half
    EXPECT_EQ(head, "a" + kReplacement);
    EXPECT_EQ(NSStringLength(head), 2u);
    EXPECT_TRUE(NSStringIsValidUTF8(head));
    EXPECT_EQ(NSStringSubstringFromIndex(s, 2), kReplacement + "b");
}

TEST(NSStringTest, UTF16RoundTripAndLoneSurrogates) {
    const std::string s = "Hi 中文 " + kFamily;
    EXPECT_EQ(NSStringFromUTF16(NSStringToUTF16(s)), s);
    EXPECT_EQ(NSStringToUTF16(kGrin), std::u16string({char16_t(0xD83D), char16_t(0xDE00)}));
    EXPECT_EQ(NSStringFromUTF16(std::u16string({u'a', char16_t(0xDC00), u'b'})), "a" + kReplacement + "b");
    EXPECT_EQ(NSStringFromUTF16(std::u16string({char16_t(0xD83D)})), kReplacement);
}

TEST(NSStringTest, ValidUTF8) {
    EXPECT_TRUE(NSStringIsValidUTF8(""));
    EXPECT_TRUE(NSStringIsValidUTF8("abc中文" + kGrin));
    EXPECT_TRUE(NSStringIsValidUTF8("\xF4\x8F\xBF\xBF"));  // U+10FFFF
    for (const char* bad : {"\xFF", "\xC0\x80", "\xE4\xB8", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "a\xC3"})
        EXPECT_FALSE(NSStringIsValidUTF8(bad)) << bad;
}

TEST(NSStringTest, Trimming) {
    EXPECT_EQ(NSStringTrimWhitespace(" \t a b \u3000"), "a b");
    EXPECT_EQ(NSStringTrimWhitespace("\n a \n"), "\n a \n");
    EXPECT_EQ(NSStringTrimWhitespaceAndNewlines("\r\n\t 中 文\u2028\u00A0 "), "中 文");
    EXPECT_EQ(NSStringTrimWhitespaceAndNewlines(" \n\t "), "");
    EXPECT_EQ(NSStringTrimWhitespaceAndNewlines(""), "");
}

TEST(NSStringTest, BoolValueLooksPastBlanksOneSignAndZeros) {
    // Unicode spaces and line separators count as blanks; a full-width digit
    // is no digit, and a stray byte no blank.
    const std::vector<std::string> trueTexts = {
        "Y",  "y",  "T",  "t",   "yes",        "true",          "9",      "1", "12abc", " 1", "01", "+1",
        "-1", "-T", "+y", "00t", "\t\r\n 007", "\u3000\u00A01", "\u2028y"};
    const std::vector<std::string> falseTexts = {"",    "   ", "N",  "no",  "false",  "0",
                                                 "000", "-0",  "+",  "+-1", "--1",    "0.9",
                                                 "0x1", "0 1", "a1", " no", "\uFF11", std::string("\xFF") + "1"};
    for (const auto& text : trueTexts) EXPECT_TRUE(NSStringBoolValue(text)) << '"' << text << '"';
    for (const auto& text : falseTexts) EXPECT_FALSE(NSStringBoolValue(text)) << '"' << text << '"';
}

TEST(NSStringTest, ComponentsSeparatedByString) {
    using V = std::vector<std::string>;
    EXPECT_EQ(NSStringComponentsSeparatedByString("a,b,,c", ","), (V{"a", "b", "", "c"}));
    EXPECT_EQ(NSStringComponentsSeparatedByString(",a,", ","), (V{"", "a", ""}));
    EXPECT_EQ(NSStringComponentsSeparatedByString("a::b", "::"), (V{"a", "b"}));
    EXPECT_EQ(NSStringComponentsSeparatedByString("abc", "|"), (V{"abc"}));
    EXPECT_EQ(NSStringComponentsSeparatedByString("", ","), (V{""}));
    EXPECT_EQ(NSStringComponentsSeparatedByString("abc", ""), (V{"abc"}));
}

TEST(NSStringTest, PrefixSuffixAndCase) {
    EXPECT_TRUE(NSStringHasPrefix("https://x", "https"));
    EXPECT_FALSE(NSStringHasPrefix("http", "https"));
    EXPECT_FALSE(NSStringHasPrefix("abc", ""));  // as the platform
    EXPECT_TRUE(NSStringHasSuffix("a.png", ".png"));
    EXPECT_FALSE(NSStringHasSuffix("png", ".png"));
    EXPECT_FALSE(NSStringHasSuffix("abc", ""));
    EXPECT_EQ(NSStringLowercase("AbC-Ä中"), "abc-Ä中");
    EXPECT_EQ(NSStringUppercase("abc-é"), "ABC-é");
}

TEST(NSStringTest, FormatHandlesLongOutput) {
    EXPECT_EQ(NSStringFormat("%s=%d", "k", 42), "k=42");
    const std::string big(1000, 'x');
    const std::string out = NSStringFormat("[%s|%05.1f]", big.c_str(), 3.14159);
    EXPECT_EQ(out, "[" + big + "|003.1]");
}

TEST(NSLogTest, SinkCapturesAndCanBeRestored) {
    std::vector<std::string> lines;
    std::mutex m;
    KVLogSink previous = KVSetLogSink([&](const std::string& line) {
        std::lock_guard lock(m);
        lines.push_back(line);
    });
    NSLog("hello %s %d", "world", 7);
    KVLogSink mine = KVSetLogSink(previous);
    NSLog("not captured");
    ASSERT_EQ(lines, std::vector<std::string>{"hello world 7"});
    EXPECT_TRUE(static_cast<bool>(mine));
}

}  // namespace
