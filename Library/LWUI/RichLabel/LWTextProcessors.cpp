/*
 * Finds parts of a styled text by pattern or by detection, then swaps them for other text or adds
 * attributes to them. The regular and emoji processors collect their matches once, before the
 * first replacement, and carry a running shift that turns an old position into a current one. The
 * data detector takes links, phone numbers and dates from LWDetectData, which sorts them and drops
 * overlaps, and only styles their ranges. Ranges count UTF-16 units. The emoji directory override
 * is shared by all emoji processors and guarded by a mutex.
 */
#include "LWUI/RichLabel/LWTextProcessors.h"

#include <algorithm>
#include <mutex>

#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>
#include <phonenumbers/shortnumberinfo.h>

#include "Foundation/NSBundle.h"
#include "Foundation/NSRegularExpression.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "LWUI/Emoji/LWEmojiManager.h"

unsigned LWProcessorRegexOptions() {
    return NSRegularExpressionDotMatchesLineSeparators | NSRegularExpressionAnchorsMatchLines |
           NSRegularExpressionUseUnicodeWordBoundaries;
}

std::optional<NSAttributedString> LWTextAbstractDetectorProcessor::processString(const std::optional<NSAttributedString>&) {
    return std::nullopt;
}

// ------------------------------------------------------------ regular

std::optional<NSAttributedString> LWRegularProcessor::regularProcessorShouldReplaceRange(NSRange,
                                                                                        const NSAttributedString&) {
    return std::nullopt;
}

std::optional<NSAttributedString> LWRegularProcessor::processString(const std::optional<NSAttributedString>& text) {
    if (!text) return std::nullopt;
    if (regexString.empty()) return text;
    NSMutableAttributedString m(*text);
    auto regex = NSRegularExpression::regularExpressionWithPattern(regexString, LWProcessorRegexOptions());
    if (!regex) return NSAttributedString(m);
    // Matches hold positions from before any replacement; shift is how many units the text has
    // shrunk since, negative when it has grown. If a 4-unit match at 10 becomes 1 unit, shift is 3
    // and a match at 20 is now at 17.
    long long shift = 0;
    for (const NSRange match : regex->matchesInString(m.utf16String())) {
        if (match.length == 0) continue;
        const long long at = static_cast<long long>(match.location) - shift;
        // The sign is tested first because casting a negative position to size_t would give a huge
        // number.
        if (at < 0 || static_cast<size_t>(at) + match.length > m.length()) continue;
        const NSRange r{static_cast<size_t>(at), match.length};
        auto replacement = regularProcessorShouldReplaceRange(r, m.attributedSubstringFromRange(r));
        if (!replacement) continue;
        m.replaceCharactersInRangeWithAttributedString(r, *replacement);
        shift += static_cast<long long>(match.length) - static_cast<long long>(replacement->length());
    }
    return NSAttributedString(m);
}

// ------------------------------------------------------------ data detector

namespace {

using i18n::phonenumbers::PhoneNumberMatch;
using i18n::phonenumbers::PhoneNumberMatcher;
using i18n::phonenumbers::PhoneNumberUtil;
using i18n::phonenumbers::ShortNumberInfo;

// Decides how numbers written without a country code are read, and whose short numbers count.
constexpr const char* kHomeRegion = "CN";

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// UTF-8 of the text with the unit of each byte, for the phone library.
struct Utf8Map {
    std::string bytes;
    // One entry per byte plus a last one for the end. For "中1" it holds 0, 0, 0, 1, 2, so byte 3
    // with length 1 maps to the range {1, 1}.
    std::vector<size_t> unitOfByte;
    explicit Utf8Map(const std::u16string& s) {
        for (size_t i = 0; i < s.size(); ++i) {
            const size_t unit = i;
            std::u16string one(1, s[i]);
            // A surrogate pair is converted as one character, so its four bytes all point at the
            // first of its two units.
            if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                one += s[++i];
            } else if (s[i] >= 0xD800 && s[i] <= 0xDFFF) {
                // A lone surrogate has no UTF-8 form; the replacement character keeps the later
                // bytes aligned with their units.
                one = u"\uFFFD";
            }
            const std::string part = NSStringFromUTF16(one);
            bytes += part;
            unitOfByte.resize(bytes.size(), unit);
        }
        unitOfByte.push_back(s.size());
    }
    NSRange range(size_t start, size_t length) const {
        const size_t a = unitOfByte[std::min(start, unitOfByte.size() - 1)];
        const size_t b = unitOfByte[std::min(start + length, unitOfByte.size() - 1)];
        return {a, b - a};
    }
};

