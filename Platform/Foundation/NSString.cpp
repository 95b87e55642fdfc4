/*
 * Implements string operations on UTF-8 bytes that count and cut in UTF-16 units. Methods that
 * take or answer an index either walk the text with decode or convert it to UTF-16, work there and
 * convert back. Operations whose result does not depend on units, such as splitting, prefixes and
 * ASCII case, stay on the bytes. The checked substrings, range search and appending report misuse
 * through guardTakesStringMisuse, and only when no guard takes it do they answer nullopt or throw.
 */
#include "Foundation/NSString.h"

#include "Runtime/KVMisuse.h"
#include "Runtime/NSException.h"
#include "Runtime/NSObject.h"

#include <cstdio>

#include "Foundation/KVUnicode.h"

namespace {

using kv::utf8::decode;

bool isWhitespace(char32_t c) {
    return c == 0x20 || c == 0x09 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool isNewline(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// Remembers where the first kept character starts and where the last one ends, so blanks between
// them stay: "  a b " gives begin 2, end 5. Malformed bytes are kept whatever drop says.
template <class Pred>
std::string trim(std::string_view s, Pred drop) {
    // With begin at s.size() nothing has been kept yet; no character can start there, so the value
    // is free to serve as the mark.
    size_t begin = s.size(), end = 0;
    for (size_t i = 0; i < s.size();) {
        auto d = decode(s, i);
        if (!drop(d.codePoint) || !d.valid) {
            if (begin == s.size()) begin = i;
            end = i + d.length;
        }
        i += d.length;
    }
    if (begin >= end) return {};
    return std::string(s.substr(begin, end - begin));
}

}  // namespace

size_t NSStringLength(std::string_view s) {
    size_t units = 0;
    for (size_t i = 0; i < s.size();) {
        auto d = decode(s, i);
        // Characters from U+10000 up take a surrogate pair, so "a" followed by U+1F600 counts 3.
        units += d.codePoint >= 0x10000 ? 2 : 1;
        i += d.length;
    }
    return units;
}

char16_t NSStringCharacterAtIndex(std::string_view s, size_t index) {
    size_t unit = 0;
    for (size_t i = 0; i < s.size();) {
        auto d = decode(s, i);
        if (d.codePoint >= 0x10000) {
            // The 20 bits left after subtracting 0x10000 are split in two halves of ten: U+1F600
            // gives v = 0xF600, hence 0xD83D and 0xDE00.
            const char32_t v = d.codePoint - 0x10000;
            if (unit == index) return static_cast<char16_t>(0xD800 + (v >> 10));
            if (unit + 1 == index) return static_cast<char16_t>(0xDC00 + (v & 0x3FF));
            unit += 2;
        } else {
            if (unit == index) return static_cast<char16_t>(d.codePoint);
            unit += 1;
        }
        i += d.length;
    }
    return 0;
}

std::u16string NSStringToUTF16(std::string_view s) {
    std::u16string out;
    // An upper bound: no character needs more UTF-16 units than it has UTF-8 bytes.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        auto d = decode(s, i);
        if (d.codePoint >= 0x10000) {
            const char32_t v = d.codePoint - 0x10000;
            out += static_cast<char16_t>(0xD800 + (v >> 10));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            out += static_cast<char16_t>(d.codePoint);
        }
        i += d.length;
    }
    return out;
}

std::string NSStringFromUTF16(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Joins the halves again: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            // The extra increment keeps the low half from being read as a lone surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kv::utf8::kReplacement;
        }
        kv::utf8::append(out, c);
    }
    return out;
}

bool NSStringIsValidUTF8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        auto d = decode(s, i);
        // The flag is tested, not the code point, because a text may rightly contain U+FFFD
        // itself.
        if (!d.valid) return false;
        i += d.length;
    }
    return true;
}

