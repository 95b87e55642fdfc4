// Crafted movies from real ones: the boxes of an MP4 file whose numbers a
// hostile file would lie about (the movie's and a track's timescale and
// duration, the length of every sample), rewritten in place. Only the
// version-0 boxes the build's movies use are handled.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kvtest {

namespace moviepatch {

inline uint32_t read32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}
inline void write32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// Calls f(type, box start, box end) for every box under the containers a
// movie's headers live in.
inline void eachBox(std::vector<uint8_t>& b, size_t from, size_t to,
                    const std::function<void(const std::string&, size_t, size_t)>& f) {
    while (from + 8 <= to) {
        const uint32_t size = read32(b, from);
        if (size < 8 || from + size > to) return;
        const std::string type(reinterpret_cast<const char*>(&b[from + 4]), 4);
        f(type, from, from + size);
        if (type == "moov" || type == "trak" || type == "mdia" || type == "minf" || type == "stbl")
            eachBox(b, from + 8, from + size, f);
        from += size;
    }
}

}  // namespace moviepatch

// The movie header's (mvhd) timescale and duration: what the file claims
// as the movie's length (duration / timescale seconds).
inline std::vector<uint8_t> withMovieDuration(std::vector<uint8_t> bytes, uint32_t timescale, uint32_t duration) {
    moviepatch::eachBox(bytes, 0, bytes.size(), [&](const std::string& type, size_t at, size_t) {
        if (type != "mvhd" || bytes[at + 8] != 0) return;
        moviepatch::write32(bytes, at + 20, timescale);
        moviepatch::write32(bytes, at + 24, duration);
    });
    return bytes;
}

// The timescale of the movie header and of every track's media header,
// their durations left as they are (counted in the old timescale).
inline std::vector<uint8_t> withTimescales(std::vector<uint8_t> bytes, uint32_t timescale) {
    moviepatch::eachBox(bytes, 0, bytes.size(), [&](const std::string& type, size_t at, size_t) {
        if ((type == "mvhd" || type == "mdhd") && bytes[at + 8] == 0) moviepatch::write32(bytes, at + 20, timescale);
    });
    return bytes;
}

// Every track's media timescale (mdhd) and the length of each of its
// samples (every stts entry's delta), in that timescale: a sample table
// that really holds frames that long.
inline std::vector<uint8_t> withSampleLengths(std::vector<uint8_t> bytes, uint32_t timescale, uint32_t delta) {
    moviepatch::eachBox(bytes, 0, bytes.size(), [&](const std::string& type, size_t at, size_t end) {
        if (type == "mdhd" && bytes[at + 8] == 0) {
            moviepatch::write32(bytes, at + 20, timescale);
            moviepatch::write32(bytes, at + 24, 0xFFFFFFFFu);
        }
        if (type == "stts") {
            const uint32_t entries = moviepatch::read32(bytes, at + 12);
            for (uint32_t i = 0; i < entries && at + 16 + 8 * (i + 1) <= end; ++i)
                moviepatch::write32(bytes, at + 16 + 8 * i + 4, delta);
        }
    });
    return bytes;
}

}  // namespace kvtest
