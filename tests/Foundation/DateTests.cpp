/*
 * Checks how date patterns are written and read in given zones and locales, how zone names resolve
 * to offsets, and which mail and HTTP date forms are taken. Dates are seconds since 1970 in UTC,
 * and many cases view one instant through different patterns or zones. The formatter helper sets
 * the pattern, zone and locale itself, so those cases do not depend on the settings of the
 * machine. Two tests change state that outlives them, the clock and the TZ variable, and restore
 * it before they end.
 */
#include "Dispatch/Dispatch.h"
#include "Foundation/NSDateFormatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kLeapDay = 1709179506.789;  // 2024-02-29 04:05:06.789 UTC
constexpr double kHTTPExample = 784111777;   // 1994-11-06 08:49:37 UTC

NSTimeZone zone(const std::string& name) {
    // An unknown name is recorded as a failure and replaced by GMT, so callers get a usable zone
    // either way.
    auto z = NSTimeZone::timeZoneWithName(name);
    EXPECT_TRUE(z) << name;
    return z.value_or(NSTimeZone::timeZoneForSecondsFromGMT(0));
}

std::shared_ptr<NSDateFormatter> formatter(const std::string& pattern, const std::string& tz,
                                           const std::string& locale = "en_US_POSIX") {
    auto f = std::make_shared<NSDateFormatter>();
    f->setDateFormat(pattern);
    f->setTimeZone(zone(tz));
    f->setLocale(NSLocale::localeWithLocaleIdentifier(locale));
    return f;
}

TEST(NSDateFormatterTest, FormatsInGMTPlus8WithMilliseconds) {
    // The instant is 04:05:06.789 in UTC, so 12:05:06 here. Fractions are cut, not rounded: .789
    // under SS is 78. D is the day of the year, 31 + 29 = 60. At noon K, which counts from 0 to
    // 11, gives 0, while k, h and H give 12. Quotes enclose literal text, and a doubled quote
    // stands for one apostrophe.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"yyyy-MM-dd HH:mm:ss.SSS Z", "2024-02-29 12:05:06.789 +0800"},
        {"yy/M/d h:mm a", "24/2/29 12:05 PM"},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "Thu, 29 Feb 2024 12:05:06 GMT+8"},
        {"EEEE MMMM d'th' ''yy", "Thursday February 29th '24"},
        {"yyyyMMdd'T'HHmmssZZZZZ", "20240229T120506+08:00"},
        {"S|SS|SSS|SSSSSS", "7|78|789|789000"},
        {"D K k h H", "60 0 12 12 12"},
        {"'It''s' a, zzzz", "It's PM, GMT+08:00"},
        {"XXX xx X", "+08:00 +0800 +08"},
        {"G y", "AD 2024"},
    };
    for (const auto& [pattern, expected] : table)
        EXPECT_EQ(formatter(pattern, "GMT+0800")->stringFromDate(kLeapDay), expected) << pattern;
    // In Chinese the short month name already contains the character for month, so the pattern
    // does not add it after MMM.
    EXPECT_EQ(formatter("yyyy年MMMd日 EEEE a", "Asia/Shanghai", "zh_CN")->stringFromDate(kLeapDay),
              "2024年2月29日 星期四 下午");
    // Times before 1970 round down to the whole second: -1.5 is second 58 plus .500. Cutting
    // toward zero would show second 59. A zero offset is written as Z by both ZZZZZ and X.
    EXPECT_EQ(formatter("yyyy-MM-dd HH:mm:ss.SSS ZZZZZ X", "UTC")->stringFromDate(-1.5),
              "1969-12-31 23:59:58.500 Z Z");
    // Z pads the offset to four digits, while zzz drops the leading zero of the hour and keeps
    // minutes that are not zero.
    EXPECT_EQ(formatter("HH:mm Z zzz", "GMT-0530")->stringFromDate(0), "18:30 -0530 GMT-5:30");
}