namespace {

// The misuse path of the string operations that raise: a guard may take the
// misuse over (the operation then answers its substitute), else the caller
// sees the platform's refusal. Kept out of line so that the checked path
// stays a comparison and a branch.
[[gnu::noinline, gnu::cold]] bool guardTakesStringMisuse(std::string_view s, const char* selector,
                                                          std::string detail) {
    objc::Misuse misuse{objc::MisuseFamily::String};
    misuse.cls = NSStringClass();
    misuse.selector = selector;
    // The report carries the length of the receiver, not its text.
    misuse.receiverSummary = "length = " + std::to_string(NSStringLength(s));
    misuse.detail = std::move(detail);
    return objc::reportMisuse(misuse);
}

// Answers nullopt for a range that does not fit; an empty range right at the end does fit and
// gives "".
std::optional<std::string> unitsInRange(const std::u16string& units, size_t loc, size_t len) {
    // Comparing len with what remains avoids loc + len, which could wrap around for a huge len and
    // seem to fit. The first test keeps the subtraction from wrapping.
    if (loc > units.size() || len > units.size() - loc) return std::nullopt;
    return NSStringFromUTF16(std::u16string_view(units).substr(loc, len));
}

}  // namespace

// Looked up on the first call and kept; the initialisation of a static local is thread-safe.
objc::Class* NSStringClass() {
    static objc::Class* const cls = objc::Class::named("NSString", NSObject::class_());
    return cls;
}

// A guard's substitute is an engaged "", so a caller that tests for nullopt goes on as if the
// range had been good.
std::optional<std::string> NSStringSubstringWithRangeChecked(std::string_view s, size_t loc, size_t len) {
    const std::u16string units = NSStringToUTF16(s);
    if (auto text = unitsInRange(units, loc, len)) return text;
    if (guardTakesStringMisuse(s, "substringWithRange:", "越界 range = " + NSStringFromRange(NSMakeRange(loc, len))))
        return std::string();
    return std::nullopt;
}

std::string NSStringSubstringWithRange(std::string_view s, size_t loc, size_t len) {
    const std::u16string units = NSStringToUTF16(s);
    // Needed because substr throws when the start lies past the end. An overlong len needs no
    // test, as substr cuts it, which is also why NSStringSubstringFromIndex can pass npos.
    if (loc >= units.size()) return {};
    return NSStringFromUTF16(std::u16string_view(units).substr(loc, len));
}

std::string NSStringSubstringToIndex(std::string_view s, size_t to) { return NSStringSubstringWithRange(s, 0, to); }

std::string NSStringSubstringFromIndex(std::string_view s, size_t from) {
    return NSStringSubstringWithRange(s, from, std::u16string::npos);
}

std::optional<std::string> NSStringSubstringToIndexChecked(std::string_view s, size_t to) {
    const std::u16string units = NSStringToUTF16(s);
    if (to <= units.size()) return unitsInRange(units, 0, to);
    if (guardTakesStringMisuse(s, "substringToIndex:", "越界 toIndex = " + std::to_string(to))) return std::string();
    return std::nullopt;
}

std::optional<std::string> NSStringSubstringFromIndexChecked(std::string_view s, size_t from) {
    const std::u16string units = NSStringToUTF16(s);
    // With from at most the length, the remaining count cannot wrap and unitsInRange cannot
    // refuse.
    if (from <= units.size()) return unitsInRange(units, from, units.size() - from);
    if (guardTakesStringMisuse(s, "substringFromIndex:", "越界 fromIndex = " + std::to_string(from)))
        return std::string();
    return std::nullopt;
}

