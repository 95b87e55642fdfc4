/*
 * Writes dates as text and reads them back by a pattern of letters such as "yyyy-MM-dd", and
 * separately parses the date forms used in HTTP headers. Both pattern directions split the format
 * with tokenize and walk the tokens in order. Writing computes the fields once and then prints
 * them; reading only collects fields in the loop and combines them afterwards, because an era, a
 * day-half marker or a zone may follow the fields it changes. The HTTP parser uses no formatter
 * state, only the English name tables and a small cursor over the text.
 */
#include "Foundation/NSDateFormatter.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "Foundation/KVCivilTime.h"
#include "Dispatch/Dispatch.h"

namespace {

using namespace kv::civil;

// The month tables are indexed by month - 1 and serve both writing and reading, so their order
// must not change.
constexpr std::array<const char*, 12> kMonthsFull = {"January", "February", "March",     "April",   "May",      "June",
                                                     "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 12> kMonthsShort = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 12> kMonthsZhFull = {"一月", "二月", "三月", "四月",   "五月",   "六月",
                                                       "七月", "八月", "九月", "十月", "十一月", "十二月"};
constexpr std::array<const char*, 12> kMonthsZhShort = {"1月", "2月", "3月", "4月",  "5月",  "6月",
                                                        "7月", "8月", "9月", "10月", "11月", "12月"};
// The day tables start with Sunday, matching the index that weekday() gives.
constexpr std::array<const char*, 7> kDaysFull = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 7> kDaysShort = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 7> kDaysZhFull = {"星期日", "星期一", "星期二", "星期三",
                                                    "星期四", "星期五", "星期六"};
constexpr std::array<const char*, 7> kDaysZhShort = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};

// A piece of the pattern: either literal text or a run of one letter, with count as the length of
// the run. "yyyy" is field 'y' with count 4.
struct Token {
    char field = 0;  // 0: literal
    int count = 0;
    std::string literal;
};

bool isPatternLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Splits a pattern into tokens. A change of letter ends a run, so "yyyyMMdd" gives three tokens
// with nothing between them.
std::vector<Token> tokenize(std::string_view f) {
    std::vector<Token> tokens;
    // Adds to the previous token if that is a literal too, so neighbouring literal pieces become
    // one.
    auto addLiteral = [&](std::string_view text) {
        if (tokens.empty() || tokens.back().field != 0) tokens.push_back({});
        tokens.back().literal += text;
    };
    for (size_t i = 0; i < f.size();) {
        const char c = f[i];
        if (c == '\'') {
            // Two quotes outside quoted text stand for one quote character.
            if (i + 1 < f.size() && f[i + 1] == '\'') {
                addLiteral("'");
                i += 2;
                continue;
            }
            std::string text;
            size_t j = i + 1;
            // Copies quoted text up to the closing quote, reading a doubled quote as one:
            // 'o''clock' gives o'clock. Without a closing quote the text runs to the end of the
            // pattern.
            for (; j < f.size(); ++j) {
                if (f[j] == '\'') {
                    if (j + 1 < f.size() && f[j + 1] == '\'') {
                        text += '\'';
                        ++j;
                    } else {
                        break;
                    }
                } else {
                    text += f[j];
                }
            }
            addLiteral(text);
            i = j + 1;
        } else if (isPatternLetter(c)) {
            size_t j = i;
            while (j < f.size() && f[j] == c) ++j;
            tokens.push_back({c, static_cast<int>(j - i), {}});
            i = j;
        } else {
            addLiteral(f.substr(i, 1));
            ++i;
        }
    }
    return tokens;
}

// Matches every identifier that begins with "zh", whatever script or region follows.
bool isChinese(const NSLocale& locale) { return locale.localeIdentifier().rfind("zh", 0) == 0; }

