// One segment of rich text as the server sends it ({"value", "type",
// "color", "fontSize", "bold", "crossLine", "underLine", "schemeUrl"}), and
// the operations that turn one segment or a list of segments into styled
// text for labels.
//
// A segment's colour is its "color" when that is a well-formed hexadecimal
// colour ("RRGGBB", optionally after "#" or "0X"); otherwise the colour of its
// type code, and the palette's gray1 for a code the app does not know. A
// malformed colour never makes the text invisible.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Graphics/NSMutableAttributedString.h"
#include "Graphics/NSParagraphStyle.h"
#include "Graphics/UIColor.h"
#include "Runtime/Runtime.h"

class JQComplexTextVOModel : public NSObject {
    OBJC_CLASS(JQComplexTextVOModel, NSObject)
public:
    std::string value;
    int64_t type = 0;
    std::string schemeUrl;
    bool bold = false;
    bool crossLine = false;
    int64_t fontSize = 0;
    bool underLine = false;
    std::string color;

    // A segment from its JSON object (wrong-typed fields read as missing);
    // nullptr for anything that is not an object.
    static std::shared_ptr<JQComplexTextVOModel> modelWithJSON(const nlohmann::json& json);
    // The segments of a JSON array (elements that are no object are skipped);
    // empty for anything that is not an array.
    static std::vector<std::shared_ptr<JQComplexTextVOModel>> modelsWithJSON(const nlohmann::json& json);

    // The colour the text is drawn in (derived on every read).
    UIColor textColor() const;

    NSAttributedString attributedStringWithFontSize(int64_t size) const;
    NSAttributedString attributedStringWithFontSizeTextAlignment(int64_t size, NSTextAlignment alignment) const;
    // The core: the segment's text at its own size (or `size`), weight,
    // colour and decorations, line spacing and alignment; with a reference
    // size above 0, its baseline is moved so that it sits centred on a line
    // of that size. Empty for a segment without text.
    NSAttributedString attributedStringWithFontSizeTextAlignmentLineSpacingBasedlineHeight(
        int64_t size, NSTextAlignment alignment, double lineSpacing, int64_t basedLineHeight) const;

    using List = std::vector<std::shared_ptr<JQComplexTextVOModel>>;
    static NSMutableAttributedString detailInfoFontSize(const List& segments, int64_t size);
    static NSMutableAttributedString detailInfoFontSizeTextAlignment(const List& segments, int64_t size,
                                                                      NSTextAlignment alignment);
    // The segments joined in their order; with vertical centring every
    // segment is centred on the largest size the server set.
    static NSMutableAttributedString detailInfoFontSizeTextAlignmentLineSpacingIsVerticalCenterAlignment(
        const List& segments, int64_t size, NSTextAlignment alignment, double lineSpacing, bool verticalCenter);
};

// +[NSAttributedString jq_attributedStringFromArray:]: the segments joined at
// the default size 14; nullopt for an empty list. With a paragraph style, it
// is laid over the whole text.
std::optional<NSMutableAttributedString> NSAttributedString_jq_attributedStringFromArray(
    const JQComplexTextVOModel::List& segments, const std::optional<NSParagraphStyle>& paragraphStyle = std::nullopt);