NSRange NSStringRangeOfString(std::string_view s, std::optional<std::string_view> search) {
    if (!search) {
        // The guard's substitute is an empty range at the start, as the
        // guarded operation answers for an empty search string.
        if (guardTakesStringMisuse(s, "rangeOfString:options:range:locale:", "参数错误 string 不能为空"))
            return NSMakeRange(0, 0);
        throw objc::NSException(objc::NSInvalidArgumentException, "-[NSString rangeOfString:options:range:locale:]: nil argument");
    }
    if (search->empty() || s.empty()) return NSMakeRange(NSNotFound, 0);
    // Both texts are compared unit by unit, with no case folding or normalisation. Searching in
    // UTF-16 makes the index found the answer as it stands: "b" after "a" and U+1F600 is at 3, not
    // at byte 5.
    const std::u16string units = NSStringToUTF16(s);
    const std::u16string wanted = NSStringToUTF16(*search);
    const size_t at = units.find(wanted);
    if (at == std::u16string::npos) return NSMakeRange(NSNotFound, 0);
    return NSMakeRange(at, wanted.size());
}

std::string NSStringByAppendingString(std::string_view s, std::optional<std::string_view> other) {
    if (other) {
        std::string result;
        result.reserve(s.size() + other->size());
        result.append(s).append(*other);
        return result;
    }
    if (guardTakesStringMisuse(s, "stringByAppendingString:", "参数错误 string 不能为空")) return std::string(s);
    throw objc::NSException(objc::NSInvalidArgumentException, "-[NSString stringByAppendingString:]: nil argument");
}

std::string NSStringTrimWhitespace(std::string_view s) { return trim(s, isWhitespace); }

std::string NSStringTrimWhitespaceAndNewlines(std::string_view s) {
    return trim(s, [](char32_t c) { return isWhitespace(c) || isNewline(c); });
}

// Moves one index past blanks, sign and zeros, then judges the single byte it stops at: " -007"
// stops at "7" and is true.
bool NSStringBoolValue(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto d = decode(s, i);
        if (!d.valid || !(isWhitespace(d.codePoint) || isNewline(d.codePoint))) break;
        i += d.length;
    }
    // One sign at most is skipped, so a second one becomes the deciding byte and means false.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    // Text made up only of what was skipped, such as "-" or "000", ends here.
    if (i >= s.size()) return false;
    const char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::vector<std::string> NSStringComponentsSeparatedByString(std::string_view s, std::string_view separator) {
    // An empty separator would be found at every start without moving on, and the loop would not
    // end.
    if (separator.empty()) return {std::string(s)};
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t found; (found = s.find(separator, start)) != std::string_view::npos; start = found + separator.size())
        parts.emplace_back(s.substr(start, found - start));
    // The rest after the last separator is added even when empty, so n separators give n + 1
    // parts: ",a,," splits into "", "a", "", "".
    parts.emplace_back(s.substr(start));
    return parts;
}

bool NSStringHasPrefix(std::string_view s, std::string_view prefix) {
    // substr cuts at the end of s, so a prefix longer than s compares unequal without a size test.
    return !prefix.empty() && s.substr(0, prefix.size()) == prefix;
}

bool NSStringHasSuffix(std::string_view s, std::string_view suffix) {
    // Here the size test must come first, or the subtraction would wrap.
    return !suffix.empty() && s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Works byte by byte: the bytes of a multi-byte UTF-8 character are all 0x80 or above and never
// fall between A and Z.
std::string NSStringLowercase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string NSStringUppercase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Formats into a stack buffer first and allocates to measure only when the result is too long for
// it. A formatting error gives "". The caller still has to end args, as NSStringFormat does.
std::string NSStringFormatV(const char* format, va_list args) {
    va_list copy;
    // The first vsnprintf uses up its argument list, so it gets a copy and args stays fresh for a
    // second pass.
    va_copy(copy, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return {};
    // n leaves out the terminator: 255 characters fit the buffer, 256 take the second pass.
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n), '\0');
    // The size includes the terminator, which lands on the string's own closing null.
    std::vsnprintf(out.data(), out.size() + 1, format, args);
    return out;
}

std::string NSStringFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = NSStringFormatV(format, args);
    va_end(args);
    return out;
}
