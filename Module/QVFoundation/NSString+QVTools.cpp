/*
 * Validates input by regular expression, derives Latin letters from Chinese text and formats time
 * spans. Two separate routes lead to Latin letters: single characters are looked up in a prebuilt
 * table, while whole texts go through one shared ICU transliterator behind a lock. Grouping builds
 * on the table route: it takes each text's first letter, collects the texts in buckets and sorts
 * every bucket by locale.
 */
#include "QVFoundation/NSString+QVTools.h"

#include <unicode/coll.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "JQFoundation/JQRegularExpression.h"
#include "Foundation/NSString.h"

// ------------------------------------------------------------------ emptiness and validators

bool qv_empityString(const std::string& text) { return text.empty(); }

bool validateEmail(const std::string& text) {
    return JQRegexMatchesWhole("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}", text);
}

bool validateMobile(const std::string& text) {
    // The class [^4,\D] is a double negative: after 15 it takes a digit other than 4. Eight more
    // digits follow the three-character start, 11 characters in all.
    return JQRegexMatchesWhole("^((17[0-9])|(13[0-9])|(15[^4,\\D])|(18[0,0-9]))\\d{8}$", text);
}

bool validateIdentityCard(const std::string& text) {
    if (text.empty()) return false;
    // 14 or 17 digits plus a final digit or X, so 15 or 18 characters. Only the shape is tested,
    // not a date or check digit.
    return JQRegexMatchesWhole("^(\\d{14}|\\d{17})(\\d|[xX])$", text);
}

// ------------------------------------------------------------------ pinyin

namespace {

constexpr char16_t kFirstIdeograph = 0x4E00;
constexpr char16_t kLastIdeograph = 0x9FA5;

// ICU's Han-Latin transliterator, built at its first use (building it takes
// about 100 ms) and used under one lock.
struct PinyinEngine {
    std::mutex mutex;
    std::unique_ptr<icu::Transliterator> toLatin;  // Han-Latin, combining marks stripped

    static PinyinEngine& shared() {
        // A function-local static is constructed once, even when several threads arrive here
        // together.
        static PinyinEngine engine;
        return engine;
    }

private:
    PinyinEngine() {
        UErrorCode status = U_ZERO_ERROR;
        // NFD splits an accented letter into its base and its marks so that the marks can be
        // removed: 女 becomes "nǚ", then "nu".
        toLatin.reset(icu::Transliterator::createInstance("Han-Latin; NFD; [:Nonspacing Mark:] Remove; NFC",
                                                          UTRANS_FORWARD, status));
        // An empty pointer tells pingYinStr to skip the transliteration.
        if (U_FAILURE(status)) toLatin.reset();
    }
};

char lowerLetter(UChar32 c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c);
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return 0;
}

}  // namespace

char QVPinyinFirstLetter(char16_t ideograph) {
    if (ideograph < kFirstIdeograph || ideograph > kLastIdeograph) return 0;
    // U+4E00 reads entry 0 and U+9FA5 entry 20901; the range check above keeps the subtraction
    // within the table.
    return kQVPinyinFirstLetters[ideograph - kFirstIdeograph];
}

std::optional<std::string> getLetterAtIndex(const std::string& text, size_t index) {
    const std::string trimmed = NSStringTrimWhitespaceAndNewlines(text);
    if (trimmed.empty()) return std::nullopt;
    const std::u16string units = NSStringToUTF16(trimmed);
    if (index >= units.size()) return std::nullopt;
    // The index counts UTF-16 units of the trimmed text. Half of a surrogate pair, as in an emoji,
    // is neither ideograph nor letter and ends as "#".
    const char16_t unit = units[index];
    char letter = QVPinyinFirstLetter(unit);
    if (letter == 0) letter = lowerLetter(unit);
    // '#' must not reach the case shift below, which would turn it into character 3.
    if (letter == 0 || letter == '#') return std::string("#");
    return std::string(1, static_cast<char>(letter - 'a' + 'A'));
}

std::optional<std::string> getFirstLetter(const std::string& text) { return getLetterAtIndex(text, 0); }

std::string pingYinStr(const std::string& text) {
    icu::UnicodeString value = icu::UnicodeString::fromUTF8(text);
    {
        PinyinEngine& engine = PinyinEngine::shared();
        // The lock covers just the shared transliterator; the steps after this block work on a
        // local value.
        std::lock_guard lock(engine.mutex);
        if (engine.toLatin) engine.toLatin->transliterate(value);
    }
    // The transliterator separates syllables with spaces, "bei jing"; spaces already in the text
    // go as well.
    value.findAndReplace(icu::UnicodeString(" "), icu::UnicodeString());
    // The root locale keeps the result independent of the device language; Turkish rules would
    // turn i into a dotted capital İ.
    value.toUpper(icu::Locale::getRoot());
    std::string out;
    value.toUTF8String(out);
    return out;
}

// ------------------------------------------------------------------ grouping

nlohmann::json arrayWithPinYinFirstLetterFormat(const std::vector<std::string>& texts) {
    nlohmann::json result = nlohmann::json::array();
    if (texts.empty()) return result;

    std::map<char, std::vector<std::string>> buckets;  // '#' sorts before 'A'
    for (const auto& text : texts) {
        // A blank text has no letter and enters no bucket. The text is stored as given, not
        // trimmed.
        if (auto letter = getFirstLetter(text)) buckets[(*letter)[0]].push_back(text);
    }

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getDefault(), status));
    auto localizedLess = [&](const std::string& a, const std::string& b) {
        // Without a collator the order falls back to comparing bytes.
        if (!collator) return a < b;
        UErrorCode compareStatus = U_ZERO_ERROR;
        return collator->compareUTF8(a, b, compareStatus) == UCOL_LESS;
    };
    auto group = [&](char letter, std::vector<std::string>& content) {
        // Stable, so texts the collator ranks as equal keep their input order.
        std::stable_sort(content.begin(), content.end(), localizedLess);
        result.push_back({{"firstLetter", std::string(1, letter)}, {"content", content}});
    };
    for (auto& [letter, content] : buckets) {
        // The map would yield '#' first, so it is passed over here and appended after the letters.
        if (letter != '#') group(letter, content);
    }
    if (auto hash = buckets.find('#'); hash != buckets.end()) group('#', hash->second);
    return result;
}

// ------------------------------------------------------------------ time span

std::string NSString_qv_humanReaableRepresentationOfTime(int64_t seconds) {
    auto part = [](int64_t value) {
        return value < 10 ? NSStringFormat("0%ld", static_cast<long>(value)) : NSStringFormat("%ld", static_cast<long>(value));
    };
    // 3725 gives "01:02:05", and exactly 86400 still counts as a clock time, "24:00:00".
    if (seconds <= 86400) return part(seconds / 3600) + ":" + part(seconds % 3600 / 60) + ":" + part(seconds % 60);
    const int64_t days = seconds / 86400;
    const int64_t rest = seconds % 86400;
    // Minutes and seconds are dropped: 100000 leaves 13600 after one day and gives "1天3小时", while
    // 86401 gives "1天".
    if (rest >= 3600) return NSStringFormat("%ld天%ld小时", static_cast<long>(days), static_cast<long>(rest / 3600));
    return NSStringFormat("%ld天", static_cast<long>(days));
}
