// Offsets of a position (a bar item's title, for instance).
#pragma once

#include "Graphics/CGGeometry.h"

struct UIOffset {
    CGFloat horizontal = 0;
    CGFloat vertical = 0;
    bool operator==(const UIOffset&) const = default;
};
inline constexpr UIOffset UIOffsetMake(CGFloat horizontal, CGFloat vertical) { return {horizontal, vertical}; }
inline constexpr UIOffset UIOffsetZero{};
