/*
 * Measures text by building an attributed string that carries just the font and asking for its
 * bounding rectangle. The height and width helpers fix one dimension, leave the other practically
 * unlimited and return the free one.
 */
#include "QVFoundation/NSString+QVTextSize.h"

#include <limits>

#include "Graphics/NSAttributedString.h"

namespace {

// The largest finite single-precision value: "no limit" for a measurement.
constexpr CGFloat kUnlimited = std::numeric_limits<float>::max();

}  // namespace

CGSize qv_sizeWithFont(const std::string& text, const std::optional<UIFont>& font, CGSize size) {
    // Without a font nothing is measured, so both helpers answer 0 too.
    if (!font) return CGSizeMake(0, 0);
    NSAttributes attributes;
    attributes.font = *font;
    return NSAttributedString(text, attributes).boundingRectWithSize(size, NSStringDrawingUsesLineFragmentOrigin).size;
}

CGFloat qv_heightWithFont(const std::string& text, const std::optional<UIFont>& font, CGFloat width) {
    return qv_sizeWithFont(text, font, CGSizeMake(width, kUnlimited)).height;
}

CGFloat qv_widthWithFont(const std::string& text, const std::optional<UIFont>& font, CGFloat height) {
    return qv_sizeWithFont(text, font, CGSizeMake(kUnlimited, height)).width;
}
