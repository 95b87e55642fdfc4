// Colour gradients for the context's gradient drawing calls.
#pragma once

#include <cstddef>
#include <vector>

#include "Graphics/CGColor.h"
#include "Graphics/CGGeometry.h"

struct CGGradient {
    std::vector<CGColor> colors;
    std::vector<CGFloat> locations;  // 0...1, one per colour
};
using CGGradientRef = CGGradient;

enum CGGradientDrawingOptions : unsigned {
    kCGGradientDrawsBeforeStartLocation = 1u << 0,
    kCGGradientDrawsAfterEndLocation = 1u << 1,
};

// Locations empty: spread evenly from 0 to 1.
CGGradient CGGradientCreateWithColors(std::vector<CGColor> colors, std::vector<CGFloat> locations = {});
// `components` holds count RGBA quadruples; `locations` count values or nullptr.
CGGradient CGGradientCreateWithColorComponents(const CGFloat* components, const CGFloat* locations, size_t count);