TEST(NSDateFormatterTest, OutOfRangeDatesAreClampedNotUndefined) {
    auto f = formatter("yyyy-MM-dd HH:mm:ss Z", "America/New_York");
    // Not-a-number is treated as time 0, which is 19:00 on the previous day in New York.
    EXPECT_EQ(f->stringFromDate(std::nan("")), "1969-12-31 19:00:00 -0500");
    // For dates far out of range only some text is required; the year shown is not fixed here.
    EXPECT_FALSE(f->stringFromDate(1e300).empty());
    EXPECT_FALSE(f->stringFromDate(-1e300).empty());
    // An infinite date still gets an offset from the zone, 8 * 3600 = 28800.
    EXPECT_EQ(zone("Asia/Shanghai").secondsFromGMTForDate(HUGE_VAL), 28800);
}

TEST(NSDateFormatterTest, ParsesBackWhatItFormats) {
    // Each pattern carries the date, the time to the millisecond and the zone, which is what it
    // takes to rebuild the instant. The one with hh also needs its AM or PM mark.
    for (const std::string pattern : {"yyyy-MM-dd HH:mm:ss.SSS Z", "yyyyMMdd'T'HHmmss.SSSZZZZZ",
                                      "EEE, dd MMM yyyy hh:mm:ss.SSS a zzz", "EEEE MMMM d yyyy HH:mm:ss.SSS zzzz"}) {
        auto f = formatter(pattern, "Asia/Shanghai");
        auto parsed = f->dateFromString(f->stringFromDate(kLeapDay));
        ASSERT_TRUE(parsed) << pattern;
        // Near 1.7e9 neighbouring doubles lie about 2.4e-7 apart, so a sum built from separate
        // fields may miss the literal by a step or so.
        EXPECT_NEAR(*parsed, kLeapDay, 1e-6) << pattern;
    }
    // MMMM writes the month in Chinese numerals, unlike MMM, and the parser must read that form.
    // The afternoon mark is what makes 12 mean noon here.
    auto zh = formatter("yyyy年MMMMd日 EEE a hh:mm:ss.SSS", "Asia/Shanghai", "zh_CN");
    EXPECT_EQ(zh->stringFromDate(kLeapDay), "2024年二月29日 周四 下午 12:05:06.789");
    EXPECT_NEAR(zh->dateFromString(zh->stringFromDate(kLeapDay)).value_or(0), kLeapDay, 1e-6);
}

TEST(NSDateFormatterTest, ParsesFieldsAndZones) {
    // A zone in the text wins over the formatter's.
    EXPECT_NEAR(formatter("yyyy-MM-dd HH:mm:ss.SSS Z", "UTC")->dateFromString("2024-02-29 12:05:06.789 +0800").value_or(0),
                kLeapDay, 1e-6);
    EXPECT_EQ(formatter("yyyy-MM-dd HH:mm:ss", "GMT+0800")->dateFromString("2024-02-29 12:05:06"), 1709179506);
    EXPECT_EQ(formatter("yyyy-MM-dd'T'HH:mm:ssXXX", "UTC")->dateFromString("2024-02-29T04:05:06Z"), 1709179506);
    EXPECT_EQ(formatter("yyyy-MM-dd'T'HH:mm:ssZZZZZ", "UTC")->dateFromString("2024-02-29T12:05:06+08:00"), 1709179506);
    // Month names match in any case. The pattern has no seconds, so the result is 6 below the full
    // time of 1709179506.
    EXPECT_EQ(formatter("dd MMM yyyy HH:mm zzz", "UTC")->dateFromString("29 feb 2024 12:05 GMT+8"), 1709179500);
    EXPECT_EQ(formatter("dd MMMM yyyy", "UTC")->dateFromString("29 February 2024"), 1709164800);
    // Without separators the pattern widths alone decide where one field ends and the next begins.
    EXPECT_EQ(formatter("yyyyMMddHHmmss", "UTC")->dateFromString("20240229040506"), 1709179506);
    EXPECT_EQ(formatter("d/M/yyyy", "UTC")->dateFromString("9/3/2024"), 1709942400);
    // Missing fields: 2000-01-01.
    EXPECT_EQ(formatter("HH:mm", "UTC")->dateFromString("10:30"), 946722600);
    // Twelve-hour clock.
    auto h12 = formatter("yyyy-MM-dd hh:mm a", "UTC");
    // Hour 12 counts as 0 before the half of the day is added: 12:05 AM is 300 seconds into the
    // day and 12:05 PM is 43500.
    EXPECT_EQ(h12->dateFromString("2024-02-29 12:05 AM"), 1709165100);
    EXPECT_EQ(h12->dateFromString("2024-02-29 12:05 PM"), 1709208300);
    EXPECT_EQ(h12->dateFromString("2024-02-29 01:00 pm"), 1709211600);
}

