// A range of UTF-16 code units (or of any index space): a location and a
// length, as the platform passes text ranges around.
#pragma once

#include <cstddef>
#include <string>

struct NSRange {
    size_t location = 0;
    size_t length = 0;
    bool operator==(const NSRange&) const = default;
};

inline constexpr NSRange NSMakeRange(size_t location, size_t length) { return {location, length}; }
inline constexpr size_t NSMaxRange(NSRange r) { return r.location + r.length; }
inline constexpr bool NSLocationInRange(size_t location, NSRange r) {
    return location >= r.location && location - r.location < r.length;
}
inline std::string NSStringFromRange(NSRange r) {
    return "{" + std::to_string(r.location) + ", " + std::to_string(r.length) + "}";
}