// The width counts digits without the sign and is a minimum: pad(-5, 2) is "-05" and pad(2024, 2)
// stays "2024".
std::string pad(int64_t value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

// "+0800" (basic) or "+08:00" (extended); seconds are not shown.
std::string offsetText(int offset, bool extended) {
    // The sign is written separately, so the divisions work on a positive number: -19800 gives
    // "-", 5 hours and 30 minutes.
    const int a = std::abs(offset);
    return std::string(offset < 0 ? "-" : "+") + pad(a / 3600, 2) + (extended ? ":" : "") + pad(a / 60 % 60, 2);
}

// Localized GMT: "GMT", "GMT+8", "GMT+5:30" (short) or "GMT+08:00" (long).
std::string gmtText(int offset, bool longForm) {
    if (offset == 0) return "GMT";
    if (longForm) return "GMT" + offsetText(offset, true);
    const int a = std::abs(offset);
    std::string s = std::string("GMT") + (offset < 0 ? "-" : "+") + std::to_string(a / 3600);
    if (a / 60 % 60) s += ":" + pad(a / 60 % 60, 2);
    return s;
}

// Tells which fields are written as digits, which the parser needs for fields that touch. Months
// are numbers up to two letters and names from three.
bool isNumericField(const Token& t) {
    switch (t.field) {
        case 'y': case 'd': case 'D': case 'H': case 'h': case 'K': case 'k': case 'm': case 's': case 'S':
            return true;
        case 'M': case 'L':
            return t.count <= 2;
        default:
            return false;
    }
}

// Case-insensitive (ASCII) match of one of names at s[i]; longest wins.
int matchName(std::string_view s, size_t& i, const char* const* names, size_t n) {
    // The position i moves only when a name matches, so a caller can try other names at the same
    // place.
    int best = -1;
    size_t bestLength = 0;
    for (size_t k = 0; k < n; ++k) {
        const std::string_view name = names[k];
        // Only a name longer than the best so far is worth comparing, which lets "公元前" win over
        // "公元" in either order.
        if (name.size() <= bestLength || s.size() - i < name.size()) continue;
        bool same = true;
        for (size_t j = 0; j < name.size() && same; ++j)
            same = std::tolower(static_cast<unsigned char>(s[i + j])) == std::tolower(static_cast<unsigned char>(name[j]));
        if (same) {
            best = static_cast<int>(k);
            bestLength = name.size();
        }
    }
    if (best >= 0) i += bestLength;
    return best;
}

// Tries several lists whose equal indexes mean the same thing and keeps the longest match.
// Otherwise "March" could be taken as "Mar", and "ch" would fail against the rest of the pattern.
// Returns -1 and leaves i in place when nothing matches.
template <size_t N>
int matchAny(std::string_view s, size_t& i, std::initializer_list<const std::array<const char*, N>*> lists) {
    int best = -1;
    size_t bestEnd = i;
    for (const auto* list : lists) {
        size_t j = i;
        const int k = matchName(s, j, list->data(), N);
        if (k >= 0 && j > bestEnd) {
            best = k;
            bestEnd = j;
        }
    }
    i = bestEnd;
    return best;
}

// Reads at most maxDigits digits and leaves further ones for the next field, which is how
// "20240131" gets divided. With too few digits it fails without moving i or writing the value.
std::optional<int> readDigits(std::string_view s, size_t& i, size_t minDigits, size_t maxDigits, int64_t* value,
                              size_t* count = nullptr) {
    size_t n = 0;
    int64_t v = 0;
    while (i + n < s.size() && n < maxDigits && std::isdigit(static_cast<unsigned char>(s[i + n]))) {
        v = v * 10 + (s[i + n] - '0');
        ++n;
    }
    if (n < minDigits || n == 0) return std::nullopt;
    i += n;
    *value = v;
    if (count) *count = n;
    return static_cast<int>(n);
}

// A zone written as "Z", "GMT", "UTC", "UT" (optionally followed by an
// offset), or "+hh", "+hhmm", "+hh:mm", "+h".
std::optional<int> readZone(std::string_view s, size_t& i) {
    if (i < s.size() && s[i] == 'Z') {
        ++i;
        return 0;
    }
    bool named = false;
    // "UTC" has to be tried before "UT", or its "C" would be left over.
    for (std::string_view prefix : {"GMT", "UTC", "UT"}) {
        if (s.substr(i, prefix.size()) == prefix) {
            i += prefix.size();
            named = true;
            break;
        }
    }
    // A name without a sign after it means offset zero; without a name there is no zone here.
    if (i >= s.size() || (s[i] != '+' && s[i] != '-')) {
        if (named) return 0;
        return std::nullopt;
    }
    const int sign = s[i] == '-' ? -1 : 1;
    size_t j = i + 1;
    int64_t h = 0, m = 0;
    size_t hourDigits = 0;
    if (!readDigits(s, j, 1, 2, &h, &hourDigits)) return std::nullopt;
    // Minutes are read after a two-digit hour or after a name: "+0530" and "GMT+5:30" both give
    // 19800, while a bare "+5" ends after the hour.
    if (hourDigits == 2 || named) {
        size_t k = j;
        if (k < s.size() && s[k] == ':') ++k;
        int64_t mm;
        if (readDigits(s, k, 2, 2, &mm)) {
            m = mm;
            // The position moves past a colon only if two minute digits follow it, so a colon
            // belonging to the pattern is left alone.
            j = k;
        }
    }
    if (h > 18 || m > 59) return std::nullopt;
    i = j;
    return sign * static_cast<int>(h * 3600 + m * 60);
}

}  // namespace

