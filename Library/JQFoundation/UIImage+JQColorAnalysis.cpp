/*
 * Measures the colours of a bitmap in three ways: an alpha-weighted mean over its pixels, a lookup
 * of one pixel, and a vote for the dominant colours. The vote shrinks the image to a small grid,
 * tallies the premultiplied grid colours, spreads each tally over neighbouring colours, ranks the
 * results and keeps those not too close to a better-ranked one. The two used-colour pickers run
 * that vote at the middle detail and choose from its shares. Colours pass through the vote as
 * packed integer keys, whose numeric order doubles as the last tie-break.
 */
#include "JQFoundation/UIImage+JQColorAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "Graphics/CGContext.h"
#include "Foundation/NSLog.h"

namespace {

struct Detail {
    int grid, radius, tolerance;
};

Detail detailLevel(int detail) {
    switch (detail) {
        case 0: return {4, 1, 100};
        case 2: return {100, 10, 20};
        default: return {10, 2, 60};
    }
}

// Channel values reach 255 + radius (at most 265), so nine bits each.
constexpr uint32_t pack(uint32_t r, uint32_t g, uint32_t b) { return (r << 18) | (g << 9) | b; }
// Red is the topmost field, so nothing lies above it to mask off.
constexpr uint32_t redOf(uint32_t key) { return key >> 18; }
constexpr uint32_t greenOf(uint32_t key) { return (key >> 9) & 511; }
constexpr uint32_t blueOf(uint32_t key) { return key & 511; }

// The values one channel value votes for, with how often: v - r ... v + r,
// those below 0 counted as 0.
std::vector<std::pair<uint32_t, uint32_t>> candidates(int value, int radius) {
    // Value 1 with radius 2 runs through -1, 0, 1, 2, 3 and yields (0, 2), (1, 1), (2, 1), (3, 1).
    // Clamped values come out in ascending order, so comparing with the last entry is enough to
    // merge duplicates.
    std::vector<std::pair<uint32_t, uint32_t>> list;
    for (int k = -radius; k <= radius; ++k) {
        const auto v = static_cast<uint32_t>(std::max(0, value + k));
        if (!list.empty() && list.back().first == v) {
            ++list.back().second;
        } else {
            list.emplace_back(v, 1);
        }
    }
    return list;
}

// Votes per colour. The count of a colour is the sum over grid pixels of the
// product of its per-channel multiplicities, so equal pixels are handled
// once with their number as weight. Dense counting over the bounding box of
// all candidates when that box is small against the number of votes (the
// finest detail), a hash map otherwise.
std::vector<std::pair<uint32_t, uint32_t>> countVotes(const std::unordered_map<uint32_t, uint32_t>& pixels,
                                                      int radius) {
    uint32_t lo[3] = {511, 511, 511}, hi[3] = {0, 0, 0};
    for (const auto& [key, weight] : pixels) {
        const uint32_t c[3] = {redOf(key), greenOf(key), blueOf(key)};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min<uint32_t>(lo[i], static_cast<uint32_t>(std::max<int>(0, static_cast<int>(c[i]) - radius)));
            hi[i] = std::max<uint32_t>(hi[i], c[i] + static_cast<uint32_t>(radius));
        }
    }
    const uint64_t span[3] = {hi[0] - lo[0] + 1, hi[1] - lo[1] + 1, hi[2] - lo[2] + 1};
    const uint64_t volume = span[0] * span[1] * span[2];
    const uint64_t side = 2 * static_cast<uint64_t>(radius) + 1;
    // An upper bound on the distinct keys, since candidates clamped to 0 are merged. At radius 10
    // the side is 21, so each distinct pixel colour accounts for 9261.
    const uint64_t votes = pixels.size() * side * side * side;

    std::vector<std::pair<uint32_t, uint32_t>> counted;  // (key, count)
    const auto each = [&](auto&& add) {
        for (const auto& [key, weight] : pixels) {
            const auto rs = candidates(static_cast<int>(redOf(key)), radius);
            const auto gs = candidates(static_cast<int>(greenOf(key)), radius);
            const auto bs = candidates(static_cast<int>(blueOf(key)), radius);
            for (const auto& [r, rn] : rs) {
                for (const auto& [g, gn] : gs) {
                    // Three black pixels at radius 2 give pure black 3 * 3 * 3 * 3 = 81 votes,
                    // because each channel reaches 0 three times. The largest possible sum, 10000
                    // grid pixels times 9261, still fits in 32 bits.
                    for (const auto& [b, bn] : bs) add(r, g, b, weight * rn * gn * bn);
                }
            }
        }
    };
    // At radius 1 or 2 the grids have at most 16 or 100 pixels, so four times the votes stays
    // below 65536 and that floor decides. At radius 10 the box can hold at most 266 cubed cells,
    // so from 509 distinct colours on the dense table is chosen whatever their spread.
    if (volume <= std::max<uint64_t>(uint64_t{1} << 16, 4 * votes)) {
        std::vector<uint32_t> cells(volume, 0);
        each([&](uint32_t r, uint32_t g, uint32_t b, uint32_t n) {
            // Blue varies fastest, then green, then red; the loop below undoes exactly this
            // layout, so the two must change together.
            cells[((r - lo[0]) * span[1] + (g - lo[1])) * span[2] + (b - lo[2])] += n;
        });
        for (uint64_t i = 0; i < volume; ++i) {
            if (!cells[i]) continue;
            const auto b = static_cast<uint32_t>(i % span[2] + lo[2]);
            const auto g = static_cast<uint32_t>((i / span[2]) % span[1] + lo[1]);
            const auto r = static_cast<uint32_t>(i / (span[1] * span[2]) + lo[0]);
            counted.emplace_back(pack(r, g, b), cells[i]);
        }
    } else {
        std::unordered_map<uint32_t, uint32_t> map;
        map.reserve(static_cast<size_t>(votes));
        each([&](uint32_t r, uint32_t g, uint32_t b, uint32_t n) { map[pack(r, g, b)] += n; });
        // The map's order is arbitrary, while the dense branch yields ascending keys; the caller's
        // sort makes both branches give the same result.
        counted.assign(map.begin(), map.end());
    }
    return counted;
}

