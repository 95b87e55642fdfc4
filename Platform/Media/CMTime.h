// Media times as rational numbers: a value counted in 1/timescale seconds,
// with flags for the invalid and indefinite times. Seeks, observers and
// export ranges speak in these, so that "1 s at timescale 1" and "600/600"
// name the same instant and a seek to a frame's own time lands on it.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

enum CMTimeFlags : uint32_t {
    kCMTimeFlags_Valid = 1u << 0,
    kCMTimeFlags_HasBeenRounded = 1u << 1,
    kCMTimeFlags_PositiveInfinity = 1u << 2,
    kCMTimeFlags_NegativeInfinity = 1u << 3,
    kCMTimeFlags_Indefinite = 1u << 4,
};

struct CMTime {
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;
};

struct CMTimeRange {
    CMTime start;
    CMTime duration;
};

inline CMTime CMTimeMake(int64_t value, int32_t timescale) {
    if (timescale <= 0) return CMTime{};
    return CMTime{value, timescale, kCMTimeFlags_Valid, 0};
}

inline bool CMTIME_IS_VALID(const CMTime& t) { return (t.flags & kCMTimeFlags_Valid) != 0; }
inline bool CMTIME_IS_INVALID(const CMTime& t) { return !CMTIME_IS_VALID(t); }
inline bool CMTIME_IS_INDEFINITE(const CMTime& t) {
    return CMTIME_IS_VALID(t) && (t.flags & kCMTimeFlags_Indefinite) != 0;
}
inline bool CMTIME_IS_POSITIVE_INFINITY(const CMTime& t) {
    return CMTIME_IS_VALID(t) && (t.flags & kCMTimeFlags_PositiveInfinity) != 0;
}
inline bool CMTIME_IS_NUMERIC(const CMTime& t) {
    return CMTIME_IS_VALID(t) && (t.flags & (kCMTimeFlags_Indefinite | kCMTimeFlags_PositiveInfinity |
                                             kCMTimeFlags_NegativeInfinity)) == 0;
}

inline const CMTime kCMTimeZero{0, 1, kCMTimeFlags_Valid, 0};
inline const CMTime kCMTimeInvalid{};
inline const CMTime kCMTimeIndefinite{0, 0, kCMTimeFlags_Valid | kCMTimeFlags_Indefinite, 0};
inline const CMTime kCMTimePositiveInfinity{0, 0, kCMTimeFlags_Valid | kCMTimeFlags_PositiveInfinity, 0};

// Seconds as a double: NaN for an invalid or indefinite time, +inf for the
// positive infinity.
inline double CMTimeGetSeconds(const CMTime& t) {
    if (CMTIME_IS_POSITIVE_INFINITY(t)) return std::numeric_limits<double>::infinity();
    if (!CMTIME_IS_NUMERIC(t) || t.timescale == 0) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(t.value) / static_cast<double>(t.timescale);
}

// The time nearest to `seconds` at that timescale; invalid for NaN or a
// timescale below 1, the positive infinity for +inf.
inline CMTime CMTimeMakeWithSeconds(double seconds, int32_t preferredTimescale) {
    if (std::isnan(seconds) || preferredTimescale <= 0) return kCMTimeInvalid;
    if (std::isinf(seconds)) return seconds > 0 ? kCMTimePositiveInfinity : kCMTimeInvalid;
    const double v = std::round(seconds * preferredTimescale);
    if (!(std::fabs(v) < 9.2e18)) return kCMTimeInvalid;
    return CMTimeMake(static_cast<int64_t>(v), preferredTimescale);
}

// -1, 0 or 1 as a is before, at or after b; invalid times sort first.
inline int32_t CMTimeCompare(const CMTime& a, const CMTime& b) {
    if (!CMTIME_IS_VALID(a) || !CMTIME_IS_VALID(b)) return CMTIME_IS_VALID(a) ? 1 : CMTIME_IS_VALID(b) ? -1 : 0;
    const double x = CMTimeGetSeconds(a), y = CMTimeGetSeconds(b);
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) == std::isnan(y) ? 0 : std::isnan(x) ? 1 : -1;
    return x < y ? -1 : x > y ? 1 : 0;
}

inline CMTimeRange CMTimeRangeMake(CMTime start, CMTime duration) { return CMTimeRange{start, duration}; }
inline const CMTimeRange kCMTimeRangeInvalid{kCMTimeInvalid, kCMTimeInvalid};
inline bool CMTIMERANGE_IS_VALID(const CMTimeRange& r) {
    return CMTIME_IS_NUMERIC(r.start) && CMTIME_IS_NUMERIC(r.duration) && CMTimeGetSeconds(r.duration) >= 0;
}

// Sum and difference of numeric times, exact when the timescales agree and
// otherwise at the larger timescale (rounded); an invalid time for an
// invalid operand, an infinite one when either is infinite.
inline CMTime KVCMTimeCombine(const CMTime& a, const CMTime& b, int sign) {
    if (!CMTIME_IS_VALID(a) || !CMTIME_IS_VALID(b)) return kCMTimeInvalid;
    if (!CMTIME_IS_NUMERIC(a) || !CMTIME_IS_NUMERIC(b)) {
        if (CMTIME_IS_INDEFINITE(a) || CMTIME_IS_INDEFINITE(b)) return kCMTimeIndefinite;
        return kCMTimePositiveInfinity;
    }
    if (a.timescale == b.timescale) return CMTimeMake(a.value + sign * b.value, a.timescale);
    const int32_t scale = a.timescale > b.timescale ? a.timescale : b.timescale;
    return CMTimeMakeWithSeconds(CMTimeGetSeconds(a) + sign * CMTimeGetSeconds(b), scale);
}
inline CMTime CMTimeAdd(const CMTime& a, const CMTime& b) { return KVCMTimeCombine(a, b, 1); }
inline CMTime CMTimeSubtract(const CMTime& minuend, const CMTime& subtrahend) {
    return KVCMTimeCombine(minuend, subtrahend, -1);
}
