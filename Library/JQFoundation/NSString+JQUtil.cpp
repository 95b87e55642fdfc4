/*
 * Formats prices, countdowns and dates for display, masks phone numbers and mail accounts, strips
 * emoji and checks or measures text. Functions that cut, mask or count characters work on UTF-16
 * units, converting from UTF-8 and back where they edit, so a position means a unit and not a
 * byte. Date functions turn seconds since 1970 into local calendar fields first and compare or
 * print those. The current time comes from KVClock, and no state is kept between calls.
 */
#include "JQFoundation/NSString+JQUtil.h"

#include <unicode/ubrk.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>

#include "Dispatch/Dispatch.h"
#include "JQFoundation/JQRegularExpression.h"
#include "JQFoundation/NSObject+JQTypedValue.h"
#include "Foundation/KVJSONReading.h"
#include "Foundation/NSString.h"

using nlohmann::json;

namespace {

std::optional<std::tm> localTime(long long seconds) {
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // localtime_r fails when the year does not fit its field; callers get nullopt and must handle
    // it.
    if (!::localtime_r(&t, &tm)) return std::nullopt;
    return tm;
}

// Floor rather than a plain cast, so times before 1970 go to the earlier second: -0.5 becomes -1,
// not 0.
std::optional<std::tm> localTime(double date) { return localTime(static_cast<long long>(std::floor(date))); }

bool sameLocalDay(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday;
}

// Counts calendar days since 1970-01-01, which is 0, from the date fields alone. Differences are
// therefore whole days even when a clock change makes a local day 23 or 25 hours long.
long long localDayNumber(const std::tm& tm) {
    using namespace std::chrono;
    const year_month_day ymd{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                             day{static_cast<unsigned>(tm.tm_mday)}};
    return sys_days(ymd).time_since_epoch().count();
}

std::string twoDigits(long value) { return value < 10 ? NSStringFormat("0%ld", value) : NSStringFormat("%ld", value); }

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text cannot loop forever. An empty searched text must not be passed, as it matches
    // everywhere.
    for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size()) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

}  // namespace

// ------------------------------------------------------------------ number and time texts

std::string NSString_formatToProperPriceWith(double price) {
    // "%f" prints six decimals, whose trailing zeros are then removed: 12.5 goes from "12.500000"
    // to "12.5", and 3 from "3.000000" to "3".
    const std::string printed = NSStringFormat("%f", price);
    const size_t point = printed.find('.');
    // Infinity and not-a-number print without a point and are returned as printed.
    if (point == std::string::npos) return printed;
    std::string integerPart = printed.substr(0, point);
    if (integerPart.empty()) integerPart = "0";
    const std::string decimals = removeLastZeroString(printed.substr(point + 1));
    if (decimals.empty()) return integerPart;
    return integerPart + "." + decimals;
}

std::string NSString_tailNumber(double value) {
    // The number of decimals is chosen in float precision, but the original double is printed: 2
    // gives "2元", 2.3 gives "2.3元" because ten times it is 23, and 2.35 gives "2.35元".
    const float single = static_cast<float>(value);
    if (single == std::trunc(single)) return NSStringFormat("%.0f元", value);
    const float tenfold = single * 10.0f;
    if (tenfold == std::trunc(tenfold)) return NSStringFormat("%.1f元", value);
    return NSStringFormat("%.2f元", value);
}

std::string NSString_formatToHumanReadableCountdown(long seconds) {
    // Exactly one day still takes the clock form and reads "24:00:00"; 86401 is the first value
    // shown in days.
    if (seconds < 86401) {
        return twoDigits(seconds / 3600) + ":" + twoDigits(seconds % 3600 / 60) + ":" + twoDigits(seconds % 60);
    }
    const long days = seconds / 86400;
    const long rest = seconds % 86400;
    // Minutes and seconds are dropped in this form: 90000 seconds are one day and 3600 left over,
    // "1天1小时", while 86401 gives just "1天".
    if (rest >= 3600) return NSStringFormat("%ld天%ld小时", days, rest / 3600);
    return NSStringFormat("%ld天", days);
}

std::string NSString_formatToHumanReadableDateStr(long long milliseconds) {
    return NSString_formatToHumanReadableDateStrNeedConvertTodayAndYesterday(milliseconds, false);
}

std::string NSString_formatToHumanReadableDateStrNeedConvertTodayAndYesterday(long long milliseconds,
                                                                             bool needConvertTodayAndYesterday) {
    const long long seconds = milliseconds / 1000;
    std::string format = "%Y-%m-%d %H:%M";
    if (needConvertTodayAndYesterday) {
        const double now = KVClock::wallNow();
        const auto date = localTime(seconds);
        const auto today = localTime(now);
        const auto yesterday = localTime(now - 86400);
        // Today is tested before yesterday, and a time that cannot be converted fails both tests
        // and keeps the full date format.
        if (date && today && sameLocalDay(*date, *today)) {
            format = "%H:%M";
        } else if (date && yesterday && sameLocalDay(*date, *yesterday)) {
            format = "昨天 %H:%M";
        }
    }
    // The dashes are swapped after formatting, so "2024-01-02 03:04" reads "2024.01.02 03:04"; the
    // two short formats contain none.
    return replaceAll(NSString_dateInFormat(seconds, format), "-", ".");
}