TEST(NSDateFormatterTest, RejectsWhatDoesNotMatch) {
    // Parsing does not carry as calendar arithmetic does: 30 February is refused, not moved into
    // March. Hour 24, minute 60 and second 60 are out of range, and the text must match to its
    // end, so extra words, a missing time or a second blank fail too.
    auto f = formatter("yyyy-MM-dd HH:mm:ss", "UTC");
    for (const char* bad : {"", "2024-02-30 00:00:00", "2023-02-29 00:00:00", "2024-13-01 00:00:00",
                            "2024-00-10 00:00:00", "2024-02-29 24:00:00", "2024-02-29 12:60:00", "2024-02-29 12:00:60",
                            "2024-02-29 12:05:06 extra", "2024/02/29 12:05:06", "2024-02-29", "abcd-02-29 00:00:00",
                            "2024-02-29T12:05:06", "2024-02-29  12:05:06"})
        EXPECT_EQ(f->dateFromString(bad), std::nullopt) << bad;
    // With hh the hour runs from 1 to 12 even when the mark would fit a 24-hour reading.
    EXPECT_EQ(formatter("hh:mm a", "UTC")->dateFromString("13:00 PM"), std::nullopt);
    EXPECT_EQ(formatter("dd MMM yyyy", "UTC")->dateFromString("29 Fbr 2024"), std::nullopt);
    EXPECT_EQ(formatter("HH:mm Z", "UTC")->dateFromString("10:00 +2500"), std::nullopt);
    // One digit short: 2024 and 02 leave a lone 9 for dd, which needs two digits in an unseparated
    // run.
    EXPECT_EQ(formatter("yyyyMMdd", "UTC")->dateFromString("2024029"), std::nullopt);
}

TEST(NSDateFormatterTest, TwoDigitYearsFallInTheCenturyAroundNow) {
    // The window moves with the current year, so the clock is fixed; otherwise the expected years
    // would go stale. 43 is the last value read as 20xx, and 44 already falls back to 19xx.
    KVClock::useManualClock(kLeapDay);  // 2024: years 1944...2043
    auto f = formatter("dd/MM/yy", "UTC");
    auto yearOf = [&](const char* text) {
        auto d = f->dateFromString(text);
        // -1 stands for refused text, so it shows up as a wrong year.
        return d ? std::stoi(formatter("yyyy", "UTC")->stringFromDate(*d)) : -1;
    };
    EXPECT_EQ(yearOf("01/01/24"), 2024);
    EXPECT_EQ(yearOf("01/01/43"), 2043);
    EXPECT_EQ(yearOf("01/01/44"), 1944);
    EXPECT_EQ(yearOf("01/01/99"), 1999);
    EXPECT_EQ(yearOf("01/01/2099"), 2099);  // more digits: taken as written
    // The fixed time would otherwise stay in force for later tests.
    KVClock::useRealClock();
}

