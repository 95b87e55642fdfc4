// The drawing layer's colour: a value in a grey or an sRGB space.
#pragma once

#include <array>
#include <cstddef>

#include "Graphics/CGGeometry.h"

enum class CGColorSpaceModel { Monochrome, RGB };

// The drawing layer's colour. Equal when space and components are equal.
struct CGColor {
    CGColorSpaceModel space = CGColorSpaceModel::RGB;
    // RGB: r, g, b, a. Monochrome: white, alpha (the last two unused).
    std::array<CGFloat, 4> components{0, 0, 0, 0};
    bool operator==(const CGColor&) const = default;
};
using CGColorRef = CGColor;

size_t CGColorGetNumberOfComponents(const CGColor& color);  // 2 grey, 4 RGB (alpha included)
CGFloat CGColorGetAlpha(const CGColor& color);
bool CGColorEqualToColor(const CGColor& a, const CGColor& b);
CGColor CGColorCreateSRGB(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
CGColor CGColorCreateGenericGray(CGFloat gray, CGFloat alpha);
