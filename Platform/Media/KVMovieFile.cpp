#include "Media/KVMovieFile.h"

#include <cmath>
#include <cstddef>

namespace {

uint64_t readBE(const std::vector<uint8_t>& b, size_t at, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | b[at + i];
    return v;
}

void putBE(std::vector<uint8_t>& b, uint64_t v, size_t n) {
    for (size_t i = n; i-- > 0;) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putType(std::vector<uint8_t>& b, const char* type) { b.insert(b.end(), type, type + 4); }

// Finds the first box of `type` among the boxes in [begin, end); answers the
// range of its body.
bool findBox(const std::vector<uint8_t>& b, size_t begin, size_t end, const char* type, size_t* bodyBegin,
             size_t* bodyEnd) {
    size_t at = begin;
    while (at + 8 <= end) {
        uint64_t size = readBE(b, at, 4);
        size_t header = 8;
        if (size == 1) {
            if (at + 16 > end) return false;
            size = readBE(b, at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = end - at;
        }
        if (size < header || size > end - at) return false;
        if (std::equal(type, type + 4, b.begin() + static_cast<std::ptrdiff_t>(at + 4))) {
            *bodyBegin = at + header;
            *bodyEnd = at + size;
            return true;
        }
        at += size;
    }
    return false;
}

}  // namespace

std::optional<double> KVMovieDurationOfData(const std::vector<uint8_t>& bytes) {
    size_t moovBegin = 0, moovEnd = 0, mvhdBegin = 0, mvhdEnd = 0;
    if (!findBox(bytes, 0, bytes.size(), "moov", &moovBegin, &moovEnd)) return std::nullopt;
    if (!findBox(bytes, moovBegin, moovEnd, "mvhd", &mvhdBegin, &mvhdEnd)) return std::nullopt;
    const size_t len = mvhdEnd - mvhdBegin;
    if (len < 4) return std::nullopt;
    const uint8_t version = bytes[mvhdBegin];
    uint64_t timescale = 0, duration = 0;
    if (version == 0) {
        if (len < 20) return std::nullopt;
        timescale = readBE(bytes, mvhdBegin + 12, 4);
        duration = readBE(bytes, mvhdBegin + 16, 4);
    } else if (version == 1) {
        if (len < 32) return std::nullopt;
        timescale = readBE(bytes, mvhdBegin + 20, 4);
        duration = readBE(bytes, mvhdBegin + 24, 8);
    } else {
        return std::nullopt;
    }
    if (timescale == 0) return std::nullopt;
    return static_cast<double>(duration) / static_cast<double>(timescale);
}

std::vector<uint8_t> KVMovieFileData(double durationSeconds) {
    constexpr uint32_t timescale = 600;
    std::vector<uint8_t> b;
    putBE(b, 20, 4);
    putType(b, "ftyp");
    putType(b, "isom");
    putBE(b, 0x200, 4);
    putType(b, "isom");
    putBE(b, 8 + 8 + 100, 4);
    putType(b, "moov");
    putBE(b, 8 + 100, 4);
    putType(b, "mvhd");
    putBE(b, 0, 4);  // version 0, no flags
    putBE(b, 0, 4);  // creation time
    putBE(b, 0, 4);  // modification time
    putBE(b, timescale, 4);
    putBE(b, static_cast<uint64_t>(std::llround(std::max(0.0, durationSeconds) * timescale)), 4);
    putBE(b, 0x00010000, 4);  // rate 1.0
    putBE(b, 0x0100, 2);      // volume 1.0
    b.insert(b.end(), 10, 0);  // reserved
    for (uint32_t m : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u}) putBE(b, m, 4);
    b.insert(b.end(), 24, 0);  // pre-defined
    putBE(b, 2, 4);            // next track id
    return b;
}
