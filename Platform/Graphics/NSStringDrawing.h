// The measuring and drawing additions of plain strings, and the options they
// share with those of attributed strings.
#pragma once

#include <string_view>

#include "Graphics/CGGeometry.h"
#include "Graphics/NSAttributes.h"

// Options of the measuring and drawing calls.
enum NSStringDrawingOptions : unsigned {
    // Lay out in lines inside the size, the rectangle's origin at the top-left
    // of the first line. Without it the text is one line and the origin is
    // its baseline.
    NSStringDrawingUsesLineFragmentOrigin = 1u << 0,
    // Add the fonts' own line gap to line heights.
    NSStringDrawingUsesFontLeading = 1u << 1,
    NSStringDrawingUsesDeviceMetrics = 1u << 3,  // accepted; measurements are typographic
    // Truncate the last line that fits when text is left over (with a
    // truncating line break mode).
    NSStringDrawingTruncatesLastVisibleLine = 1u << 5,
};

// The same for plain strings (NSString's drawing additions). Without a font
// attribute the system font at 12 points is used.
CGSize NSStringSizeWithAttributes(std::string_view text, const NSAttributes& attributes);
CGRect NSStringBoundingRectWithSize(std::string_view text, CGSize size, unsigned options, const NSAttributes& attributes);
void NSStringDrawAtPoint(std::string_view text, CGPoint point, const NSAttributes& attributes);
void NSStringDrawInRect(std::string_view text, CGRect rect, const NSAttributes& attributes);
