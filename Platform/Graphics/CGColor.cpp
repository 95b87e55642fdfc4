/*
 * Builds colour values whose channels are held between 0 and 1 and reads their alpha, which sits
 * at index 3 for RGB and index 1 for grey.
 */
#include "Graphics/CGColor.h"

#include <algorithm>
#include <cmath>

namespace {

CGFloat unit(CGFloat v) { return std::isnan(v) ? 0 : std::clamp<CGFloat>(v, 0, 1); }

}  // namespace

size_t CGColorGetNumberOfComponents(const CGColor& color) { return color.space == CGColorSpaceModel::RGB ? 4 : 2; }

CGFloat CGColorGetAlpha(const CGColor& color) {
    return color.space == CGColorSpaceModel::RGB ? color.components[3] : color.components[1];
}

bool CGColorEqualToColor(const CGColor& a, const CGColor& b) { return a == b; }

CGColor CGColorCreateSRGB(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    return {CGColorSpaceModel::RGB, {unit(red), unit(green), unit(blue), unit(alpha)}, nullptr, {0, 0}};
}

CGColor CGColorCreateGenericGray(CGFloat gray, CGFloat alpha) {
    return {CGColorSpaceModel::Monochrome, {unit(gray), unit(alpha), 0, 0}, nullptr, {0, 0}};
}
