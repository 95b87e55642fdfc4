/*
 * Compiles patterns with PCRE2 and answers match counts, match ranges and whole-text tests. The
 * engine works on UTF-8 bytes while the range methods answer in UTF-16 units, so they convert the
 * byte offsets on the way out. Both creation methods go through make, which deals with a nil
 * pattern, rewrites escapes, compiles, and hands the compiled code to the object, whose destructor
 * frees it. Counting, first match and all matches share the loop in eachMatch and differ in their
 * callbacks; the whole-text test calls the engine directly.
 */
#include "Foundation/NSRegularExpression.h"

#include <cctype>

// Must come before pcre2.h: it makes the unsuffixed pcre2_ names mean the 8-bit library, which
// reads UTF-8.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "Foundation/NSString.h"
#include "Runtime/KVMisuse.h"

OBJC_REGISTER(NSRegularExpression);

namespace {

// The header holds the code as void*, so that its users need not include pcre2.h; this restores
// the type.
pcre2_code* codeOf(void* p) { return static_cast<pcre2_code*>(p); }

// Calls fn(start, end) in bytes for each match; stops when fn answers false.
template <class F>
void eachMatch(pcre2_code* code, std::string_view text, F&& fn) {
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    PCRE2_SIZE offset = 0;
    // The end offset itself is tried too, since a pattern may match empty there: "x*" on "ax"
    // gives [0,0), [1,2) and [2,2).
    while (offset <= text.size()) {
        // The whole text is passed with a start offset, not a cut-off tail, so that lookbehind, \b
        // and ^ still see what precedes the offset.
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), offset, 0, data, nullptr);
        // Negative covers both "no match" and errors. Text that is not valid UTF-8 is such an
        // error, so it yields no matches.
        if (rc < 0) break;
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        if (!fn(ovector[0], ovector[1])) break;
        offset = ovector[1];
        // Without this step an empty match would be found again at the same offset forever.
        if (ovector[1] == ovector[0]) {
            // After an empty match the search goes on one character later: a
            // whole UTF-8 sequence, as a start inside one is refused.
            if (offset >= text.size()) break;
            ++offset;
            while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) ++offset;
        }
    }
    pcre2_match_data_free(data);
}

// The platform's "\uhhhh" escape, written as the engine's "\x{hhhh}".
std::string withBraceEscapes(const std::string& pattern) {
    std::string out;
    out.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A plain character, or a lone backslash at the very end, is copied as it is; the latter
        // is left for the compiler to refuse.
        if (pattern[i] != '\\' || i + 1 >= pattern.size()) {
            out += pattern[i];
            continue;
        }
        const auto hex = [&](size_t at) { return at < pattern.size() && std::isxdigit(static_cast<unsigned char>(pattern[at])); };
        if (pattern[i + 1] == 'u' && hex(i + 2) && hex(i + 3) && hex(i + 4) && hex(i + 5)) {
            out += "\\x{" + pattern.substr(i + 2, 4) + "}";
            i += 5;
        } else {
            // Any other escape is copied as a pair. This keeps an escaped backslash followed by
            // "u0041" literal, since its second backslash is never taken as the start of an
            // escape.
            out += pattern[i];
            out += pattern[i + 1];
            ++i;
        }
    }
    return out;
}

}  // namespace

// Encodes the text as UTF-8 while recording which UTF-16 unit each byte came from, then maps the
// byte offsets of the matches back through that table. Doing both in one pass avoids measuring the
// prefix again for every match.
std::vector<NSRange> NSRegularExpression::matchesInString(const std::u16string& text) const {
    std::vector<NSRange> out;
    if (!code_) return out;
    std::string bytes;
    std::vector<size_t> byteToUnit;  // for every byte offset that starts a character, and the end
    bytes.reserve(text.size());
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        const size_t unit = i;
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // An unpaired surrogate has no UTF-8 form, and the engine would refuse the whole text
            // because of it.
            cp = 0xFFFD;
        }
        const size_t before = bytes.size();
        if (cp < 0x80) {
            bytes += static_cast<char>(cp);
        } else if (cp < 0x800) {
            bytes += static_cast<char>(0xC0 | (cp >> 6));
            bytes += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            bytes += static_cast<char>(0xE0 | (cp >> 12));
            bytes += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (cp >> 18));
            bytes += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (cp & 0x3F));
        }
        // Fills in the entries for the bytes just added. For "a", U+1F600, "b" the table ends as
        // 0,1,1,1,1,3,4, so a match on bytes [1,5) becomes location 1, length 3 - 1 = 2.
        byteToUnit.resize(bytes.size(), unit);
        (void)before;
    }
    // The end of a match can be the end of the text, one past the last byte, so the table needs
    // this extra entry.
    byteToUnit.push_back(text.size());
    eachMatch(codeOf(code_), bytes, [&](size_t s, size_t e) {
        const size_t us = byteToUnit[s], ue = byteToUnit[e];
        out.push_back({us, ue - us});
        return true;
    });
    return out;
}

