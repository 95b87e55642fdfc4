// Byte helpers the tree and the matcher share for short keys (path segments,
// route URLs): equality and a quick hash, a word at a time, where the last
// word overlaps the one before it rather than ending in a byte loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

template <class Word>
inline Word LWR3LoadWord(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

[[gnu::always_inline]] inline bool LWR3BytesEqual(const char* a, const char* b, size_t length) {
    if (length >= 8) {
        for (size_t i = 0; i + 8 < length; i += 8)
            if (LWR3LoadWord<uint64_t>(a + i) != LWR3LoadWord<uint64_t>(b + i)) return false;
        return LWR3LoadWord<uint64_t>(a + length - 8) == LWR3LoadWord<uint64_t>(b + length - 8);
    }
    if (length >= 4)
        return LWR3LoadWord<uint32_t>(a) == LWR3LoadWord<uint32_t>(b) &&
               LWR3LoadWord<uint32_t>(a + length - 4) == LWR3LoadWord<uint32_t>(b + length - 4);
    if (length >= 2)
        return LWR3LoadWord<uint16_t>(a) == LWR3LoadWord<uint16_t>(b) &&
               LWR3LoadWord<uint16_t>(a + length - 2) == LWR3LoadWord<uint16_t>(b + length - 2);
    return length == 0 || *a == *b;
}

// Unkeyed: the tables built on it hold the program's own routes, so a path
// from outside can only probe them, never fill them. The Inline form is for
// a lookup that is little more than the hash (the small tree's literal
// paths); elsewhere the call costs less than the code it would add.
[[gnu::always_inline]] inline uint64_t LWR3HashBytesInline(const char* p, size_t n, uint64_t seed = 0) {
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    uint64_t h = (n ^ (seed << 20)) * kMultiplier;
    const auto mix = [&h](uint64_t w) {
        h = (h ^ w) * kMultiplier;
        h ^= h >> 29;
    };
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8) mix(LWR3LoadWord<uint64_t>(p + i));
        mix(LWR3LoadWord<uint64_t>(p + n - 8));
    } else if (n >= 4) {
        mix(LWR3LoadWord<uint32_t>(p) | static_cast<uint64_t>(LWR3LoadWord<uint32_t>(p + n - 4)) << 32);
    } else if (n > 0) {
        mix(static_cast<uint64_t>(static_cast<unsigned char>(p[0])) |
            static_cast<uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
            static_cast<uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16);
    }
    return h * kMultiplier;
}

inline uint64_t LWR3HashBytes(const char* p, size_t n, uint64_t seed = 0) {
    return LWR3HashBytesInline(p, n, seed);
}
