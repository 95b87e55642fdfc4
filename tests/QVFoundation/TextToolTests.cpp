/*
 * Checks text validators, pinyin initials and transliteration, the wording of time spans and the
 * uptime reading. Most checks are tables of input and expected output, chosen around the point
 * where the answer flips. The pinyin tests build up from single characters to whole strings and
 * then to a grouped list. Two tests touch state shared by the process, the ICU default locale and
 * the KVClock.
 */
#include <gtest/gtest.h>

#include <unicode/uloc.h>

#include <fstream>
#include <string>

#include "Dispatch/Dispatch.h"
#include "QVFoundation/NSString+QVTools.h"
#include "QVFoundation/QVTime.h"

using nlohmann::json;

namespace {

TEST(QVValidatorTest, EmailMobileAndIdentityCard) {
    const std::pair<const char*, bool> emails[] = {
        {"first.last@mail.com", true}, {"a_b%c+d-e@x-y.example.org", true}, {"name@mail.comcom", false},
        {"name@localhost", false},     {"name mail@x.com", false},           {"@x.com", false},
    };
    for (const auto& [text, ok] : emails) EXPECT_EQ(validateEmail(text), ok) << text;

    // Length alone does not decide: 154 and 147 numbers have eleven digits and fail on their
    // prefix. The last row also has eleven characters, but a comma stands in third place; a
    // pattern that lists a comma in its set for that place would wrongly match.
    const std::pair<const char*, bool> mobiles[] = {
        {"13912345678", true}, {"17012345678", true}, {"15012345678", true}, {"18012345678", true},
        {"15412345678", false}, {"14712345678", false}, {"1391234567", false}, {"139123456789", false},
        {"15,12345678", false},
    };
    for (const auto& [text, ok] : mobiles) EXPECT_EQ(validateMobile(text), ok) << text;

    // Accepted forms have 15 or 18 characters, the last of which may be x. The same 17 digits pass
    // with 8, x and X at the end, so the form is checked and no check digit is computed.
    const std::pair<const char*, bool> cards[] = {
        {"", false}, {"123456789012345", true}, {"123456789012345678", true}, {"12345678901234567x", true},
        {"12345678901234567X", true}, {"1234567890123456", false}, {"12345678901234x", true},
    };
    for (const auto& [text, ok] : cards) EXPECT_EQ(validateIdentityCard(text), ok) << text;
}

TEST(QVPinyinTest, TableRowsComeFromTheReadings) {
    std::string first20;
    // Covers 20 code points, so letter n of the expected string belongs to 0x4E00 + n; for example
    // letter 3, a q, agrees with the row for 0x4E03 below.
    for (char16_t c = 0x4E00; c <= 0x4E13; ++c) first20 += QVPinyinFirstLetter(c);
    EXPECT_EQ(first20, "ydkqsxnwzssxjbymgccz");
    // 0x957F, 0x91CD and 0x884C have more than one reading in Chinese; these rows fix which
    // initial the table gives.
    const std::pair<char16_t, char> rows[] = {
        {0x4E00, 'y'}, {0x4E01, 'd'}, {0x4E03, 'q'}, {0x4E07, 'w'}, {0x4E2D, 'z'}, {0x4EBA, 'r'},
        {0x5317, 'b'}, {0x56FD, 'g'}, {0x957F, 'z'}, {0x91CD, 'z'}, {0x884C, 'x'}, {0x9FA5, 'y'},
    };
    for (const auto& [c, letter] : rows) EXPECT_EQ(QVPinyinFirstLetter(c), letter) << std::hex << int(c);
    // The table covers 0x4E00 to 0x9FA5 inclusive, and its neighbours on both sides give 0, which
    // callers must not print as a letter.
    EXPECT_EQ(QVPinyinFirstLetter(0x4DFF), 0);
    EXPECT_EQ(QVPinyinFirstLetter(0x9FA6), 0);
    for (char16_t c = 0x4E00; c <= 0x9FA5; ++c) {
        const char letter = QVPinyinFirstLetter(c);
        ASSERT_TRUE(letter >= 'a' && letter <= 'z') << std::hex << int(c);
    }
}

// Leading white space is skipped, and text with nothing else has no letter. Whatever is neither a
// plain Latin letter nor in the pinyin table becomes "#": a digit, an accented letter, or 0x9FA6,
// one past the table, even with an x behind it.
TEST(QVPinyinTest, FirstLetters) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"  \n apple", "A"}, {"长城", "Z"}, {"9 lives", "#"}, {" \t\n ", std::nullopt}, {"", std::nullopt},
        {"\u9FA6x", "#"},    {"北京", "B"}, {"Zoo", "Z"},      {"ébène", "#"},
    };
    for (const auto& [text, letter] : cases) EXPECT_EQ(getFirstLetter(text), letter) << text;
    // The index applies after trimming: in the trimmed text index 1 is 国, hence G. Counting the
    // leading space would give 中 and Z.
    EXPECT_EQ(getLetterAtIndex(" 中国 ", 1), "G");
    EXPECT_EQ(getLetterAtIndex("中国", 2), std::nullopt);
}