NSRegularExpression::~NSRegularExpression() {
    if (code_) pcre2_code_free(codeOf(code_));
}

std::shared_ptr<NSRegularExpression> NSRegularExpression::make(const std::optional<std::string>& pattern,
                                                               unsigned options, NSErrorPtr* error,
                                                               bool classOperation) {
    // A guard that takes the misuse over gets nil back with the error left unset; otherwise the
    // call throws. The flag classOperation only changes the selector that is reported.
    if (!pattern) {
        objc::Misuse misuse{objc::MisuseFamily::RegularExpression};
        misuse.cls = class_();
        misuse.selector = classOperation ? "regularExpressionWithPattern:options:error:" : "initWithPattern:options:error:";
        misuse.detail = "初始化参数错误 pattern 不能为空";
        if (objc::reportMisuse(misuse)) return nullptr;
        throw objc::NSException(objc::NSInvalidArgumentException,
                                std::string("*** -[NSRegularExpression initWithPattern:options:error:]: nil argument"));
    }
    uint32_t flags = PCRE2_UTF | PCRE2_UCP;
    if (options & NSRegularExpressionCaseInsensitive) flags |= PCRE2_CASELESS;
    if (options & NSRegularExpressionDotMatchesLineSeparators) flags |= PCRE2_DOTALL;
    if (options & NSRegularExpressionAnchorsMatchLines) flags |= PCRE2_MULTILINE;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // Only the compiler sees the rewritten pattern; pattern() keeps answering the caller's own
    // spelling.
    const std::string source = withBraceEscapes(*pattern);
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), flags, &errorCode,
                                     &errorOffset, nullptr);
    if (!code) {
        NSErrorSet(error, NSError::errorWithDomain("NSCocoaErrorDomain", 2048));
        return nullptr;
    }
    auto expression = std::make_shared<NSRegularExpression>();
    expression->pattern_ = *pattern;
    // From here the object owns the code.
    expression->code_ = code;
    return expression;
}

std::shared_ptr<NSRegularExpression> NSRegularExpression::initWithPattern(const std::optional<std::string>& pattern,
                                                                          unsigned options, NSErrorPtr* error) {
    return make(pattern, options, error, false);
}

std::shared_ptr<NSRegularExpression> NSRegularExpression::regularExpressionWithPattern(
    const std::optional<std::string>& pattern, unsigned options, NSErrorPtr* error) {
    return make(pattern, options, error, true);
}

size_t NSRegularExpression::numberOfMatchesInString(std::string_view text) const {
    size_t n = 0;
    eachMatch(codeOf(code_), text, [&](size_t, size_t) {
        ++n;
        return true;
    });
    return n;
}

// The callback answers false to stop after one match. Offsets are turned into units by measuring
// the text before the match and the match itself: a digit after "é" starts at byte 2 but at unit
// 1.
NSRange NSRegularExpression::rangeOfFirstMatchInString(std::string_view text) const {
    NSRange range = NSMakeRange(NSNotFound, 0);
    eachMatch(codeOf(code_), text, [&](size_t start, size_t end) {
        range = NSMakeRange(NSStringLength(text.substr(0, start)), NSStringLength(text.substr(start, end - start)));
        return false;
    });
    return range;
}

// Anchoring both ends makes the engine backtrack until a match reaches the end. Comparing the
// length of an ordinary first match would not do: "a|ab" on "ab" stops at "a", yet it does match
// the whole text.
bool NSRegularExpression::kvMatchesWholeString(std::string_view text) const {
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(codeOf(code_), nullptr);
    if (!data) return false;
    const int rc = pcre2_match(codeOf(code_), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                               PCRE2_ANCHORED | PCRE2_ENDANCHORED, data, nullptr);
    pcre2_match_data_free(data);
    return rc >= 0;
}