void detectLinks(const std::u16string& text, std::vector<LWDetectedData>& out) {
    // Compiled once, on first use. The excluded ranges are CJK punctuation, full-width forms and
    // ideographs, so an address ends where Chinese text follows without a space.
    static const auto regex = NSRegularExpression::regularExpressionWithPattern(
        "(?i)\\b(?:https?://|www\\.)[^\\s<>\"'\\x{3000}-\\x{303F}\\x{FF00}-\\x{FFEF}\\x{4E00}-\\x{9FFF}]+");
    if (!regex) return;
    for (NSRange r : regex->matchesInString(text)) {
        // Punctuation that ends a sentence is not part of the address.
        while (r.length > 0) {
            const char16_t c = text[NSMaxRange(r) - 1];
            if (c == u'.' || c == u',' || c == u';' || c == u':' || c == u'!' || c == u'?' || c == u')' ||
                c == u']' || c == u'}') {
                --r.length;
            } else {
                break;
            }
        }
        if (r.length == 0) continue;
        std::string link = NSStringFromUTF16(text.substr(r.location, r.length));
        if (link.size() >= 4 && (link[0] == 'w' || link[0] == 'W') && link.find("://") == std::string::npos) {
            link = "http://" + link;
        }
        const auto url = NSURL::URLWithString(link);
        if (!url || url->host().empty()) continue;
        out.push_back({NSTextCheckingTypeLink, r, link});
    }
}

std::optional<std::string> telLink(const std::string& number) {
    const std::string link = "tel://" + number;
    // A number the URL parser refuses is still reported, but without a link value, so it gets
    // styled and not linked.
    if (!NSURL::URLWithString(link)) return std::nullopt;
    return link;
}

void detectPhoneNumbers(const std::u16string& text, std::vector<LWDetectedData>& out) {
    const Utf8Map map(text);
    std::vector<NSRange> found;
    {
        PhoneNumberMatcher matcher(map.bytes, kHomeRegion);
        PhoneNumberMatch match;
        while (matcher.HasNext() && matcher.Next(&match)) {
            // The matcher counts UTF-8 bytes, so its start and length must go through the map to
            // become a text range.
            const NSRange r = map.range(static_cast<size_t>(match.start()), match.raw_string().size());
            found.push_back(r);
            out.push_back({NSTextCheckingTypePhoneNumber, r, telLink(match.raw_string())});
        }
    }
    // Service numbers (10086, 95588, ...) are too short for the matcher.
    static const ShortNumberInfo shortNumbers;
    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    for (size_t i = 0; i < text.size();) {
        if (!isDigit(text[i]) || (i > 0 && isDigit(text[i - 1]))) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && isDigit(text[j])) ++j;
        const size_t length = j - i;
        // A digit run that overlaps a number the matcher found is left out, so part of a long
        // number is not reported again.
        const bool taken = std::any_of(found.begin(), found.end(),
                                       [&](NSRange r) { return i < NSMaxRange(r) && j > r.location; });
        // In "call 10086", i is 5 and j is 10, so length 5 passes and the library then decides
        // whether it is a real short number.
        if (!taken && length >= 3 && length <= 6) {
            const std::string digits = NSStringFromUTF16(text.substr(i, length));
            i18n::phonenumbers::PhoneNumber number;
            if (util.Parse(digits, kHomeRegion, &number) == PhoneNumberUtil::NO_PARSING_ERROR &&
                shortNumbers.IsValidShortNumberForRegion(number, kHomeRegion)) {
                out.push_back({NSTextCheckingTypePhoneNumber, {i, length}, telLink(digits)});
            }
        }
        // Go on after the whole run, whatever its outcome, so that no tail of it is tried by
        // itself.
        i = j;
    }
}

void detectDates(const std::u16string& text, std::vector<LWDetectedData>& out) {
    // Months run from 1 to 12 and days from 1 to 31, with or without a leading zero, so 2024-13-01
    // fails. The look-around keeps a date from being cut out of a longer digit run: 2024-05-012
    // gives nothing.
    static const auto regex = NSRegularExpression::regularExpressionWithPattern(
        "(?<![0-9])(?:[12][0-9]{3}[-/.](?:1[0-2]|0?[1-9])[-/.](?:3[01]|[12][0-9]|0?[1-9])|"
        "[12][0-9]{3}\\x{5E74}(?:1[0-2]|0?[1-9])\\x{6708}(?:3[01]|[12][0-9]|0?[1-9])[\\x{65E5}\\x{53F7}])(?![0-9])");
    if (!regex) return;
    for (NSRange r : regex->matchesInString(text)) out.push_back({NSTextCheckingTypeDate, r, std::nullopt});
}

}  // namespace

