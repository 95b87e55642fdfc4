/*
 * Builds gradient values in which each colour has exactly one location.
 */
#include "Graphics/CGGradient.h"

#include <utility>

CGGradient CGGradientCreateWithColors(std::vector<CGColor> colors, std::vector<CGFloat> locations) {
    CGGradient g;
    // Any count mismatch, not just an empty list, discards the given locations: three colours get
    // 0, 0.5 and 1, and a single colour gets 0 instead of 0/0.
    if (locations.size() != colors.size()) {
        locations.clear();
        const size_t n = colors.size();
        for (size_t i = 0; i < n; ++i) locations.push_back(n == 1 ? 0 : static_cast<CGFloat>(i) / static_cast<CGFloat>(n - 1));
    }
    g.colors = std::move(colors);
    g.locations = std::move(locations);
    return g;
}

CGGradient CGGradientCreateWithColorComponents(const CGFloat* components, const CGFloat* locations, size_t count) {
    std::vector<CGColor> colors;
    std::vector<CGFloat> locs;
    // Null components yield an empty gradient; null locations fall back to the even spread.
    for (size_t i = 0; components && i < count; ++i) {
        colors.push_back(CGColorCreateSRGB(components[4 * i], components[4 * i + 1], components[4 * i + 2],
                                           components[4 * i + 3]));
        if (locations) locs.push_back(locations[i]);
    }
    return CGGradientCreateWithColors(std::move(colors), std::move(locs));
}
