#include "JQFoundation/NSString+JQTextSize.h"

#include <limits>

#include "Graphics/NSAttributedString.h"

namespace {

constexpr CGFloat kUnlimited = std::numeric_limits<float>::max();

CGSize boundingSize(const std::string& text, const UIFont& font, CGSize limit, unsigned options) {
    NSAttributes attributes;
    attributes.font = font;
    return NSAttributedString(text, attributes).boundingRectWithSize(limit, options).size;
}

}  // namespace

CGSize stringSizeWithFont(const std::string& text, const UIFont& font) {
    return boundingSize(text, font, CGSizeMake(kUnlimited, kUnlimited), 0);
}

bool isTwoLineWithFont(const std::string& text, const UIFont& font, CGFloat width) {
    const CGSize limit = CGSizeMake(width, kUnlimited);
    const CGFloat height = boundingSize(text, font, limit, NSStringDrawingUsesLineFragmentOrigin).height;
    const CGFloat sample = boundingSize("岚集", font, limit, NSStringDrawingUsesLineFragmentOrigin).height;
    return height > sample;
}