std::string NSString_dateInFormat(long long seconds, const std::string& format) {
    const auto tm = localTime(seconds);
    if (!tm) return "";
    char buffer[80];
    const size_t written = std::strftime(buffer, sizeof buffer, format.c_str(), &*tm);
    // strftime returns 0 when the result does not fit the 80 bytes, and the buffer's content is
    // then undefined, so it must not be read.
    if (written == 0) return "";
    return std::string(buffer, written);
}

std::optional<std::string> NSString_hideMobileNumber(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::u16string units = NSStringToUTF16(*text);
    const size_t length = units.size();
    if (length <= 4) return text;
    // The last four units stay readable in both cases. Six units "123456" become "**3456"; from
    // eight on, just the four before the last four are masked, so "12345678901" becomes
    // "123****8901".
    if (length < 8) {
        units.replace(0, length - 4, std::u16string(length - 4, u'*'));
    } else {
        units.replace(length - 8, 4, u"****");
    }
    return NSStringFromUTF16(units);
}

namespace {

// Takes one non-empty user-visible character and decides mostly by its first code point; front()
// on an empty view would be undefined.
bool isEmojiSequence(std::u16string_view sequence) {
    const char16_t u = sequence.front();
    if (u >= 0xD800 && u <= 0xDBFF) {
        if (sequence.size() < 2) return false;  // a lone high surrogate stays
        const char16_t low = sequence[1];
        if (low < 0xDC00 || low > 0xDFFF) return false;
        // Joins the surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600, which lies in the first range.
        const char32_t c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00);
        return (c >= 0x1D000 && c <= 0x1F77F) || (c >= 0x1F900 && c <= 0x1F9FF);
    }
    // A digit alone is ordinary text; followed by further units in the same character, as in a
    // keycap, it counts as emoji.
    if (u >= u'1' && u <= u'9') return sequence.size() > 1;
    if ((u >= 0x2100 && u <= 0x27FF) || (u >= 0x2B05 && u <= 0x2B07) || (u >= 0x2934 && u <= 0x2935) ||
        (u >= 0x3297 && u <= 0x3299)) {
        return true;
    }
    switch (u) {
        case 0x2B1B: case 0x2B1C: case 0x2B50: case 0x2B55: case 0x3030: case 0x303D: case 0x00A9: case 0x00AE:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string NSString_removeEmojiInString(const std::string& text) {
    const std::u16string units = NSStringToUTF16(text);
    if (units.empty()) return text;
    UErrorCode status = U_ZERO_ERROR;
    // The smart pointer closes the iterator on every way out. The iterator reads from units while
    // it runs, so that string must stay alive and unchanged until the loop ends.
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(
        ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(units.data()),
                  static_cast<int32_t>(units.size()), &status),
        &ubrk_close);
    if (U_FAILURE(status) || !breaks) return text;
    std::u16string kept;
    int32_t start = ubrk_first(breaks.get());
    // Start and end enclose one grapheme cluster at a time. Keeping or dropping it whole leaves no
    // stray joiners or modifiers behind.
    for (int32_t end = ubrk_next(breaks.get()); end != UBRK_DONE; start = end, end = ubrk_next(breaks.get())) {
        const std::u16string_view sequence(units.data() + start, static_cast<size_t>(end - start));
        if (!isEmojiSequence(sequence)) kept += sequence;
    }
    return NSStringFromUTF16(kept);
}

// ------------------------------------------------------------------ text helpers

std::string removeLastZeroString(const std::string& text) {
    // "500000" becomes "5" and "000" becomes empty, which the price formatter reads as no decimals
    // at all.
    const size_t last = text.find_last_not_of('0');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string encryptPhone(const std::string& text) {
    std::u16string units = NSStringToUTF16(text);
    if (units.size() <= 3) return text;
    // Units 3 to 6 are masked as far as they exist: "12345" becomes "123**". Up to three units
    // there is nothing to mask.
    for (size_t i = 3; i <= 6 && i < units.size(); ++i) units[i] = u'*';
    return NSStringFromUTF16(units);
}

std::string encryptEMailAccount(const std::string& text) {
    const std::u16string units = NSStringToUTF16(text);
    const size_t at = units.find(u'@');
    if (at == std::u16string::npos || at <= 2) return text;
    std::u16string masked;
    masked += units[0];
    masked += u"****";
    // Starting one unit before the "@" keeps the last unit of the local part: "abcd@host" becomes
    // "a****d@host". The mask has four stars whatever the length.
    masked += units.substr(at - 1);
    return NSStringFromUTF16(masked);
}

std::string encryptAccount(const std::string& text) {
    if (isValidEmailAddress(text)) {
        // An account whose local part is a phone number is masked like one; its eleven digits
        // cover units 3 to 6, so the part from the "@" on is untouched.
        const std::string local = text.substr(0, text.find('@'));
        return isValidPhoneNumber(local) ? encryptPhone(text) : encryptEMailAccount(text);
    }
    if (isValidPhoneNumber(text)) return encryptPhone(text);
    return text;
}

std::string substringByAddingEllipsisWithMaxLength(const std::string& text, size_t maxLength) {
    if (NSStringLength(text) <= maxLength) return text;
    // The ellipsis comes on top of the limit, so a shortened text is up to three units longer than
    // maxLength.
    return NSStringSubstringToIndex(text, maxLength) + "...";
}

std::string shareToWeiboString(const std::string& text, const std::string& link) {
    double weight = 0;
    // Units below 256 weigh half and others one, so "ab岚" weighs 2; the sum is rounded up
    // afterwards.
    for (char16_t unit : NSStringToUTF16(text)) weight += unit < 256 ? 0.5 : 1.0;
    long total = static_cast<long>(std::ceil(weight));
    if (NSStringHasPrefix(link, "http://") || NSStringHasPrefix(link, "https://")) {
        // A web link counts as 10 whatever its length; other link text counts half its units,
        // rounded up, so five units count 3.
        total += 10;
    } else {
        total += static_cast<long>((NSStringLength(link) + 1) / 2);
    }
    const std::string joined = text + link;
    // The weight only decides whether to cut. The cut itself counts units of text and link
    // together, so the link's end goes first.
    if (total > 140) return NSStringSubstringToIndex(joined, 140);
    return joined;
}

bool isValidEmailAddress(const std::string& text) {
    // Only the position of the first "@" matters: it may be neither the first nor the last byte.
    const size_t at = text.find('@');
    return at != std::string::npos && at != 0 && at != text.size() - 1;
}

bool isValidPhoneNumber(const std::string& text) { return JQRegexMatchesWhole("\\d{11}$", text); }

bool isComplexValidPhoneNumber(const std::string& text) {
    static const char* const kPatterns[] = {
        "^1(3[0-9]|5[0-35-9]|8[025-9])\\d{8}$",
        "^1(34[0-8]|705|(3[5-9]|4[07]|5[0127-9]|78|8[23478])\\d)\\d{7}$",
        "^1(709|(3[0-2]|4[135]|5[256]|8[56]|7[56])\\d)\\d{7}$",
        "^1((33|4[24689]|53|77|8[019])[0-9]|349|700)\\d{7}$",
        "^\\+861(3|5|8)\\d{9}$",
    };
    for (const char* pattern : kPatterns) {
        if (JQRegexMatchesWhole(pattern, text)) return true;
    }
    return false;
}

bool isContainString(const std::string& text, const std::string& other) {
    // The empty text needs its own test because find would report it at position 0.
    return !other.empty() && text.find(other) != std::string::npos;
}

bool isValidKelPassword(const std::string& text) {
    // Accepts the printable ASCII characters without the blank. An empty text passes, as no unit
    // fails.
    for (char16_t unit : NSStringToUTF16(text)) {
        if (unit < u'!' || unit > u'~') return false;
    }
    return true;
}

std::optional<json> json2Dic(const std::string& text) {
    if (text.empty()) return std::nullopt;
    json parsed = KVJSONParse(text);
    if (parsed.is_discarded() || !jq_dictionaryValue(parsed)) return std::nullopt;
    return parsed;
}

size_t numberOfLinesInString(const std::string& text) {
    // Counts separators plus one, so an empty text has one line. Each separator unit counts by
    // itself, which makes "\r\n" add two.
    size_t lines = 1;
    for (char16_t unit : NSStringToUTF16(text)) {
        if ((unit >= 0x0A && unit <= 0x0D) || unit == 0x85 || unit == 0x2028 || unit == 0x2029) ++lines;
    }
    return lines;
}

// ------------------------------------------------------------------ dictionaries

std::optional<std::string> stringValue(const json& dictionary) {
    if (!dictionary.is_object()) return std::nullopt;
    // Invalid UTF-8 is replaced in the output instead of making dump throw.
    return dictionary.dump(-1, ' ', false, json::error_handler_t::replace);
}

// ------------------------------------------------------------------ dates

bool isToday(double date) {
    const auto day = localTime(date);
    const auto today = localTime(KVClock::wallNow());
    return day && today && sameLocalDay(*day, *today);
}

long NSDate_daysBetweenDate(double fromDate, double toDate) {
    const auto from = localTime(fromDate);
    const auto to = localTime(toDate);
    if (!from || !to) return 0;
    // Compares calendar days, not elapsed time: 23:59 to 00:01 the next day is 1. The result is
    // negative when toDate falls on an earlier day.
    return static_cast<long>(localDayNumber(*to) - localDayNumber(*from));
}