NSDateFormatter::NSDateFormatter() : timeZone_(NSTimeZone::localTimeZone()) {}

// Moves the instant to local time in whole milliseconds, derives all fields from that one number
// and then prints token by token. Letters without a meaning here are copied as they stand.
std::string NSDateFormatter::stringFromDate(double date) const {
    const bool zh = isChinese(locale_);
    const int64_t whole = clampedSeconds(date);
    if (static_cast<double>(whole) != std::floor(date)) date = static_cast<double>(whole);  // NaN or out of range
    const int offset = timeZone_.secondsFromGMTForDate(date);
    // Rounding down keeps times before 1970 right: -0.5 becomes -500 ms, which at offset zero is
    // 23:59:59.500 on the day before. Digits beyond milliseconds are cut, not rounded.
    const auto utcMillis = static_cast<int64_t>(std::floor(date * 1000.0));
    const int64_t localMillis = utcMillis + static_cast<int64_t>(offset) * 1000;
    const int64_t days = floorDiv(localMillis, 86400000);
    const int64_t msOfDay = localMillis - days * 86400000;
    const Date civil = civilFromDays(days);
    const int hour = static_cast<int>(msOfDay / 3600000);
    const int minute = static_cast<int>(msOfDay / 60000 % 60);
    const int second = static_cast<int>(msOfDay / 1000 % 60);
    const int millis = static_cast<int>(msOfDay % 1000);
    const int wday = weekday(days);
    // The calendar arithmetic has a year 0, which is written as 1 BC; year -1 is 2 BC.
    const int64_t yearOfEra = civil.year > 0 ? civil.year : 1 - civil.year;

    std::string out;
    for (const Token& t : tokenize(format_)) {
        const int n = t.count;
        switch (t.field) {
            case 0: out += t.literal; break;
            case 'G':
                if (zh) out += civil.year > 0 ? "公元" : "公元前";
                else out += n <= 3 ? (civil.year > 0 ? "AD" : "BC") : (civil.year > 0 ? "Anno Domini" : "Before Christ");
                break;
            // Two letters print the last two digits, so 2024 gives "24". Other counts are a
            // minimum width: "y" gives "2024", and "yyyy" gives "0033" for year 33.
            case 'y': out += n == 2 ? pad(yearOfEra % 100, 2) : pad(yearOfEra, n); break;
            case 'M':
            case 'L':
                if (n <= 2) out += pad(civil.month, n);
                else if (zh) out += (n == 3 ? kMonthsZhShort : kMonthsZhFull)[civil.month - 1];
                else if (n == 3) out += kMonthsShort[civil.month - 1];
                else if (n == 4) out += kMonthsFull[civil.month - 1];
                else out += kMonthsFull[civil.month - 1][0];
                break;
            case 'd': out += pad(civil.day, n); break;
            // February 1st is 31 days after January 1st, so it prints as 32.
            case 'D': out += pad(days - daysFromCivil(civil.year, 1, 1) + 1, n); break;
            case 'E':
                if (zh) out += (n == 4 ? kDaysZhFull : kDaysZhShort)[wday];
                else if (n == 4) out += kDaysFull[wday];
                else if (n == 5) out += kDaysFull[wday][0];
                else out += kDaysShort[wday];
                break;
            case 'a': out += zh ? (hour < 12 ? "上午" : "下午") : (hour < 12 ? "AM" : "PM"); break;
            // The four hour letters differ in range: midnight is 0 for 'H', 24 for 'k', 12 for 'h'
            // and 0 for 'K', and 13:00 is 13, 13, 1 and 1.
            case 'H': out += pad(hour, n); break;
            case 'k': out += pad(hour == 0 ? 24 : hour, n); break;
            case 'h': out += pad(hour % 12 == 0 ? 12 : hour % 12, n); break;
            case 'K': out += pad(hour % 12, n); break;
            case 'm': out += pad(minute, n); break;
            case 's': out += pad(second, n); break;
            case 'S': {
                // The digits are those after the decimal point, so they are cut or extended on the
                // right: 7 ms is "007", which gives "0" for "S" and "0070" for "SSSS".
                std::string digits = pad(millis, 3);
                if (n <= 3) digits.resize(static_cast<size_t>(n));
                else digits.append(static_cast<size_t>(n - 3), '0');
                out += digits;
                break;
            }
            case 'Z':
                // At eight hours east this prints "+0800" for up to three letters, "GMT+08:00" for
                // four and "+08:00" for five.
                if (n <= 3) out += offsetText(offset, false);
                else if (n == 4) out += gmtText(offset, true);
                else out += offset == 0 ? "Z" : offsetText(offset, true);
                break;
            case 'z': out += gmtText(offset, n >= 4); break;
            case 'X':
            case 'x': {
                // This is the only difference between the two letters: 'x' writes a zero offset in
                // digits.
                if (t.field == 'X' && offset == 0) {
                    out += 'Z';
                    break;
                }
                const bool extended = n == 3 || n == 5;
                std::string text = offsetText(offset, extended);
                // A single letter drops the minutes when they are zero: "+0800" becomes "+08", but
                // "+0530" stays whole.
                if (n == 1 && offset % 3600 == 0) text.resize(3);
                out += text;
                break;
            }
            default: out.append(static_cast<size_t>(n), t.field); break;
        }
    }
    return out;
}

