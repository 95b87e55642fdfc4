/*
 * Builds styled text from input that may be missing, passing the absence on as nullopt so that
 * callers need no check of their own beforehand.
 */
#include "JQFoundation/NSMutableAttributedString+JQUtil.h"

std::optional<NSMutableAttributedString> NSMutableAttributedString_jq_newWithString(
    const std::optional<std::string>& string, const std::optional<NSAttributes>& attributes) {
    if (!string) return std::nullopt;
    return NSMutableAttributedString(*string, attributes.value_or(NSAttributes{}));
}

std::optional<NSAttributedString> NSAttributedString_jqAttributedStringWithString(
    const std::optional<std::string>& string, CGFloat lineSpacing, const UIFont& font, const UIColor& color) {
    // Empty text is refused here as well, whereas the mutable constructor above turns it into an
    // empty attributed string.
    if (!string || string->empty()) return std::nullopt;
    NSParagraphStyle paragraph;
    paragraph.lineSpacing = lineSpacing;
    NSAttributes attributes;
    attributes.paragraphStyle = paragraph;
    attributes.font = font;
    attributes.foregroundColor = color;
    return NSAttributedString(*string, attributes);
}
