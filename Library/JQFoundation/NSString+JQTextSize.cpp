/*
 * Measures strings through NSAttributedString bounding rectangles and builds attributed texts from
 * the results. Plain measurements all go through one helper that wraps the text in a font
 * attribute, while the price layout measures finished attributed strings at a fixed width. That
 * layout builds a candidate, measures it and compares it with the height of one sample line, so
 * measuring and building alternate until a candidate fits. Nothing is kept between calls.
 */
#include "JQFoundation/NSString+JQTextSize.h"

#include <limits>

#include "Foundation/NSString.h"
#include "Graphics/NSAttributedString.h"
#include "JQFoundation/JQFConfig.h"

namespace {

// The largest finite float stands for "no limit", so sizes built from it remain ordinary numbers
// rather than infinity.
constexpr CGFloat kUnlimited = std::numeric_limits<float>::max();

CGSize boundingSize(const std::string& text, const UIFont& font, CGSize limit, unsigned options) {
    NSAttributes attributes;
    attributes.font = font;
    return NSAttributedString(text, attributes).boundingRectWithSize(limit, options).size;
}

// The head and separator in the font, then the price in the highlight font
// and JQFConfig's red.
NSAttributedString withPrice(const std::string& head, const std::string& separator, const std::string& price,
                             const UIFont& font, const UIFont& hightlightFont) {
    NSAttributes plain;
    plain.font = font;
    NSMutableAttributedString result(head + separator, plain);
    NSAttributes highlight;
    highlight.font = hightlightFont;
    highlight.foregroundColor = JQFConfig::sharedInstance().red();
    result.appendAttributedString(NSAttributedString(price, highlight));
    return result;
}

CGFloat heightAtWidth(const NSAttributedString& text, CGFloat width) {
    // Without the line-fragment option the text would be measured as a single line and the width
    // would not make it wrap.
    const unsigned options = NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine;
    return text.boundingRectWithSize(CGSizeMake(width, kUnlimited), options).size.height;
}

}  // namespace

CGSize stringSizeWithFont(const std::string& text, const UIFont& font) {
    return boundingSize(text, font, CGSizeMake(kUnlimited, kUnlimited), 0);
}

bool isTwoLineWithFont(const std::string& text, const UIFont& font, CGFloat width) {
    const CGSize limit = CGSizeMake(width, kUnlimited);
    const CGFloat height = boundingSize(text, font, limit, NSStringDrawingUsesLineFragmentOrigin).height;
    // The sample is measured with the same limit and options as the text, so the two heights are
    // comparable; a text of one line is no taller than the sample.
    const CGFloat sample = boundingSize("岚集", font, limit, NSStringDrawingUsesLineFragmentOrigin).height;
    return height > sample;
}

std::optional<NSAttributedString> getAttStrWithNumberFontWithNumberColorOthersFontOthersColor(
    const std::optional<std::string>& text, const std::optional<UIFont>& numberFont,
    const std::optional<UIColor>& numberColor, const std::optional<UIFont>& othersFont,
    const std::optional<UIColor>& othersColor) {
    if (!text || text->empty() || !numberFont || !numberColor || !othersFont || !othersColor) return std::nullopt;
    NSAttributes others;
    others.font = *othersFont;
    others.foregroundColor = *othersColor;
    NSMutableAttributedString result(*text, others);
    NSAttributes number;
    number.font = *numberFont;
    number.foregroundColor = *numberColor;
    // NSRange counts UTF-16 units, so the scan runs over units and not UTF-8 bytes; "a12" gets the
    // number attributes at {1,1} and {2,1}.
    const std::u16string& units = result.utf16String();
    for (size_t i = 0; i < units.size(); ++i)
        if (units[i] >= u'0' && units[i] <= u'9') result.addAttributes(number, NSRange{i, 1});
    return NSAttributedString(result);
}

NSAttributedString NSString_tailedStringWithPriceWidthFontHightlightFont(const std::string& text,
                                                                         const std::string& price, CGFloat width,
                                                                         const UIFont& font,
                                                                         const UIFont& hightlightFont) {
    const NSAttributedString full = withPrice(text, "  ", price, font, hightlightFont);
    // The font's line height as the text system lays a line out, so that a
    // text of one line measures exactly one.
    const CGFloat lineHeight = stringSizeWithFont("岚", font).height;
    const CGFloat twoLines = 2 * lineHeight;
    // The tolerance of one point absorbs rounding in measured heights. With a line height of 20, a
    // full height of 60 leaves 20 and starts the shortening, while 40 leaves 0 and does not.
    if (heightAtWidth(full, width) - twoLines > 1) {
        // Counting down from the full length makes the first candidate that fits the longest one.
        // The loop stops at one unit, so n never wraps below zero; an empty text, or one where no
        // head fits, falls through to the uncut string.
        for (size_t n = NSStringLength(text); n >= 1; --n) {
            NSAttributedString candidate =
                withPrice(NSStringSubstringToIndex(text, n) + "...", "  ", price, font, hightlightFont);
            if (heightAtWidth(candidate, width) - twoLines < 1) return candidate;
        }
        return full;
    }
    NSAttributes plain;
    plain.font = font;
    // Only the text is measured here, without the price, to learn whether it fills one line by
    // itself; the newline then takes the place of the two blanks.
    if (heightAtWidth(NSAttributedString(text, plain), width) == lineHeight)
        return withPrice(text, "\n", price, font, hightlightFont);
    return full;
}