// Consumes the text token by token and fails at the first mismatch. The position i only moves over
// text that was matched, so it stays within the string and the substr calls cannot throw.
std::optional<double> NSDateFormatter::dateFromString(std::string_view s) const {
    const auto tokens = tokenize(format_);
    // Fields missing from the pattern keep these values: a bare time falls on January 1st, 2000, a
    // bare date at midnight.
    int64_t year = 2000;
    int month = 1, day = 1, dayOfYear = 0;
    bool haveMonthOrDay = false, bc = false;
    int hour = 0, minute = 0, second = 0;
    char hourField = 0;
    // Empty means that no marker was read, which is treated differently from AM further down.
    std::optional<bool> pm;
    double fraction = 0;
    std::optional<int> zone;

    size_t i = 0;
    for (size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        if (t.field == 0) {
            if (s.substr(i, t.literal.size()) != t.literal) return std::nullopt;
            i += t.literal.size();
            continue;
        }
        // Runs of numeric fields ("yyyyMMdd") take exactly their width.
        const bool adjacent = isNumericField(t) && ((k + 1 < tokens.size() && isNumericField(tokens[k + 1])) ||
                                                    (k > 0 && isNumericField(tokens[k - 1])));
        // A field standing alone accepts 1 to 10 digits whatever its letter count, so "dd" also
        // reads "5".
        size_t maxDigits = 10;
        // In "yyyyMMdd" the year takes exactly 4 digits and the others 2 each, so "20240131" gives
        // 2024, 1 and 31. A single 'y' next to another number still takes 4.
        if (adjacent) maxDigits = t.field == 'y' && t.count != 2 ? std::max(4, t.count) : static_cast<size_t>(t.count);
        const size_t minDigits = adjacent ? maxDigits : 1;
        int64_t v = 0;
        size_t digits = 0;
        switch (t.field) {
            case 'G': {
                static constexpr std::array<const char*, 4> eras = {"BC", "AD", "Before Christ", "Anno Domini"};
                static constexpr std::array<const char*, 4> zhEras = {"公元前", "公元", "", ""};
                const int e = matchAny<4>(s, i, {&eras, &zhEras});
                if (e < 0) return std::nullopt;
                // BC stands at the even indexes, AD at the odd ones.
                bc = e == 0 || e == 2;
                break;
            }
            case 'y':
                if (!readDigits(s, i, minDigits, maxDigits, &v, &digits)) return std::nullopt;
                year = v;
                if (t.count == 2 && digits == 2) {
                    // Two digits are placed in the 100 years that start 80 years before the
                    // current one. In 2024 that start is 1944: "50" gives 1950, while "30" gives
                    // 1930, which is too early and becomes 2030. Under "yy", a year written with
                    // more digits is taken as it is.
                    const int64_t now = clampedSeconds(KVClock::wallNow());
                    const int64_t start = civilFromDays(floorDiv(now, 86400)).year - 80;
                    year = floorDiv(start, 100) * 100 + v;
                    if (year < start) year += 100;
                }
                break;
            case 'M':
            case 'L':
                // Remembers that a month or day was given, since these take priority over a day of
                // the year.
                haveMonthOrDay = true;
                if (t.count <= 2) {
                    if (!readDigits(s, i, minDigits, maxDigits, &v)) return std::nullopt;
                    if (v < 1 || v > 12) return std::nullopt;
                    month = static_cast<int>(v);
                } else {
                    // Names are accepted in English and Chinese, long or short, whatever the
                    // formatter's locale.
                    const int m = matchAny<12>(s, i, {&kMonthsFull, &kMonthsShort, &kMonthsZhFull, &kMonthsZhShort});
                    if (m < 0) return std::nullopt;
                    month = m + 1;
                }
                break;
            case 'd':
                haveMonthOrDay = true;
                // Only the general limit; the length of the actual month is checked after the
                // loop, when the year is known as well.
                if (!readDigits(s, i, minDigits, maxDigits, &v) || v < 1 || v > 31) return std::nullopt;
                day = static_cast<int>(v);
                break;
            case 'D':
                if (!readDigits(s, i, minDigits, maxDigits, &v) || v < 1 || v > 366) return std::nullopt;
                dayOfYear = static_cast<int>(v);
                break;
            case 'E':
                // The weekday is read and checked for form; the date decides.
                if (matchAny<7>(s, i, {&kDaysFull, &kDaysShort, &kDaysZhFull, &kDaysZhShort}) < 0) return std::nullopt;
                break;
            case 'a': {
                static constexpr std::array<const char*, 4> marks = {"AM", "PM", "上午", "下午"};
                const int a = matchAny<4>(s, i, {&marks});
                if (a < 0) return std::nullopt;
                // The afternoon marks stand at the odd indexes.
                pm = a == 1 || a == 3;
                break;
            }
            case 'H': case 'k': case 'h': case 'K': {
                if (!readDigits(s, i, minDigits, maxDigits, &v)) return std::nullopt;
                // Each hour letter has its own range: 0-23 for 'H', 1-24 for 'k', 1-12 for 'h' and
                // 0-11 for 'K'.
                const int lo = t.field == 'k' || t.field == 'h' ? 1 : 0;
                const int hi = t.field == 'H' ? 23 : t.field == 'k' ? 24 : t.field == 'h' ? 12 : 11;
                if (v < lo || v > hi) return std::nullopt;
                hour = static_cast<int>(v);
                hourField = t.field;
                break;
            }
            case 'm':
                if (!readDigits(s, i, minDigits, maxDigits, &v) || v > 59) return std::nullopt;
                minute = static_cast<int>(v);
                break;
            case 's':
                if (!readDigits(s, i, minDigits, maxDigits, &v) || v > 59) return std::nullopt;
                second = static_cast<int>(v);
                break;
            case 'S':
                if (!readDigits(s, i, minDigits, adjacent ? maxDigits : 9, &v, &digits)) return std::nullopt;
                // The number of digits read sets the scale: "5" is 0.5 and "050" is 0.05.
                fraction = static_cast<double>(v) / std::pow(10.0, static_cast<double>(digits));
                break;
            case 'Z': case 'z': case 'X': case 'x':
                // A zone in the text takes the place of the formatter's own.
                zone = readZone(s, i);
                if (!zone) return std::nullopt;
                break;
            default: {
                // Letters without a meaning must appear in the text unchanged, just as
                // stringFromDate writes them.
                const std::string letters(static_cast<size_t>(t.count), t.field);
                if (s.substr(i, letters.size()) != letters) return std::nullopt;
                i += letters.size();
                break;
            }
        }
    }
    // The whole text must be used up, so trailing spaces make it fail.
    if (i != s.size()) return std::nullopt;

    // Goes back to a count with a year 0: 1 BC is 0 and 44 BC is -43. The leap-year checks below
    // need this form, so it comes first.
    if (bc) year = 1 - year;
    if (dayOfYear) {
        if (dayOfYear > (isLeap(year) ? 366 : 365)) return std::nullopt;
        // Day 60 of 2024 becomes February 29th. If the text also gave a month or day, those stand
        // and the day of the year has only been checked for range.
        if (!haveMonthOrDay) {
            const Date d = civilFromDays(daysFromCivil(year, 1, 1) + dayOfYear - 1);
            month = d.month;
            day = d.day;
        }
    }
    // Refuses dates such as February 30th instead of carrying them into March.
    if (day > daysInMonth(year, month)) return std::nullopt;
    // Hour 24 is midnight at the start of the same day, as stringFromDate writes it.
    if (hourField == 'k' && hour == 24) hour = 0;
    // The remainder turns 12 AM into 0 and 12 PM into 12. A marker beside a 24-hour field has no
    // effect.
    if ((hourField == 'h' || hourField == 'K') && pm) hour = hour % 12 + (*pm ? 12 : 0);
    else if (hourField == 'h') hour %= 12;  // "12" without a marker is just after midnight

    const double local = static_cast<double>(daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second);
    // Without a zone in the text, the formatter's zone finds the offset from the wall time, since
    // the instant is not known yet.
    const int offset = zone ? *zone : timeZone_.secondsFromGMTForLocalTime(local);
    return local - offset + fraction;
}

