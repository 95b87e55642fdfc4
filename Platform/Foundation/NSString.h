// Strings are std::string holding UTF-8. The platform counts and cuts text in
// UTF-16 code units, so every length or index that the app exchanges with the
// platform goes through these helpers, never through size() on the bytes.
//
// Decoding rules shared by all helpers:
//  - A byte sequence that is not valid UTF-8 decodes to U+FFFD, one per
//    maximal ill-formed subsequence (one unit each).
//  - A cut that falls between the two halves of a surrogate pair yields
//    U+FFFD in place of the orphaned half (UTF-8 cannot carry a lone
//    surrogate), so the result keeps the length the caller asked for.
//  - Nothing here throws, except where a nil argument is refused as the
//    platform refuses it (range search and appending, below).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/NSRange.h"

namespace objc {
class Class;
}

// The platform's "not found" index.
inline constexpr size_t NSNotFound = static_cast<size_t>(-1) >> 1;

// Number of UTF-16 code units (the platform's -length).
size_t NSStringLength(std::string_view s);

// The UTF-16 unit at index i; 0 when i is out of range (the platform would
// raise). A character outside the BMP answers its high or low surrogate.
char16_t NSStringCharacterAtIndex(std::string_view s, size_t i);

// Substrings by UTF-16 units.
// Clamped forms: a range reaching past the end is cut at the end; a start
// past the end answers "".
std::string NSStringSubstringWithRange(std::string_view s, size_t loc, size_t len);
std::string NSStringSubstringToIndex(std::string_view s, size_t to);
std::string NSStringSubstringFromIndex(std::string_view s, size_t from);
// Checked forms: nullopt exactly where the platform would raise an
// out-of-range exception (loc + len > length, to > length, from > length).
// An installed guard (Runtime/KVMisuse.h) is told of such a misuse first;
// when it takes it over the answer is "" instead of nullopt.
std::optional<std::string> NSStringSubstringWithRangeChecked(std::string_view s, size_t loc, size_t len);
std::optional<std::string> NSStringSubstringToIndexChecked(std::string_view s, size_t to);
std::optional<std::string> NSStringSubstringFromIndexChecked(std::string_view s, size_t from);

// rangeOfString: the first occurrence of search, in UTF-16 units;
// {NSNotFound, 0} when it does not occur or is empty. A nil search string
// raises NSInvalidArgumentException, unless a guard takes the misuse over:
// then {NSNotFound, 0}.
NSRange NSStringRangeOfString(std::string_view s, std::optional<std::string_view> search);

// stringByAppendingString: a nil argument raises NSInvalidArgumentException,
// unless a guard takes the misuse over: then the receiver unchanged.
std::string NSStringByAppendingString(std::string_view s, std::optional<std::string_view> other);

// The runtime class that stands for strings (which are std::string here), so
// that reports and class checks can name it.
objc::Class* NSStringClass();

// Conversions. NSStringFromUTF16 turns lone surrogates into U+FFFD.
std::u16string NSStringToUTF16(std::string_view s);
std::string NSStringFromUTF16(std::u16string_view s);
bool NSStringIsValidUTF8(std::string_view s);

// Trimming (the platform's whitespaceCharacterSet: space, tab and the Unicode
// space separators; newlineCharacterSet: U+000A-U+000D, U+0085, U+2028, U+2029).
std::string NSStringTrimWhitespace(std::string_view s);
std::string NSStringTrimWhitespaceAndNewlines(std::string_view s);

// boolValue: after leading blanks (whitespace and newlines), one optional
// sign and any zeros, "Y", "y", "T", "t" or a digit 1-9 means true; anything
// else, the empty string included, false. What follows is not looked at, so
// "yes", "true" and "12abc" are true, "no", "false", "0.9" and "+-1" false.
bool NSStringBoolValue(std::string_view s);

// componentsSeparatedByString: an empty separator or one that does not occur
// answers { s }; adjacent separators give empty components.
std::vector<std::string> NSStringComponentsSeparatedByString(std::string_view s, std::string_view separator);

// As the platform: an empty prefix or suffix answers false.
bool NSStringHasPrefix(std::string_view s, std::string_view prefix);
bool NSStringHasSuffix(std::string_view s, std::string_view suffix);

// ASCII case mapping; other characters are left as they are.
std::string NSStringLowercase(std::string_view s);
std::string NSStringUppercase(std::string_view s);

// printf-style formatting into a std::string.
std::string NSStringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string NSStringFormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
