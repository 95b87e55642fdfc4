/*
 * Turns server segments into styled text in two stages: JSON becomes models, and models become
 * attributed strings. The shorter overloads only fill in defaults and end in one core method per
 * kind, one for a single segment and one for a list, and the list method calls the segment method
 * for each non-null entry. Colour and font are worked out at that moment from the model's public
 * fields, so a changed field shows up in the next string built but not in one already made.
 */
#include "JQUI/Text/JQComplexTextVOModel.h"

#include <algorithm>
#include <cctype>

#include "JQFoundation/JQJSONField.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"

OBJC_REGISTER(JQComplexTextVOModel);

namespace {

UIColor hex(const char* code) { return UIColor_colorWithHexString(code, 1); }

// Codes without a case, including the default 0 of a segment that carries no type, take gray1.
// Codes 7 and 11 share one colour.
UIColor typeColor(int64_t type) {
    using C = JQStyleConfiguration;
    switch (type) {
        case 1: return hex("#007AFF");
        case 2: return JQStylePaletteColor(&C::brand);
        case 3: return JQStylePaletteColor(&C::gray2);
        case 4: return JQStylePaletteColor(&C::white);
        case 5: return JQStylePaletteColor(&C::gray3);
        case 6: return JQStylePaletteColor(&C::yellow);
        case 7:
        case 11: return hex("#CC9756");
        case 12: return hex("#74A5E7");
        case 13: return hex("#DB821C");
        case 14: return hex("#F6D08B");
        case 15: return hex("#BF6D1E");
        case 16: return hex("#8F4D1B");
        default: return JQStylePaletteColor(&C::gray1);
    }
}

// Builds a style code such as "14_bold" or "12_regular". The result is optional, so callers must
// cope with a size for which no font comes back.
std::optional<UIFont> segmentFont(int64_t size, bool bold) {
    return JQStyleSpec::fontWithFontCode(std::to_string(size) + (bold ? "_bold" : "_regular"));
}

}  // namespace

std::shared_ptr<JQComplexTextVOModel> JQComplexTextVOModel::modelWithJSON(const nlohmann::json& json) {
    if (!json.is_object()) return nullptr;
    auto model = std::make_shared<JQComplexTextVOModel>();
    model->value = jqfield::text(json, "value");
    model->type = jqfield::integer(json, "type");
    model->schemeUrl = jqfield::text(json, "schemeUrl");
    model->bold = jqfield::boolean(json, "bold");
    model->crossLine = jqfield::boolean(json, "crossLine");
    model->fontSize = jqfield::integer(json, "fontSize");
    model->underLine = jqfield::boolean(json, "underLine");
    model->color = jqfield::text(json, "color");
    return model;
}

std::vector<std::shared_ptr<JQComplexTextVOModel>> JQComplexTextVOModel::modelsWithJSON(const nlohmann::json& json) {
    List list;
    if (!json.is_array()) return list;
    // Order is kept, but skipped elements close the gap, so an index in the result need not match
    // the index in the JSON array.
    for (const auto& element : json)
        if (auto model = modelWithJSON(element)) list.push_back(model);
    return list;
}

UIColor JQComplexTextVOModel::textColor() const {
    // A non-empty hex colour wins over the type, as the parser reads it (the
    // clear colour when it is malformed).
    if (!color.empty()) return UIColor_colorWithHexString(color, 1);
    return typeColor(type);
}

NSAttributedString JQComplexTextVOModel::attributedStringWithFontSize(int64_t size) const {
    // The final 0 is the reference size and switches the baseline shift off.
    return attributedStringWithFontSizeTextAlignmentLineSpacingBasedlineHeight(size, NSTextAlignmentLeft, 4.0, 0);
}

NSAttributedString JQComplexTextVOModel::attributedStringWithFontSizeTextAlignment(int64_t size,
                                                                                   NSTextAlignment alignment) const {
    return attributedStringWithFontSizeTextAlignmentLineSpacingBasedlineHeight(size, alignment, 4.0, 0);
}