// ------------------------------------------------------------ HTTP dates

namespace {

// A read position over the text for the HTTP parser. Its readers can consume characters before
// they report failure, so the parser gives up on the first failure and does not retry.
class Cursor {
public:
    explicit Cursor(std::string_view s) : s_(s) {}
    bool done() const { return i_ >= s_.size(); }
    // The end reads as a zero character, so callers can test for a letter or sign without asking
    // done() first.
    char peek() const { return done() ? '\0' : s_[i_]; }
    void next() { ++i_; }
    // Returns how many were skipped, so callers can treat zero as a missing separator.
    size_t skipSpaces() {
        const size_t start = i_;
        while (!done() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
        return i_ - start;
    }
    std::string letters() {
        std::string w;
        while (!done() && std::isalpha(static_cast<unsigned char>(s_[i_]))) w += s_[i_++];
        return w;
    }
    std::optional<int> digits(size_t minCount, size_t maxCount, size_t* count = nullptr) {
        int64_t v;
        if (!readDigits(s_, i_, minCount, maxCount, &v, count)) return std::nullopt;
        // Refuse a longer run than allowed ("123" for a two-digit field).
        if (!done() && std::isdigit(static_cast<unsigned char>(s_[i_]))) return std::nullopt;
        return static_cast<int>(v);
    }
    bool expect(char c) {
        if (peek() != c) return false;
        ++i_;
        return true;
    }

private:
    std::string_view s_;
    size_t i_ = 0;
};

// Compares whole words, unlike matchName, which accepts a name at the start of longer text.
int indexIgnoringCase(const std::string& word, const char* const* names, size_t n) {
    for (size_t k = 0; k < n; ++k) {
        const std::string_view name = names[k];
        if (name.size() != word.size()) continue;
        bool same = true;
        for (size_t j = 0; j < name.size() && same; ++j)
            same = std::tolower(static_cast<unsigned char>(word[j])) == std::tolower(static_cast<unsigned char>(name[j]));
        if (same) return static_cast<int>(k);
    }
    return -1;
}

bool isWeekdayName(const std::string& word) {
    return indexIgnoringCase(word, kDaysShort.data(), 7) >= 0 || indexIgnoringCase(word, kDaysFull.data(), 7) >= 0;
}

std::optional<int> monthNamed(const std::string& word) {
    const int m = indexIgnoringCase(word, kMonthsShort.data(), 12);
    if (m < 0) return std::nullopt;
    return m + 1;
}

// Gives the offset in seconds east of UTC from a signed four-digit number or a known name. A
// missing or unknown zone makes the date invalid.
std::optional<int> httpZone(Cursor& c) {
    if (c.peek() == '+' || c.peek() == '-') {
        const int sign = c.peek() == '-' ? -1 : 1;
        c.next();
        size_t n = 0;
        auto v = c.digits(4, 4, &n);
        if (!v || *v / 100 > 23 || *v % 100 > 59) return std::nullopt;
        // "+0530" is read as 530: 530 / 100 = 5 hours and 530 % 100 = 30 minutes, 19800 seconds.
        return sign * (*v / 100 * 3600 + *v % 100 * 60);
    }
    const std::string name = c.letters();
    static const std::pair<const char*, int> kZones[] = {
        {"GMT", 0},         {"UT", 0},          {"UTC", 0},         {"Z", 0},           {"EST", -5 * 3600},
        {"EDT", -4 * 3600}, {"CST", -6 * 3600}, {"CDT", -5 * 3600}, {"MST", -7 * 3600}, {"MDT", -6 * 3600},
        {"PST", -8 * 3600}, {"PDT", -7 * 3600},
    };
    for (const auto& [zoneName, offset] : kZones) {
        const char* names[] = {zoneName};
        if (indexIgnoringCase(name, names, 1) == 0) return offset;
    }
    return std::nullopt;
}

// Reads "hh:mm" with optional or required seconds. The outputs may be partly written when it
// returns false, so use them only after true.
bool readTime(Cursor& c, int& h, int& m, int& s, bool secondsRequired) {
    auto hh = c.digits(1, 2);
    if (!hh || !c.expect(':')) return false;
    auto mm = c.digits(2, 2);
    if (!mm) return false;
    h = *hh;
    m = *mm;
    s = 0;
    if (c.expect(':')) {
        auto ss = c.digits(2, 2);
        if (!ss) return false;
        s = *ss;
    } else if (secondsRequired) {
        return false;
    }
    // Second 60 is allowed for leap seconds; the sum in the caller then makes it the first second
    // of the next minute.
    return h <= 23 && m <= 59 && s <= 60;
}

}  // namespace

// Tells the three date forms apart by their separators, reads the fields into shared variables and
// joins them at the end.
std::optional<double> KVParseRFC822Date(std::string_view string) {
    Cursor c(string);
    c.skipSpaces();
    int day = 0, month = 0, hour = 0, minute = 0, second = 0, offset = 0;
    int64_t year = 0;
    bool asctime = false;
    // The weekday may be left out. If present it must be a real name, but it is not compared with
    // the date.
    if (std::isalpha(static_cast<unsigned char>(c.peek()))) {
        if (!isWeekdayName(c.letters())) return std::nullopt;
        // A comma after the weekday announces the day of the month, a bare space the form that
        // continues with the month name.
        if (c.expect(',')) c.skipSpaces();
        else if (c.skipSpaces()) asctime = true;
        else return std::nullopt;
    }
    if (asctime) {
        // "Sun Nov  6 08:49:37 1994"
        auto m = monthNamed(c.letters());
        if (!m || !c.skipSpaces()) return std::nullopt;
        auto d = c.digits(1, 2);
        // This form carries no zone, so offset stays 0 and the time is read as UTC.
        if (!d || !c.skipSpaces() || !readTime(c, hour, minute, second, true) || !c.skipSpaces()) return std::nullopt;
        auto y = c.digits(4, 4);
        if (!y) return std::nullopt;
        month = *m;
        day = *d;
        year = *y;
    } else {
        // "06 Nov 1994 08:49:37 GMT" or "06-Nov-94 08:49:37 GMT"
        auto d = c.digits(1, 2);
        if (!d) return std::nullopt;
        // The first separator decides for the whole date: after a dash the second one must be a
        // dash too, and the seconds become mandatory.
        const bool dashed = c.expect('-');
        if (!dashed && !c.skipSpaces()) return std::nullopt;
        auto m = monthNamed(c.letters());
        if (!m) return std::nullopt;
        if (dashed ? !c.expect('-') : !c.skipSpaces()) return std::nullopt;
        size_t yearDigits = 0;
        auto y = c.digits(2, 4, &yearDigits);
        if (!y) return std::nullopt;
        if (!c.skipSpaces() || !readTime(c, hour, minute, second, dashed) || !c.skipSpaces()) return std::nullopt;
        auto z = httpZone(c);
        if (!z) return std::nullopt;
        day = *d;
        month = *m;
        year = *y;
        // Two digits below 50 belong to 2000 and later, so "37" is 2037 and "94" is 1994. Three
        // digits count from 1900: "103" is 2003.
        if (yearDigits == 2) year += year < 50 ? 2000 : 1900;
        else if (yearDigits == 3) year += 1900;
        offset = *z;
    }
    c.skipSpaces();
    if (!c.done()) return std::nullopt;
    // Also protects the day count below, which would quietly turn November 31st into December 1st.
    if (day < 1 || day > daysInMonth(year, month)) return std::nullopt;
    const int64_t local = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    // East of UTC the local clock is ahead, so the offset is subtracted: 08:49:37 at "+0100" is
    // 07:49:37 UTC.
    return static_cast<double>(local - offset);
}
