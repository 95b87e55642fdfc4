#include "Graphics/KVAreaReducer.h"

#include <algorithm>
#include <cmath>

namespace kvgfx {

namespace {
constexpr uint32_t kOne = 256;
}

// Which source pixels one destination pixel covers along an axis, with the
// share of each in 1/256ths: a box of `src / dst` source pixels, partly
// covered at its ends. The shares of one destination pixel add up to 256
// exactly, so a plain area keeps its colour, and a byte times its share
// fits 16 bits.
AreaReducer::Taps AreaReducer::taps(size_t src, size_t dst) {
    Taps t;
    t.first.reserve(dst);
    t.offset.reserve(dst + 1);
    const double ratio = static_cast<double>(src) / static_cast<double>(dst);
    for (size_t i = 0; i < dst; ++i) {
        const double a = static_cast<double>(i) * ratio, b = static_cast<double>(i + 1) * ratio;
        const size_t begin = static_cast<size_t>(a);
        const size_t end = std::clamp(static_cast<size_t>(std::ceil(b)), begin + 1, src);
        t.first.push_back(static_cast<uint32_t>(begin));
        const size_t from = t.weights.size();
        t.offset.push_back(static_cast<uint32_t>(from));
        uint32_t total = 0;
        size_t largest = from;
        for (size_t j = begin; j < end; ++j) {
            const double covered = std::min(b, static_cast<double>(j + 1)) - std::max(a, static_cast<double>(j));
            const auto w = static_cast<uint32_t>(std::lround(std::max(0.0, covered) / ratio * kOne));
            t.weights.push_back(w);
            total += w;
            if (w > t.weights[largest]) largest = t.weights.size() - 1;
        }
        t.weights[largest] += kOne - total;  // what rounding left over
    }
    t.offset.push_back(static_cast<uint32_t>(t.weights.size()));
    return t;
}

AreaReducer::AreaReducer(size_t sw, size_t sh, size_t dw, size_t dh, bool opaque, Emit emit)
    : sw_(sw),
      sh_(sh),
      dw_(dw),
      dh_(dh),
      opaque_(opaque),
      emit_(std::move(emit)),
      across_(taps(sw, dw)),
      down_(taps(sh, dh)),
      out_(dw) {}

size_t AreaReducer::workingBytes(size_t sw, size_t dw) {
    // Two or three rows of sums at a time, the taps and one row out.
    return sw * 4 * sizeof(uint16_t) * 3 + (sw + dw) * 3 * sizeof(uint32_t) + dw * 4;
}

void AreaReducer::addRow(size_t y, const uint32_t* row) {
    if (y >= sh_) return;
    // Rows whose source rows are all behind are complete.
    while (!active_.empty() &&
           down_.first[active_.front().y] + (down_.offset[active_.front().y + 1] - down_.offset[active_.front().y]) <=
               y) {
        emitRow(active_.front());
        active_.erase(active_.begin());
    }
    // Destination rows this source row reaches begin now.
    while (nextRow_ < dh_ && down_.first[nextRow_] <= y) {
        const size_t end = down_.first[nextRow_] + (down_.offset[nextRow_ + 1] - down_.offset[nextRow_]);
        if (end <= y) {  // wholly among the rows left out
            ++nextRow_;
            continue;
        }
        Active a{nextRow_, {}};
        if (!spare_.empty()) {
            a.sums = std::move(spare_.back());
            spare_.pop_back();
        }
        a.sums.assign(sw_ * 4, 0);
        active_.push_back(std::move(a));
        ++nextRow_;
    }
    const auto* in = reinterpret_cast<const uint8_t*>(row);
    const size_t bytes = sw_ * 4;
    for (auto& a : active_) {
        const size_t tap = y - down_.first[a.y];
        const auto w = static_cast<uint16_t>(down_.weights[down_.offset[a.y] + tap]);
        uint16_t* acc = a.sums.data();
        for (size_t i = 0; i < bytes; ++i) acc[i] = static_cast<uint16_t>(acc[i] + w * in[i]);
    }
}

void AreaReducer::finish() {
    for (auto& a : active_) emitRow(a);
    active_.clear();
}

void AreaReducer::reset() {
    for (auto& a : active_) spare_.push_back(std::move(a.sums));
    active_.clear();
    nextRow_ = 0;
}

void AreaReducer::emitRow(Active& row) {
    const auto channel = [](uint32_t v) { return std::min<uint32_t>(255, (v + (1u << 15)) >> 16); };
    for (size_t x = 0; x < dw_; ++x) {
        // Bytes of a pixel in memory order: b, g, r, a (x for opaque).
        uint32_t c[4] = {0, 0, 0, 0};
        const uint16_t* p = row.sums.data() + across_.first[x] * 4;
        for (uint32_t k = across_.offset[x]; k < across_.offset[x + 1]; ++k, p += 4) {
            const uint32_t w = across_.weights[k];
            c[0] += w * p[0], c[1] += w * p[1], c[2] += w * p[2], c[3] += w * p[3];
        }
        const uint32_t a = opaque_ ? 255u : channel(c[3]);
        // Rounding must not leave a colour above its alpha in premultiplied form.
        out_[x] = (a << 24) | (std::min(a, channel(c[2])) << 16) | (std::min(a, channel(c[1])) << 8) |
                  std::min(a, channel(c[0]));
    }
    emit_(row.y, out_.data());
    spare_.push_back(std::move(row.sums));
}

}  // namespace kvgfx