// Colours kept so far, bucketed by cells one tolerance wide, so that a
// similar colour can only sit in a neighbouring cell.
class KeptColours {
public:
    // A cell spans tolerance + 1 values, so two values at most one tolerance apart are in the same
    // or adjacent cells: with tolerance 60, values 60 and 120 fall into cells 0 and 1.
    explicit KeptColours(int tolerance) : tolerance_(tolerance), cell_(static_cast<uint32_t>(tolerance) + 1) {}

    bool hasSimilar(uint32_t key) const {
        const int c[3] = {cellOf(redOf(key)), cellOf(greenOf(key)), cellOf(blueOf(key))};
        for (int dr = -1; dr <= 1; ++dr) {
            for (int dg = -1; dg <= 1; ++dg) {
                for (int db = -1; db <= 1; ++db) {
                    // A negative cell number would wrap when converted to unsigned and spill into
                    // the other fields of the bucket key.
                    if (c[0] + dr < 0 || c[1] + dg < 0 || c[2] + db < 0) continue;
                    const auto it = buckets_.find(bucket(c[0] + dr, c[1] + dg, c[2] + db));
                    if (it == buckets_.end()) continue;
                    for (uint32_t kept : it->second) {
                        // Neighbouring cells only narrow the search: with tolerance 60, values 0
                        // and 121 are in adjacent cells but far apart, so the real distance still
                        // decides.
                        if (similar(kept, key)) return true;
                    }
                }
            }
        }
        return false;
    }
    void add(uint32_t key) {
        buckets_[bucket(cellOf(redOf(key)), cellOf(greenOf(key)), cellOf(blueOf(key)))].push_back(key);
    }

private:
    int cellOf(uint32_t v) const { return static_cast<int>(v / cell_); }
    static uint32_t bucket(int r, int g, int b) { return pack(r, g, b); }
    bool similar(uint32_t a, uint32_t b) const {
        const auto near = [&](uint32_t x, uint32_t y) { return std::abs(static_cast<int>(x) - static_cast<int>(y)) <= tolerance_; };
        return near(redOf(a), redOf(b)) && near(greenOf(a), greenOf(b)) && near(blueOf(a), blueOf(b));
    }
    int tolerance_;
    uint32_t cell_;
    std::unordered_map<uint32_t, std::vector<uint32_t>> buckets_;
};

// Adding 127 rounds to the nearest value rather than down. The product is computed as int, so it
// does not overflow the byte type.
uint8_t premultiplied(uint8_t c, uint8_t a) { return static_cast<uint8_t>((c * a + 127) / 255); }

}  // namespace

UIColor averageColor(const std::shared_ptr<UIImage>& image) {
    if (!image || !image->CGImage()) return UIColor::colorWithRed(0, 0, 0, 0);
    const std::vector<uint8_t> rgba = image->CGImage()->rgbaData();
    uint64_t sum[3] = {0, 0, 0}, alpha = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const uint64_t a = rgba[i + 3];
        // Weighting by alpha keeps the hidden colour of transparent pixels out of the mean. One
        // opaque red and one fully transparent pixel give red 1 with alpha 0.5, not a darkened
        // red.
        for (int c = 0; c < 3; ++c) sum[c] += rgba[i + c] * a;
        alpha += a;
    }
    const size_t count = rgba.size() / 4;
    if (alpha == 0 || count == 0) return UIColor::colorWithRed(0, 0, 0, 0);
    const double weight = static_cast<double>(alpha);
    return UIColor::colorWithRed(sum[0] / weight / 255.0, sum[1] / weight / 255.0, sum[2] / weight / 255.0,
                                 weight / static_cast<double>(count) / 255.0);
}

