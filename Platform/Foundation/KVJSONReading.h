// Reading JSON that comes from outside the process: server answers, text a
// caller hands over, files on disk.
//
// The parser itself walks the text without recursion, but nearly everything
// done with the value afterwards does recurse once per level of nesting:
// copying it, comparing it, writing it out, mapping it into models. A few
// hundred kilobytes of "[[[[…" would therefore overflow the stack far away
// from the parse. The reader refuses such text while parsing, before any
// deep value exists, so that code holding a parsed value may walk it freely.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "Foundation/NSData.h"

// How many arrays and objects may enclose one another. Real answers nest a
// handful of levels; 256 leaves ample room for them and keeps a recursive
// walk of the deepest accepted value well inside a worker thread's stack,
// sanitizers included.
inline constexpr size_t kKVJSONMaxDepth = 256;

// Parses the whole text as one JSON value. Answers a discarded value
// (is_discarded()) when the text is not JSON or when arrays and objects nest
// deeper than maxDepth; *tooDeep, when given, tells the second case apart.
// Brackets inside strings are text and do not count. Nothing but white space
// may follow the value: any other byte after it, a NUL byte included, makes
// the text not JSON.
nlohmann::json KVJSONParse(std::string_view text, size_t maxDepth = kKVJSONMaxDepth, bool* tooDeep = nullptr);
nlohmann::json KVJSONParse(const NSData& bytes, size_t maxDepth = kKVJSONMaxDepth, bool* tooDeep = nullptr);

// A double as a whole number of type T, never undefined: converting a value
// that T cannot hold (1e300, 2^64 into 64 bits) is undefined behaviour in
// C++, and a sanitized build aborts on it. Cut toward zero, then saturating
// at T's bounds; nullopt for NaN.
template <class T>
std::optional<T> KVWholeNumber(double value) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>, "a whole-number type");
    using Limits = std::numeric_limits<T>;
    const double number = std::trunc(value);
    if (std::isnan(number)) return std::nullopt;
    // A bound as a double is exact, or (64-bit maxima) rounded up to the
    // next power of two: whatever lies strictly inside converts.
    if (number >= static_cast<double>(Limits::max())) return Limits::max();
    if (number <= static_cast<double>(Limits::min())) return Limits::min();
    return static_cast<T>(number);
}

// A number from outside as a whole number of type T, the same way: whole
// numbers outside T's range saturate at its bounds, floating values go
// through KVWholeNumber. nullopt for NaN and for anything that is not a
// number (strings, booleans, null: each caller decides what those mean).
template <class T>
std::optional<T> KVJSONInteger(const nlohmann::json& value) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>, "a whole-number type");
    using Limits = std::numeric_limits<T>;
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        return std::cmp_greater(number, Limits::max()) ? Limits::max() : static_cast<T>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<int64_t>();
        if (std::cmp_greater(number, Limits::max())) return Limits::max();
        if (std::cmp_less(number, Limits::min())) return Limits::min();
        return static_cast<T>(number);
    }
    if (value.is_number_float()) return KVWholeNumber<T>(value.get<double>());
    return std::nullopt;
}
