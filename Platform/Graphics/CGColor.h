// The drawing layer's colour: a value in a grey or an sRGB space.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "Graphics/CGGeometry.h"

enum class CGColorSpaceModel { Monochrome, RGB };

class CGImage;

// The drawing layer's colour. Equal when space and components are equal
// (and, for a pattern colour, the pattern is the same picture).
struct CGColor {
    CGColorSpaceModel space = CGColorSpaceModel::RGB;
    // RGB: r, g, b, a. Monochrome: white, alpha (the last two unused).
    std::array<CGFloat, 4> components{0, 0, 0, 0};
    // A pattern colour: the picture that fills, tiled from the filled area's
    // origin at patternSize points a tile; the components are then opaque
    // black, which is what a context that cannot tile would draw.
    std::shared_ptr<const CGImage> pattern;
    CGSize patternSize{0, 0};
    bool operator==(const CGColor&) const = default;
};
using CGColorRef = CGColor;

size_t CGColorGetNumberOfComponents(const CGColor& color);  // 2 grey, 4 RGB (alpha included)
CGFloat CGColorGetAlpha(const CGColor& color);
bool CGColorEqualToColor(const CGColor& a, const CGColor& b);
CGColor CGColorCreateSRGB(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
CGColor CGColorCreateGenericGray(CGFloat gray, CGFloat alpha);