std::optional<UIColor> getPixelColorAtLocation(const std::shared_ptr<UIImage>& image, CGPoint point) {
    const CGImageRef bitmap = image ? image->CGImage() : nullptr;
    if (!bitmap) {
        std::fputs("Context not created!", stderr);
        return std::nullopt;
    }
    const double x = std::round(point.x), y = std::round(point.y);
    const auto width = static_cast<double>(bitmap->width()), height = static_cast<double>(bitmap->height());
    // Written as a negated test so that NaN coordinates are rejected too, before the casts to
    // size_t. Rounding happens first: in a bitmap 10 pixels wide, x = 9.4 reads column 9 and x =
    // 9.5 is outside.
    if (!(x >= 0 && x < width && y >= 0 && y < height)) return std::nullopt;
    const auto px = static_cast<size_t>(x), py = static_cast<size_t>(y);
    const KVRGBA p = bitmap->pixelAt(px, py);
    const auto offset = static_cast<long long>(4 * (px + py * bitmap->width()));
    NSLog("offset: %lli colors: RGB A %i %i %i  %i", offset, p.r, p.g, p.b, p.a);
    return UIColor::colorWithRed(p.r / 255.0, p.g / 255.0, p.b / 255.0, p.a / 255.0);
}

JQColorShares mainColoursOfDetail(const std::shared_ptr<UIImage>& image, int detail) {
    if (!image || !image->CGImage()) return {};
    const Detail level = detailLevel(detail);
    const auto grid = static_cast<size_t>(level.grid);
    const CGContextRef context = CGBitmapContextCreate(grid, grid);
    if (!context) return {};
    // The whole image is squeezed into the square grid whatever its proportions, so the cost of
    // the vote depends on the detail and not on the image size.
    CGContextDrawImage(context, CGRectMake(0, 0, level.grid, level.grid), image->CGImage());

    std::unordered_map<uint32_t, uint32_t> pixels;
    for (size_t y = 0; y < grid; ++y) {
        for (size_t x = 0; x < grid; ++x) {
            const KVRGBA p = context->pixelAt(x, y);
            // Premultiplying merges all fully transparent pixels into the single key for black,
            // whatever colour they carry.
            ++pixels[pack(premultiplied(p.r, p.a), premultiplied(p.g, p.a), premultiplied(p.b, p.a))];
        }
    }

    // Most votes first. Neighbours of a colour often tie with it (a single
    // colour votes equally for all its neighbours), so among equal votes a
    // colour that grid pixels actually have comes first, the most common
    // one first, then the lower red, green and blue.
    struct Ranked {
        uint32_t key, count, exact;
    };
    std::vector<Ranked> counted;
    for (const auto& [key, count] : countVotes(pixels, level.radius)) {
        const auto it = pixels.find(key);
        counted.push_back({key, count, it == pixels.end() ? 0u : it->second});
    }
    // With all 100 grid pixels at (100, 100, 100) and radius 2, 125 colours tie at 100 votes; the
    // exact count puts (100, 100, 100) ahead of (98, 98, 98). Keys are unique, so the order is
    // total and does not depend on the hash map.
    std::sort(counted.begin(), counted.end(), [](const Ranked& a, const Ranked& b) {
        if (a.count != b.count) return a.count > b.count;
        if (a.exact != b.exact) return a.exact > b.exact;
        return a.key < b.key;
    });

    KeptColours kept(level.tolerance);
    std::vector<std::pair<uint32_t, uint32_t>> chosen;
    uint64_t total = 0;
    for (const auto& [key, count, exact] : counted) {
        // Greedy selection relies on the sort: a colour is compared only with better-ranked ones
        // already kept. The votes of a skipped colour are dropped, not added to its neighbour, and
        // total covers the kept colours only, which makes the shares sum to 1.
        if (kept.hasSimilar(key)) continue;
        kept.add(key);
        chosen.emplace_back(key, count);
        total += count;
    }

    JQColorShares shares;
    shares.reserve(chosen.size());
    for (const auto& [key, count] : chosen) {
        shares.emplace_back(UIColor::colorWithRed(redOf(key) / 255.0, greenOf(key) / 255.0, blueOf(key) / 255.0, 1),
                            static_cast<float>(count) / static_cast<float>(total));
    }
    return shares;
}

namespace {

// Scans the shares at detail 1 for the best entry under the given comparison. The comparison has
// to be strict: on a tie the earlier, better-ranked entry then stays.
template <class Better>
UIColor pickUsedColour(const std::shared_ptr<UIImage>& image, Better better) {
    if (!image || !image->CGImage()) return UIColor::clearColor();
    const JQColorShares shares = mainColoursOfDetail(image, 1);
    if (shares.empty()) return UIColor::clearColor();
    const auto* best = &shares.front();
    for (const auto& entry : shares) {
        if (better(entry.second, best->second)) best = &entry;
    }
    return best->first;
}

}  // namespace

UIColor jq_highUsedColor(const std::shared_ptr<UIImage>& image) {
    return pickUsedColour(image, [](float a, float b) { return a > b; });
}

// With shares 0.7, 0.15 and 0.15 this gives the second colour, not the last.
UIColor jq_lowUsedColor(const std::shared_ptr<UIImage>& image) {
    return pickUsedColour(image, [](float a, float b) { return a < b; });
}
