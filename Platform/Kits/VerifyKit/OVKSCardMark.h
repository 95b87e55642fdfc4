// The machine-readable band the kit's ID-card capture prints on each side it
// writes: the OCR answer (what the card says) as a signed proof, so that a
// server that is handed only the pictures can tell what the verification
// service read from them, and that the pictures came from the kit.
//
// The band is a grid of square cells (kOVKSCardMarkCell pixels a side)
// starting kOVKSCardMarkMargin pixels in from the top-left corner, as many
// cells a row as fit between the margins. The bits, row by row, are a 16-bit
// big-endian byte count, then the bytes, most significant bit first; a dark
// cell is 1. It survives JPEG at the qualities the app and the kit use.
//
// The payload is a proof (OVKSProofFormat.h) of kind "ocrcard" whose subject
// is "<business id>|<side>|<name>|<ID number>" (name and number empty on the
// emblem side).
//
// Header-only, so that a checker needs nothing of the kit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kOVKSCardMarkCell = 4;
inline constexpr int kOVKSCardMarkMargin = 4;
inline constexpr const char* kOVKSCardMarkProofKind = "ocrcard";

inline int OVKSCardMarkCellsPerRow(int imageWidth) {
    const int cells = (imageWidth - 2 * kOVKSCardMarkMargin) / kOVKSCardMarkCell;
    return cells > 0 ? cells : 0;
}

// The bits of a payload, in band order.
inline std::vector<bool> OVKSCardMarkBits(const std::string& payload) {
    std::vector<bool> bits;
    const size_t length = payload.size() > 0xFFFF ? 0xFFFF : payload.size();
    for (int i = 15; i >= 0; --i) bits.push_back(((length >> i) & 1) != 0);
    for (size_t n = 0; n < length; ++n) {
        const auto byte = static_cast<unsigned char>(payload[n]);
        for (int i = 7; i >= 0; --i) bits.push_back(((byte >> i) & 1) != 0);
    }
    return bits;
}

// Pixel origin (x, y) of the cell of bit `index` in an image of that width.
inline bool OVKSCardMarkCellOrigin(size_t index, int imageWidth, int* x, int* y) {
    const int perRow = OVKSCardMarkCellsPerRow(imageWidth);
    if (perRow == 0) return false;
    *x = kOVKSCardMarkMargin + static_cast<int>(index % perRow) * kOVKSCardMarkCell;
    *y = kOVKSCardMarkMargin + static_cast<int>(index / perRow) * kOVKSCardMarkCell;
    return true;
}

// Reads the band from 8-bit grey pixels (rows of `width` bytes): the payload,
// or nullopt when the band does not fit the picture.
inline std::optional<std::string> OVKSCardMarkRead(const uint8_t* grey, int width, int height) {
    if (!grey || width <= 0 || height <= 0) return std::nullopt;
    auto bitAt = [&](size_t index, bool* bit) {
        int x = 0, y = 0;
        if (!OVKSCardMarkCellOrigin(index, width, &x, &y)) return false;
        const int cx = x + kOVKSCardMarkCell / 2, cy = y + kOVKSCardMarkCell / 2;
        if (cx >= width || cy >= height) return false;
        *bit = grey[static_cast<size_t>(cy) * width + cx] < 128;
        return true;
    };
    size_t length = 0;
    for (size_t i = 0; i < 16; ++i) {
        bool bit = false;
        if (!bitAt(i, &bit)) return std::nullopt;
        length = (length << 1) | (bit ? 1 : 0);
    }
    std::string payload;
    payload.reserve(length);
    for (size_t n = 0; n < length; ++n) {
        unsigned value = 0;
        for (size_t i = 0; i < 8; ++i) {
            bool bit = false;
            if (!bitAt(16 + n * 8 + i, &bit)) return std::nullopt;
            value = (value << 1) | (bit ? 1 : 0);
        }
        payload += static_cast<char>(value);
    }
    return payload;
}