TEST(NSTimeZoneTest, NamesAndFixedOffsets) {
    struct Case {
        const char* name;
        int offset;
        const char* canonical;
    };
    // Fixed offsets get one spelling, GMT with a sign and four digits, however they were written,
    // while region names stay as given. GMT-05:30 is -(5 * 3600 + 30 * 60) = -19800.
    for (const Case& c : std::vector<Case>{{"UTC", 0, "UTC"},
                                           {"GMT", 0, "GMT"},
                                           {"GMT+0800", 28800, "GMT+0800"},
                                           {"GMT+8", 28800, "GMT+0800"},
                                           {"GMT-05:30", -19800, "GMT-0530"},
                                           {"+0800", 28800, "GMT+0800"},
                                           {"Asia/Shanghai", 28800, "Asia/Shanghai"}}) {
        auto z = NSTimeZone::timeZoneWithName(c.name);
        ASSERT_TRUE(z) << c.name;
        EXPECT_EQ(z->secondsFromGMTForDate(kLeapDay), c.offset) << c.name;
        EXPECT_EQ(z->name(), c.canonical);
    }
    // Names that climb out of a directory or start at the root are refused, as are an hour of 25
    // and anything left over after the offset.
    for (const char* bad : {"", "Nowhere/City", "../etc/passwd", "/usr/share/zoneinfo/UTC", "GMT+25", "GMT+8x"})
        EXPECT_FALSE(NSTimeZone::timeZoneWithName(bad)) << bad;
    EXPECT_EQ(NSTimeZone::timeZoneForSecondsFromGMT(-3600).name(), "GMT-0100");
}

TEST(NSTimeZoneTest, HistoricalAndFutureRules) {
    // China kept summer time from 1986 to 1991.
    EXPECT_EQ(zone("Asia/Shanghai").secondsFromGMTForDate(583718400), 32400);  // 1988-07-01
    auto ny = zone("America/New_York");
    // These two instants are one second apart, on either side of the change, so an error of one at
    // the boundary shows.
    EXPECT_EQ(ny.secondsFromGMTForDate(1710053999), -18000);  // just before 2024-03-10 02:00 EST
    EXPECT_EQ(ny.secondsFromGMTForDate(1710054000), -14400);
    // Past the table, the zone's rule still applies.
    EXPECT_EQ(ny.secondsFromGMTForDate(4118083200), -14400);  // 2100-07-01
    // Summer and winter are both asked, since a zone that simply kept its last offset would pass
    // one of them.
    EXPECT_EQ(ny.secondsFromGMTForDate(4103654400), -18000);  // 2100-01-15

    auto f = formatter("yyyy-MM-dd HH:mm:ss Z", "America/New_York");
    EXPECT_EQ(f->stringFromDate(1710053999), "2024-03-10 01:59:59 -0500");
    EXPECT_EQ(f->stringFromDate(1710054000), "2024-03-10 03:00:00 -0400");
    auto p = formatter("yyyy-MM-dd HH:mm:ss", "America/New_York");
    // 02:30 is read with the offset in force before the change, five hours behind, which makes it
    // 07:30 UTC. The clocks then show 03:30.
    EXPECT_EQ(p->dateFromString("2024-03-10 02:30:00"), 1710055800);  // skipped hour: lands after it
    EXPECT_EQ(p->dateFromString("2024-11-03 01:30:00"), 1730611800);  // repeated hour: the earlier one
    EXPECT_EQ(p->dateFromString("2024-07-04 12:00:00"), 1720108800);
}

TEST(NSTimeZoneTest, LocalZoneFollowsTZ) {
    const char* saved = std::getenv("TZ");
    // Copied because setenv may invalidate the text that getenv pointed to.
    const std::string previous = saved ? saved : "";
    ::setenv("TZ", "Asia/Shanghai", 1);
    // The zone is asked for again after each change of TZ, so a value kept from an earlier call
    // would fail below.
    EXPECT_EQ(NSTimeZone::localTimeZone().secondsFromGMTForDate(kLeapDay), 28800);
    EXPECT_EQ(NSDateFormatter().timeZone().name(), "Asia/Shanghai");
    ::setenv("TZ", "XST-9", 1);
    // The sign in a TZ rule is reversed: XST-9 lies nine hours ahead of UTC.
    EXPECT_EQ(NSTimeZone::localTimeZone().secondsFromGMTForDate(kLeapDay), 32400);
    ::setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    // The rule switches on the second Sunday of March and the first Sunday of November. It names
    // no hour, so the standard 02:00 applies.
    EXPECT_EQ(NSTimeZone::localTimeZone().secondsFromGMTForDate(1710053999), -18000);
    EXPECT_EQ(NSTimeZone::localTimeZone().secondsFromGMTForDate(1710054000), -14400);
    // An unset variable is removed again rather than set to an empty value, which is a different
    // state.
    if (saved) ::setenv("TZ", previous.c_str(), 1);
    else ::unsetenv("TZ");
}

