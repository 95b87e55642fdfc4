// Key images for the request-security tests: Windows bitmaps written byte by
// byte, so that the tests do not depend on the decoder they check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace keyimage {

struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 0xFF;
};

// Rows top to bottom, each `width` pixels.
using Pixels = std::vector<std::vector<Pixel>>;

inline void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 24-bit (B, G, R, rows padded to 4 bytes) or 32-bit (B, G, R, A) bitmap
// with a BITMAPINFOHEADER; bottom-up unless topDown.
inline std::vector<uint8_t> bitmapFile(const Pixels& rows, int bitsPerPixel = 24, bool topDown = false) {
    const uint32_t height = static_cast<uint32_t>(rows.size());
    const uint32_t width = rows.empty() ? 0 : static_cast<uint32_t>(rows[0].size());
    const uint32_t stride = (width * static_cast<uint32_t>(bitsPerPixel) + 31) / 32 * 4;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, 54 + stride * height);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, width);
    put32(out, topDown ? static_cast<uint32_t>(-static_cast<int32_t>(height)) : height);
    put16(out, 1);
    put16(out, static_cast<uint16_t>(bitsPerPixel));
    put32(out, 0);
    put32(out, stride * height);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (uint32_t i = 0; i < height; ++i) {
        const auto& row = rows[topDown ? i : height - 1 - i];
        const size_t start = out.size();
        for (const Pixel& p : row) {
            out.push_back(p.b);
            out.push_back(p.g);
            out.push_back(p.r);
            if (bitsPerPixel == 32) out.push_back(p.a);
        }
        while (out.size() - start < stride) out.push_back(0);
    }
    return out;
}

// A picture of width x height whose bottom row ends with the 30 characters
// of `keyText` (three per pixel, as red, green, blue). The other pixels are
// a colour pattern.
inline Pixels keyPicture(const std::string& keyText, uint32_t width = 16, uint32_t height = 3) {
    Pixels rows(height, std::vector<Pixel>(width));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            rows[y][x] = Pixel{static_cast<uint8_t>(x * 13), static_cast<uint8_t>(y * 71), static_cast<uint8_t>(200)};
    for (size_t i = 0; i < 10 && width >= 10; ++i) {
        Pixel& p = rows[height - 1][width - 10 + i];
        p.r = static_cast<uint8_t>(keyText.at(3 * i));
        p.g = static_cast<uint8_t>(keyText.at(3 * i + 1));
        p.b = static_cast<uint8_t>(keyText.at(3 * i + 2));
    }
    return rows;
}

}  // namespace keyimage