NSAttributedString JQComplexTextVOModel::attributedStringWithFontSizeTextAlignmentLineSpacingBasedlineHeight(
    int64_t size, NSTextAlignment alignment, double lineSpacing, int64_t basedLineHeight) const {
    if (value.empty()) return NSAttributedString();
    // A size set by the server wins over the caller's: fontSize 20 with size 14 draws at 20, while
    // fontSize 0 or below draws at 14.
    const int64_t ownSize = fontSize > 0 ? fontSize : size;
    NSAttributes attributes;
    attributes.font = segmentFont(ownSize, bold);
    const UIColor colour = textColor();
    attributes.foregroundColor = colour;
    if (crossLine) attributes.strikethroughStyle = NSUnderlineStyleSingle;
    if (underLine) {
        attributes.underlineStyle = NSUnderlineStyleSingle;
        attributes.underlineColor = colour;
    }
    // Both fonts are needed for the shift; if either is missing the text stays on the normal
    // baseline.
    if (basedLineHeight > 0 && attributes.font) {
        if (auto reference = segmentFont(basedLineHeight, bold)) {
            // Lines up the middles of the two font lines. Descenders are negative in UIKit, so
            // with a reference line height of 24 and descender of -5, and an own line height of 14
            // and descender of -3, the shift is 5 + (-2) = 3 points upwards. A segment already at
            // the reference size gets 0.
            attributes.baselineOffset = (reference->lineHeight() - attributes.font->lineHeight()) * 0.5 +
                                        (reference->descender() - attributes.font->descender());
        }
    }
    NSParagraphStyle paragraph;
    paragraph.lineSpacing = lineSpacing;
    paragraph.alignment = alignment;
    attributes.paragraphStyle = paragraph;
    return NSAttributedString(value, attributes);
}

NSMutableAttributedString JQComplexTextVOModel::detailInfoFontSize(const List& segments, int64_t size) {
    return detailInfoFontSizeTextAlignmentLineSpacingIsVerticalCenterAlignment(segments, size, NSTextAlignmentLeft, 4.0, false);
}

NSMutableAttributedString JQComplexTextVOModel::detailInfoFontSizeTextAlignment(const List& segments, int64_t size,
                                                                                NSTextAlignment alignment) {
    return detailInfoFontSizeTextAlignmentLineSpacingIsVerticalCenterAlignment(segments, size, alignment, 4.0, false);
}

NSMutableAttributedString JQComplexTextVOModel::detailInfoFontSizeTextAlignmentLineSpacingIsVerticalCenterAlignment(
    const List& segments, int64_t size, NSTextAlignment alignment, double lineSpacing, bool verticalCenter) {
    NSMutableAttributedString text;
    // Stays 0, and so leaves centring off, when verticalCenter is false or no segment has a size
    // of its own. The fallback size is not considered: own sizes 0, 12 and 20 with size 14 give a
    // reference of 20, and the segments draw at 14, 12 and 20.
    int64_t reference = 0;
    if (verticalCenter) {
        for (const auto& segment : segments)
            if (segment) reference = std::max(reference, segment->fontSize);
    }
    for (const auto& segment : segments) {
        if (!segment) continue;
        // A segment without text yields an empty string here, so it adds nothing to the result.
        text.appendAttributedString(
            segment->attributedStringWithFontSizeTextAlignmentLineSpacingBasedlineHeight(size, alignment, lineSpacing, reference));
    }
    return text;
}

std::optional<NSMutableAttributedString> NSAttributedString_jq_attributedStringFromArray(
    const JQComplexTextVOModel::List& segments, const std::optional<NSParagraphStyle>& paragraphStyle) {
    // Only an empty list gives nullopt. A list whose segments are all null or without text gives
    // an empty string, so callers have two empty cases to handle.
    if (segments.empty()) return std::nullopt;
    NSMutableAttributedString text;
    for (const auto& segment : segments) {
        if (!segment) continue;
        const NSAttributedString part = segment->attributedStringWithFontSize(14);
        if (part.length() > 0) text.appendAttributedString(part);
    }
    // The given style replaces the paragraph style each segment brought along, including its 4
    // points of line spacing. Nothing else is set in these attributes, so fonts, colours and
    // decorations stay as they were.
    if (paragraphStyle && text.length() > 0) {
        NSAttributes style;
        style.paragraphStyle = *paragraphStyle;
        text.addAttributes(style, NSRange{0, text.length()});
    }
    return text;
}