TEST(KVParseRFC822DateTest, AcceptsTheHTTPForms) {
    // 16:49:37 +0800, 03:49:37 -0500 and 00:49:37 PST are all 08:49:37 UTC. Names match in any
    // case, blanks around the text are skipped, and a year of 94 means 1994. Seconds may be
    // missing in the form with a four-digit year and blanks, and then count as 0.
    const std::vector<std::pair<std::string, double>> table = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", kHTTPExample},
        {"Sunday, 06-Nov-94 08:49:37 GMT", kHTTPExample},
        {"Sun Nov  6 08:49:37 1994", kHTTPExample},
        {"Sun Nov 06 08:49:37 1994", kHTTPExample},
        {"06 Nov 1994 08:49:37 GMT", kHTTPExample},
        {"Sun, 06 Nov 1994 16:49:37 +0800", kHTTPExample},
        {"Sun, 06 Nov 1994 03:49:37 -0500", kHTTPExample},
        {"Sun, 6 Nov 94 03:49:37 EST", kHTTPExample},
        {"Sun, 06 Nov 1994 00:49:37 PST", kHTTPExample},
        {"sun, 06 nov 1994 08:49:37 utc", kHTTPExample},
        {"  Sun, 06 Nov 1994 08:49:37 GMT  ", kHTTPExample},
        {"Sun, 06 Nov 1994 08:49 GMT", kHTTPExample - 37},
        {"Sat, 29 Feb 2020 00:00:00 GMT", 1582934400},
        {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
        {"Fri, 01 Jan 2049 00:00:00 Z", 2493072000},
    };
    for (const auto& [text, expected] : table) EXPECT_EQ(KVParseRFC822Date(text), expected) << text;
}

TEST(KVParseRFC822DateTest, RejectsMalformedDates) {
    // The near misses mark the limits: a day-first date needs a zone, a numeric offset needs four
    // digits, and the day has at most two. The dashed form and the one with the year last must
    // have seconds, and a leading weekday needs its comma unless the month follows it.
    for (const char* bad : {"",
                            "garbage",
                            "Sun, 06 Nov 1994 08:49:37",
                            "Sun, 31 Nov 1994 08:49:37 GMT",
                            "Sat, 29 Feb 2021 00:00:00 GMT",
                            "Sun, 06 Foo 1994 08:49:37 GMT",
                            "Sun, 06 Nov 1994 25:49:37 GMT",
                            "Sun, 06 Nov 1994 08:61:37 GMT",
                            "Sun, 06 Nov 1994 08:49:37 +08",
                            "Sun, 06 Nov 1994 08:49:37 +2400",
                            "Sun, 06 Nov 1994 08:49:37 GMT trailing",
                            "Funday, 06 Nov 1994 08:49:37 GMT",
                            "Sun, 06 Nov 19944 08:49:37 GMT",
                            "Sun, 006 Nov 1994 08:49:37 GMT",
                            "Sun Nov  6 08:49:37",
                            "Sun Nov  6 08:49 1994",
                            "Sunday, 06-Nov-94 08:49 GMT",
                            "Sun, 06 Nov 1994 08:49:37 XYZ",
                            "Sun,06 Nov 1994 08:49:37 GMT x",
                            "Sun 06 Nov 1994 08:49:37 GMT"})
        EXPECT_EQ(KVParseRFC822Date(bad), std::nullopt) << bad;
}

}  // namespace