std::vector<LWDetectedData> LWDetectData(const std::u16string& text, uint64_t types) {
    std::vector<LWDetectedData> out;
    if (text.empty()) return out;
    if (types & NSTextCheckingTypeLink) detectLinks(text, out);
    if (types & NSTextCheckingTypePhoneNumber) detectPhoneNumbers(text, out);
    if (types & NSTextCheckingTypeDate) detectDates(text, out);
    // Results that overlap an earlier one (a number inside a link) are dropped.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.range.location < b.range.location; });
    std::vector<LWDetectedData> kept;
    for (auto& d : out) {
        // Kept ranges are sorted and disjoint, so the last one reaches furthest and is the only
        // one to compare with. After a link at {0, 20}, a number at 8 goes and a date at 20 stays.
        if (!kept.empty() && d.range.location < NSMaxRange(kept.back().range)) continue;
        kept.push_back(std::move(d));
    }
    return kept;
}

std::optional<NSAttributedString> LWDataDetectorProcessor::processString(const std::optional<NSAttributedString>& text) {
    if (!text) return std::nullopt;
    if (checkType == 0) return text;
    NSMutableAttributedString m(*text);
    // Adding attributes changes no length, so the ranges stay right through the loop without a
    // shift.
    for (const LWDetectedData& d : LWDetectData(m.utf16String(), checkType)) {
        NSAttributes a;
        if (font) a.font = font;
        if (textColor) a.foregroundColor = textColor;
        a.underlineStyle = underlineStyle;
        if (d.link) a.link = d.link;
        m.addAttributes(a, d.range);
    }
    return NSAttributedString(m);
}

// ------------------------------------------------------------ emoji

namespace {
// Made on the heap and never freed, so the mutex and the string stay usable while other static
// objects are destroyed at exit.
std::mutex& directoryMutex() {
    static std::mutex* const m = new std::mutex;
    return *m;
}
std::string& directoryOverride() {
    static auto* const s = new std::string;
    return *s;
}
}  // namespace

std::string LWEmojiProcessor::emojiDirectory() {
    {
        std::lock_guard lock(directoryMutex());
        // The string is copied out before the lock is released. An empty override counts as unset,
        // so setting an empty path brings the bundle folder back.
        if (!directoryOverride().empty()) return directoryOverride();
    }
    auto bundle = NSBundle::mainBundle();
    return bundle ? bundle->resourcePath() + "/Emoji" : std::string();
}

void LWEmojiProcessor::kvSetEmojiDirectory(const std::string& path) {
    std::lock_guard lock(directoryMutex());
    directoryOverride() = path;
}

std::optional<NSAttributedString> LWEmojiProcessor::processString(const std::optional<NSAttributedString>& text) {
    if (!text) return std::nullopt;
    NSMutableAttributedString m(*text);
    auto regex = NSRegularExpression::regularExpressionWithPattern(regexString, LWProcessorRegexOptions());
    if (!regex) return NSAttributedString(m);
    const auto manager = LWEmojiManager::emojiManagerWithDirectory(emojiDirectory(), nullptr);
    long long shift = 0;
    for (const NSRange match : regex->matchesInString(m.utf16String())) {
        if (match.length == 0 || !manager) continue;
        // Same shift as in the regular processor: with "[ab][cd]" and one-unit replacements, the
        // second match moves from 4 to 1.
        const long long at = static_cast<long long>(match.location) - shift;
        if (at < 0 || static_cast<size_t>(at) + match.length > m.length()) continue;
        const NSRange r{static_cast<size_t>(at), match.length};
        const std::string symbol = NSStringFromUTF16(m.utf16String().substr(r.location, r.length));
        const auto emoji = manager->findEmojiByQuickSymbol(symbol);
        // A symbol that is not found, one without an image, or a missing handler leaves the
        // bracketed text as it is.
        if (!emoji || !emoji->image() || !quickSymbolReplaceHandler) continue;
        auto replacement = quickSymbolReplaceHandler(emoji);
        if (!replacement) continue;
        m.replaceCharactersInRangeWithAttributedString(r, *replacement);
        shift += static_cast<long long>(match.length) - static_cast<long long>(replacement->length());
    }
    return NSAttributedString(m);
}