TEST(QVPinyinTest, Transliteration) {
    EXPECT_EQ(pingYinStr("北京"), "BEIJING");
    // The ü of 绿 becomes a plain U, spaces vanish, and Latin letters are raised to capitals.
    EXPECT_EQ(pingYinStr("绿色 abc"), "LUSEABC");
    EXPECT_EQ(pingYinStr(""), "");
}

TEST(QVPinyinTest, GroupingByFirstLetter) {
    UErrorCode status = U_ZERO_ERROR;
    // Sorting by ICU depends on the locale, so it is fixed before the order is compared. The
    // setting is process-wide and stays in force after this test.
    uloc_setDefault("en_US", &status);
    EXPECT_EQ(arrayWithPinYinFirstLetterFormat({}), json::array());
    // Blank entries drop out and the "#" group comes last. "#tag" stands before "1" although it
    // was given later, so entries are sorted within a group.
    EXPECT_EQ(arrayWithPinYinFirstLetterFormat({"b", "a", "1", "阿", "  ", "Beta", "#tag"}),
              json::parse(R"([{"firstLetter": "A", "content": ["a", "阿"]},
                              {"firstLetter": "B", "content": ["b", "Beta"]},
                              {"firstLetter": "#", "content": ["#tag", "1"]}])"));
}

// Exactly 86400 seconds still reads as a clock, 24:00:00; one second more switches to days. In
// that form zero hours are left out and the rest is cut, not rounded: 2 days, 1 hour and 3599
// seconds stay at 1 hour.
TEST(QVTimeSpanTest, ClockOrDays) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "00:00:00"}, {59, "00:00:59"}, {3725, "01:02:05"}, {86400, "24:00:00"},
        {86401, "1天"},  {90000, "1天1小时"}, {172800, "2天"}, {172800 + 3600 + 3599, "2天1小时"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(NSString_qv_humanReaableRepresentationOfTime(seconds), text);
}

TEST(QVTimeTest, UptimeIsNowMinusTheBootTime) {
    std::ifstream stat("/proc/stat");
    std::string word;
    // Stays 0 if no btime entry is read, and the assertion below then ends the test before the
    // clock is replaced.
    long long boot = 0;
    while (stat >> word) {
        if (word == "btime" && (stat >> boot)) break;
    }
    ASSERT_GT(boot, 0);
    // Setting the clock to 100.25 seconds after boot makes the expected uptime exact, free of the
    // machine's real running time.
    KVClock::useManualClock(static_cast<double>(boot) + 100.25);
    EXPECT_DOUBLE_EQ(QVTime::systemUptime(), 100.25);
    KVClock::advance(10);
    EXPECT_DOUBLE_EQ(QVTime::systemUptime(), 110.25);
    // The clock is shared by the process, so the manual one must not outlive this test. The checks
    // above are EXPECTs, which do not return early, so this line is reached even when they fail.
    KVClock::useRealClock();
}

}  // namespace
