// Reference pictures of the tour's screens: reading and writing PNG files
// (libpng), and comparing a new picture with its reference. Two pictures
// match when they have the same size and at most `allowedPixels` pixels
// differ by more than `tolerance` in a channel: the tolerance absorbs the
// edge shading of text and curves, the allowance a few stray pixels, while a
// missing icon or a moved line still fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvsnapshot {

// Straight (not premultiplied) RGBA, rows top to bottom, no padding.
struct Picture {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> rgba;
    size_t pixels() const { return static_cast<size_t>(width) * height; }
};

// nullopt and `error` set when the file is missing or not a PNG.
std::optional<Picture> readPNG(const std::string& path, std::string* error = nullptr);
bool writePNG(const std::string& path, const Picture& picture);

struct Comparison {
    bool sizeDiffers = false;
    size_t differing = 0;  // pixels beyond the tolerance, and those only one picture has
    // The new picture faded to grey with each differing pixel in magenta;
    // as large as the larger of the two when the sizes differ.
    Picture marked;
};

inline constexpr int kTolerance = 32;  // per channel, of 255
// At most one pixel in ten thousand may differ (30 on a phone screen at one
// pixel a point): fewer than a small icon has.
inline size_t allowedPixels(const Picture& picture) { return picture.pixels() / 10000; }

Comparison compare(const Picture& reference, const Picture& actual, int tolerance = kTolerance);
inline bool matches(const Comparison& c, const Picture& reference) {
    return !c.sizeDiffers && c.differing <= allowedPixels(reference);
}

}  // namespace kvsnapshot
