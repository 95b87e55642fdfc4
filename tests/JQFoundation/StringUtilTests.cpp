/*
 * Checks the text helpers for prices, countdowns, dates, masking, emoji removal, share texts,
 * validation and JSON. Most tests are tables of input and expected text, so a new rule is usually
 * one more row. The date tests depend on the time zone and the current time, so their fixture
 * fixes both and puts them back afterwards. Many inputs mix Chinese and ASCII, because lengths and
 * cut positions are counted in characters and not in UTF-8 bytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "Dispatch/Dispatch.h"
#include "Foundation/KVJSONReading.h"
#include "JQFoundation/NSString+JQUtil.h"

using nlohmann::json;

namespace {

TEST(NumberTextTest, ProperPrice) {
    // At most six decimals are kept, rounded, and trailing zeros go together with a bare point. So
    // 2.0000001 becomes 2.000000 and then "2", and 0.9999999 rounds up to "1". The zeros of 1200
    // belong to the whole part and stay.
    const std::pair<double, const char*> cases[] = {
        {12.5, "12.5"}, {100, "100"},       {19.99, "19.99"},         {0.1, "0.1"},   {-0.5, "-0.5"},
        {0, "0"},       {2.000001, "2.000001"}, {2.0000001, "2"},     {1.87654321, "1.876543"},
        {1200, "1200"}, {0.999999, "0.999999"}, {0.9999999, "1"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(NSString_formatToProperPriceWith(value), text) << value;
}

TEST(NumberTextTest, TailNumber) {
    EXPECT_EQ(NSString_tailNumber(12), "12元");
    EXPECT_EQ(NSString_tailNumber(12.5), "12.5元");
    EXPECT_EQ(NSString_tailNumber(12.34), "12.34元");
    EXPECT_EQ(NSString_tailNumber(0.1), "0.1元");
    // Rounding to two decimals gives 100.00 and those zeros stay, while a whole 12 is written
    // without decimals.
    EXPECT_EQ(NSString_tailNumber(99.999), "100.00元");
}

TEST(NumberTextTest, Countdown) {
    // Exactly 86400 seconds still shows as a clock; one second more switches to days and hours. In
    // that form minutes and seconds are dropped, and so is an hour count of zero: 86401 gives one
    // day and 90000 gives one day and one hour.
    const std::pair<long, const char*> cases[] = {
        {0, "00:00:00"},       {59, "00:00:59"},          {3661, "01:01:01"}, {86400, "24:00:00"},
        {86401, "1天"},        {25 * 3600, "1天1小时"}, {26 * 3600, "1天2小时"}, {172800, "2天"},
        {36000, "10:00:00"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(NSString_formatToHumanReadableCountdown(seconds), text);
}

// Runs in a fixed zone with the clock at 2024-12-31 10:00 in Shanghai.
class LocalDateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied because setenv may invalidate the pointer that getenv returned.
        if (const char* tz = std::getenv("TZ")) savedTZ = tz;
        ::setenv("TZ", "Asia/Shanghai", 1);
        ::tzset();
        KVClock::useManualClock(kNow);
    }
    void TearDown() override {
        // Clock and zone belong to the whole process, so both are put back. The last tzset makes
        // the C library take up the restored zone.
        KVClock::useRealClock();
        if (savedTZ) ::setenv("TZ", savedTZ->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    // 2024-12-31 10:00:00 +08:00
    static constexpr double kNow = 1735610400;
    // Empty when TZ was not set at all, in which case TearDown must unset it and not set it to an
    // empty text.
    std::optional<std::string> savedTZ;
};

TEST_F(LocalDateTest, HumanReadableDates) {
    // These helpers take milliseconds. Two hours back from 10:00 plus five minutes is 08:05, and
    // the extra 999 ms must not show.
    const long long earlierToday = (1735610400LL - 2 * 3600 + 5 * 60) * 1000 + 999;  // 08:05:00.999
    const long long yesterdayLate = (1735610400LL - 10 * 3600 - 60) * 1000;         // 12-30 23:59
    // Going 34 hours back from 10:00 lands on the first second of the previous calendar day, so
    // this still counts as yesterday despite the variable's name.
    const long long twoDaysAgo = (1735610400LL - 34 * 3600) * 1000;                 // 12-30 00:00
    const long long threeDaysAgo = (1735610400LL - 58 * 3600) * 1000;               // 12-29 00:00

    // The plain form writes the full date even for today; only the form with the flag set shortens
    // it.
    EXPECT_EQ(NSString_formatToHumanReadableDateStr(earlierToday), "2024.12.31 08:05");
    EXPECT_EQ(NSString_formatToHumanReadableDateStrNeedConvertTodayAndYesterday(earlierToday, true), "08:05");
    EXPECT_EQ(NSString_formatToHumanReadableDateStrNeedConvertTodayAndYesterday(yesterdayLate, true), "昨天 23:59");
    EXPECT_EQ(NSString_formatToHumanReadableDateStrNeedConvertTodayAndYesterday(twoDaysAgo, true), "昨天 00:00");
    EXPECT_EQ(NSString_formatToHumanReadableDateStrNeedConvertTodayAndYesterday(threeDaysAgo, true),
              "2024.12.29 00:00");

    // This helper takes seconds, unlike the ones above, and a format in the style of strftime.
    EXPECT_EQ(NSString_dateInFormat(1735610400, "%Y/%m/%d %H"), "2024/12/31 10");
    EXPECT_EQ(NSString_dateInFormat(0, std::string(80, 'x')), "");  // does not fit in 79 bytes
}

TEST_F(LocalDateTest, TodayAndDayBoundaries) {
    // The day includes its first second and excludes the next midnight: with the clock at 10:00,
    // the bounds are 10 hours back and 14 hours ahead.
    EXPECT_TRUE(isToday(kNow - 10 * 3600));   // 00:00 today
    EXPECT_FALSE(isToday(kNow - 10 * 3600 - 1));
    EXPECT_FALSE(isToday(kNow + 14 * 3600));  // 00:00 tomorrow

    const double lateEvening = kNow + 13 * 3600 + 59 * 60;  // 23:59
    const double afterMidnight = lateEvening + 120;          // 00:01 next day
    // Calendar days are counted, not spans of 24 hours. Two minutes across midnight give 1, while
    // 00:00 to 23:59 of one day gives 0. The sign is negative when the second date is the earlier
    // one.
    EXPECT_EQ(NSDate_daysBetweenDate(lateEvening, afterMidnight), 1);
    EXPECT_EQ(NSDate_daysBetweenDate(afterMidnight, lateEvening), -1);
    EXPECT_EQ(NSDate_daysBetweenDate(kNow - 10 * 3600, lateEvening), 0);
    EXPECT_EQ(NSDate_daysBetweenDate(kNow, kNow + 366 * 86400.0), 366);
}

TEST(MaskTest, HideMobileNumber) {
    // The last four characters stay and up to four before them are masked. Five characters lose
    // one, eight lose four, and eleven keep their first three as well. Four or fewer come back
    // unchanged, and nil stays nil.
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {std::nullopt, std::nullopt},
        {"", ""},
        {"1234", "1234"},
        {"12345", "*2345"},
        {"abcdef", "**cdef"},
        {"1234567", "***4567"},
        {"12345678", "****5678"},
        {"13812345678", "138****5678"},
        {"电话13812345678", "电话138****5678"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(NSString_hideMobileNumber(in), out) << in.value_or("nil");
}

TEST(MaskTest, PhoneMailAndAccount) {
    // Here the position counts from the front: characters four to seven are masked and the rest
    // stays. So "abcde" loses only two, and the twelve-character Chinese example keeps its last
    // five.
    EXPECT_EQ(encryptPhone("13812345678"), "138****5678");
    EXPECT_EQ(encryptPhone("abc"), "abc");
    EXPECT_EQ(encryptPhone("abcde"), "abc**");
    EXPECT_EQ(encryptPhone("中国电信12345678"), "中国电****45678");

    // The part before the @ keeps its first and last character with four stars between, whatever
    // its length, so "abc" becomes longer. Two characters or a missing @ leave the text alone.
    EXPECT_EQ(encryptEMailAccount("abcdefgh@example.com"), "a****h@example.com");
    EXPECT_EQ(encryptEMailAccount("abc@example.com"), "a****c@example.com");
    EXPECT_EQ(encryptEMailAccount("ab@example.com"), "ab@example.com");
    EXPECT_EQ(encryptEMailAccount("no-at-sign"), "no-at-sign");

    // A phone number before the @ gets the phone mask and another name the mail mask. Without an
    // @, a phone number is still masked but a plain name is not.
    EXPECT_EQ(encryptAccount("13812345678@mail.com"), "138****5678@mail.com");
    EXPECT_EQ(encryptAccount("someone@mail.com"), "s****e@mail.com");
    EXPECT_EQ(encryptAccount("13812345678"), "138****5678");
    EXPECT_EQ(encryptAccount("plain-name"), "plain-name");
}

TEST(TextTest, RemoveEmoji) {
    // A digit goes only as part of a keycap sequence, with U+20E3 after it and perhaps U+FE0F
    // between. The whole sequence is removed as one, so no selector is left behind.
    const std::pair<std::string, std::string> cases[] = {
        {"0\u20E3", "0\u20E3"},                   // 0 is no keycap digit
        {"1\u20E3x", "x"},                        // a keycap
        {"#1\uFE0F\u20E3", "#"},
        {"7", "7"},                               // a digit alone stays
        {"你好, world", "你好, world"},
        {"a\U0001F600b\U0001F914c", "abc"},       // pictographs of both ranges
        {"\U0001F44D\U0001F3FD!", "!"},           // with a skin tone, one sequence
        {"\u00A9\u00AE\u2600\u2B50\u3030ok", "ok"},
        {"\U0001FA70x", "\U0001FA70x"},           // outside every range
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(NSString_removeEmojiInString(in), out) << in;
}

TEST(TextTest, SmallHelpers) {
    // Zeros are stripped from the end of the text whether or not it has a decimal point, so a
    // whole number changes its value and "0" becomes empty.
    EXPECT_EQ(removeLastZeroString("1200"), "12");
    EXPECT_EQ(removeLastZeroString("0"), "");
    EXPECT_EQ(removeLastZeroString("105"), "105");

    // The limit counts characters of the original text; the three dots come on top. A text exactly
    // as long as the limit is not cut.
    EXPECT_EQ(substringByAddingEllipsisWithMaxLength("你好世界", 2), "你好...");
    EXPECT_EQ(substringByAddingEllipsisWithMaxLength("abc", 3), "abc");

    EXPECT_TRUE(isContainString("hello", "ell"));
    // An empty search text is never contained, unlike with std::string::find, which would find it
    // at 0.
    EXPECT_FALSE(isContainString("hello", ""));
    EXPECT_FALSE(isContainString("hello", "xyz"));

    // Only the kind of characters is checked, not the length, so the empty text passes while a
    // space or a Chinese character fails.
    EXPECT_TRUE(isValidKelPassword(""));
    EXPECT_TRUE(isValidKelPassword("Ab1!~{}"));
    EXPECT_FALSE(isValidKelPassword("ab c"));
    EXPECT_FALSE(isValidKelPassword("密码"));

    EXPECT_EQ(numberOfLinesInString(""), 1u);
    EXPECT_EQ(numberOfLinesInString("one line"), 1u);
    EXPECT_EQ(numberOfLinesInString("a\nb\nc"), 3u);
    // CR and LF each count as a break, so a CR LF pair adds two lines.
    EXPECT_EQ(numberOfLinesInString("a\r\nb"), 3u);
    EXPECT_EQ(numberOfLinesInString("a\u2028b"), 2u);
}

TEST(TextTest, ShareTextIsCutOnlyWhenTooHeavy) {
    // The link has 16 characters but weighs 10, not the 8 that half its length would give. Each
    // "a" weighs a half, so 260 of them make 130.
    const std::string link = "https://x.test/p";
    const std::string light(260, 'a');  // 130 + 10 = 140: fits
    EXPECT_EQ(shareToWeiboString(light, link), light + link);
    const std::string heavy(262, 'a');  // 131 + 10
    // One unit over the limit sends the joined text to the cut, which counts characters and not
    // weight: the first 140 are all "a" and the link is lost.
    EXPECT_EQ(shareToWeiboString(heavy, link), std::string(140, 'a'));
    // Wide characters weigh one each; a plain link weighs half its length.
    std::string wide;
    for (int i = 0; i < 131; ++i) wide += "汉";
    EXPECT_EQ(shareToWeiboString(wide, "abcdefghijklmnopq"), wide + "abcdefghijklmnopq");  // 131 + 9
    wide += "汉";
    // The cut keeps 140 characters: 132 wide ones and the first 8 letters of the link.
    EXPECT_EQ(shareToWeiboString(wide, "abcdefghijklmnopq"), wide + "abcdefgh");  // 132 + 9: cut at 140
    EXPECT_EQ(shareToWeiboString("x", "abcdefghijklmnopq"), "xabcdefghijklmnopq");
}

TEST(ValidationTest, EmailAndPhones) {
    // All it takes is an @ with something on both sides; no dot is required.
    EXPECT_TRUE(isValidEmailAddress("a@b"));
    EXPECT_FALSE(isValidEmailAddress("@b"));
    EXPECT_FALSE(isValidEmailAddress("ab@"));
    EXPECT_FALSE(isValidEmailAddress("ab"));

    EXPECT_TRUE(isValidPhoneNumber("13812345678"));
    EXPECT_FALSE(isValidPhoneNumber("138123456789"));
    // This one has eleven characters too, but one is a space, so the length alone is not enough.
    EXPECT_FALSE(isValidPhoneNumber("1381234 678"));
    EXPECT_FALSE(isValidPhoneNumber("1381234567"));

    // This check also looks at the leading digits and allows +86 in front. The prefixes 128, 129
    // and 154 fail although the length is right.
    const std::pair<const char*, bool> complex[] = {
        {"13912345678", true},    {"+8613912345678", true}, {"12812345678", false}, {"15412345678", false},
        {"17051234567", true},    {"14712345678", true},     {"17612345678", true}, {"+8612912345678", false},
        {"1391234567", false},
    };
    for (const auto& [text, valid] : complex) EXPECT_EQ(isComplexValidPhoneNumber(text), valid) << text;
}

TEST(JSONTextTest, DictionaryRoundTrip) {
    // Only a JSON object counts as a dictionary. Empty text, an array, a bare string and broken
    // JSON all give nullopt instead of throwing.
    EXPECT_EQ(json2Dic(""), std::nullopt);
    EXPECT_EQ(json2Dic("[1,2]"), std::nullopt);
    EXPECT_EQ(json2Dic("\"text\""), std::nullopt);
    EXPECT_EQ(json2Dic("{\"a\":"), std::nullopt);
    EXPECT_EQ(json2Dic(R"({"a": [1, "二"], "b": null})"), json::parse(R"({"a": [1, "二"], "b": null})"));

    const json dict = {{"name", "张三"}, {"list", {1, 2}}, {"nested", {{"k", true}}}};
    const auto text = stringValue(dict);
    ASSERT_TRUE(text);
    // No key or value in dict contains a space, so one found here could come only from the
    // formatting.
    EXPECT_EQ(text->find(' '), std::string::npos);
    EXPECT_EQ(json2Dic(*text), dict);
    EXPECT_EQ(stringValue(json::array()), std::nullopt);
}

TEST(JSONTextTest, NestingPastTheReadersLimitIsNoDictionary) {
    // Builds objects inside each other around a single 1; depth 2 gives {"a":{"a":1}}.
    auto nested = [](size_t depth) {
        std::string text;
        for (size_t i = 0; i < depth; ++i) text += R"({"a":)";
        text += "1";
        text.append(depth, '}');
        return text;
    };
    // The limit itself is still accepted; one level more is refused.
    EXPECT_TRUE(json2Dic(nested(kKVJSONMaxDepth)));
    // Checked without printing: a deep value that slipped through would
    // overflow the stack while being written out.
    EXPECT_FALSE(json2Dic(nested(kKVJSONMaxDepth + 1)).has_value());
    EXPECT_FALSE(json2Dic(nested(100000)).has_value());
}

}  // namespace
