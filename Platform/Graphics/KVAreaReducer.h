// Internal to the drawing layer: the area reduction of a picture fed one
// source row at a time, so a decoder never holds more than the rows that
// make one destination row. Each destination pixel is the mean of the
// source area it covers (partly covered pixels count by their share), on
// premultiplied pixels, in fixed point: the reduction KVImageCreateScaled
// applies to a whole bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace kvgfx {

class AreaReducer {
public:
    // Hands over destination row `y` (dw premultiplied ARGB32 words).
    using Emit = std::function<void(size_t y, const uint32_t* row)>;

    // sw x sh source pixels to dw x dh, neither side larger than the
    // source's. With `opaque` the alpha bytes of the source are ignored and
    // every destination pixel is opaque.
    AreaReducer(size_t sw, size_t sh, size_t dw, size_t dh, bool opaque, Emit emit);

    // Source row y: sw premultiplied ARGB32 words (memory order b, g, r, a
    // on this machine). Rows come in rising order; a row left out counts as
    // transparent, and a destination row no given row reaches is never
    // handed over.
    void addRow(size_t y, const uint32_t* row);
    // Hands over the rows still being gathered.
    void finish();
    // Forgets the rows gathered so far, to reduce another picture of the
    // same sizes from its first row (the taps are kept).
    void reset();

    // The bytes the reducer holds while it works.
    static size_t workingBytes(size_t sw, size_t dw);

private:
    struct Taps {
        std::vector<uint32_t> first, offset, weights;
    };
    static Taps taps(size_t src, size_t dst);
    struct Active {
        size_t y;
        std::vector<uint16_t> sums;
    };
    void emitRow(Active& row);

    size_t sw_, sh_, dw_, dh_;
    bool opaque_;
    Emit emit_;
    Taps across_, down_;
    size_t nextRow_ = 0;  // the first destination row not yet begun
    std::vector<Active> active_;
    std::vector<std::vector<uint16_t>> spare_;
    std::vector<uint32_t> out_;
};

}  // namespace kvgfx
