/*
 * Builds price texts that set a main price beside a struck-through second price. Most entry points
 * only choose colours or format a number and then call twoPart, which raises the smaller price and
 * falls back to one plain price when the first is empty. The v6 functions build their own layout,
 * with a small currency sign before large digits and both prices on one baseline. Prices that
 * arrive as numbers pass through yuan first.
 */
#include "JQUI/Text/NSAttributedString+JQPrice.h"

#include "Foundation/NSString.h"
#include "JQFoundation/NSString+JQUtil.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"

namespace {

UIColor brand() { return JQStylePaletteColor(&JQStyleConfiguration::brand); }
UIColor gray3() { return JQStylePaletteColor(&JQStyleConfiguration::gray3); }

// The colours and fonts belong to positions rather than to texts: when first is empty, second is
// drawn in the first style and secondColor and secondFont go unused.
NSMutableAttributedString twoPart(const std::string& first, const UIColor& firstColor, const std::string& second,
                                  const UIColor& secondColor, const UIFont& firstFont, const UIFont& secondFont,
                                  NSTextAlignment alignment) {
    NSMutableAttributedString text;
    if (!first.empty()) {
        NSAttributes a;
        a.foregroundColor = firstColor;
        a.font = firstFont;
        a.strikethroughStyle = NSUnderlineStyleNone;
        // The space between the prices belongs to the first part, so it has the first font's width
        // and carries no strike-through. It is there even when second is empty.
        text.appendAttributedString(NSAttributedString(first + " ", a));
        NSAttributes b;
        b.foregroundColor = secondColor;
        b.font = secondFont;
        b.strikethroughStyle = NSUnderlineStyleSingle;
        // Lifts the smaller price towards the middle of the larger one: sizes 18 and 10 give 8 ×
        // 0.36 = 2.88 points. Equal sizes give 0, and a larger second font gives a negative offset
        // that lowers it.
        b.baselineOffset = (firstFont.pointSize() - secondFont.pointSize()) * 0.36;
        if (!second.empty()) text.appendAttributedString(NSAttributedString(second, b));
        NSParagraphStyle paragraph;
        paragraph.alignment = alignment;
        paragraph.lineBreakMode = NSLineBreakByTruncatingTail;
        NSAttributes p;
        p.paragraphStyle = paragraph;
        // Laid on after both parts are joined, so one alignment and truncation rule covers the
        // whole text.
        text.addAttributes(p, NSRange{0, text.length()});
        return text;
    }
    // A lone second price is the price to pay, so it is not struck through. No paragraph style is
    // set on this path, so alignment has no effect here; with both texts empty the result is
    // empty.
    NSAttributes a;
    a.foregroundColor = firstColor;
    a.font = firstFont;
    a.strikethroughStyle = NSUnderlineStyleNone;
    if (!second.empty()) text.appendAttributedString(NSAttributedString(second, a));
    return text;
}

std::string yuan(double price) { return "\u00A5" + NSString_formatToProperPriceWith(price); }

}  // namespace

NSMutableAttributedString NSAttributedString_attributeStringWithActivityPrice(
    const std::string& activityPrice, const UIColor& primaryColor, const std::string& retailPrice,
    const UIFont& activityFont, const UIFont& retailFont, NSTextAlignment alignment) {
    return twoPart(activityPrice, primaryColor, retailPrice, gray3(), activityFont, retailFont, alignment);
}

NSMutableAttributedString NSAttributedString_attributeStringWithActivityPrice(
    const std::string& activityPrice, const std::string& retailPrice, const UIFont& activityFont,
    const UIFont& retailFont, NSTextAlignment alignment) {
    return twoPart(activityPrice, brand(), retailPrice, gray3(), activityFont, retailFont, alignment);
}

NSMutableAttributedString NSAttributedString_attributeStringWithPrimaryPrice(
    double primaryPrice, const UIColor& primaryColor, const std::string& retailPrice, const UIFont& primaryFont,
    const UIFont& retailFont, NSTextAlignment alignment) {
    // The formatted price begins with the yen sign and is never empty, so twoPart's single-price
    // fallback cannot occur from here.
    return twoPart(yuan(primaryPrice), primaryColor, retailPrice, gray3(), primaryFont, retailFont, alignment);
}

NSMutableAttributedString NSAttributedString_attributeStringWithPrimaryPrice(
    double primaryPrice, const std::string& retailPrice, const UIFont& primaryFont, const UIFont& retailFont,
    NSTextAlignment alignment) {
    return twoPart(yuan(primaryPrice), brand(), retailPrice, gray3(), primaryFont, retailFont, alignment);
}

std::optional<NSMutableAttributedString> NSAttributedString_attributeStringWithPrice(
    const std::string& price, const std::string& linedPrice, const std::optional<UIColor>& priceColor,
    const std::optional<UIColor>& linedPriceColor, const std::optional<UIFont>& priceFont,
    const std::optional<UIFont>& linedPriceFont, NSTextAlignment alignment) {
    // All four are required even when one of the texts is empty and its style would go unused.
    if (!priceColor || !linedPriceColor || !priceFont || !linedPriceFont) return std::nullopt;
    return twoPart(price, *priceColor, linedPrice, *linedPriceColor, *priceFont, *linedPriceFont, alignment);
}

std::optional<NSMutableAttributedString> NSAttributedString_v6AttributeStringWithPrimaryPrice(
    const std::string& primaryPrice, const std::string& retailPrice) {
    if (primaryPrice.empty()) return std::nullopt;
    // The sign is one character (UTF-16 unit) whatever its byte length.
    const std::u16string units = NSStringToUTF16(primaryPrice);
    // Splitting UTF-8 bytes instead would cut "¥", which takes two bytes. "¥12.5" becomes "¥
    // 12.5"; a lone "¥" becomes "¥ ", since substr(1) on one unit is a valid empty string.
    const std::string spaced = NSStringFromUTF16(units.substr(0, 1)) + " " + NSStringFromUTF16(units.substr(1));
    // The trailing space separates the two prices and is left out when nothing follows.
    const std::string first = retailPrice.empty() ? spaced : spaced + " ";
    NSMutableAttributedString text;
    NSAttributes sign;
    sign.foregroundColor = brand();
    sign.font = JQStyleSpec::fontWithFontCode("10_bold");
    sign.strikethroughStyle = NSUnderlineStyleNone;
    NSAttributes digits = sign;
    digits.font = UIFont::systemFontOfSizeWeight(21, 1.0);
    const std::u16string firstUnits = NSStringToUTF16(first);
    // The first two units are the sign and the space put in after it, and there are at least two
    // by now. For "¥12.5" with a retail price, "¥ " gets the small sign font and "12.5 " the large
    // digit font.
    text.appendAttributedString(NSAttributedString(NSStringFromUTF16(firstUnits.substr(0, 2)), sign));
    // Nothing remains for this part when the price was a single unit and there is no retail price.
    if (firstUnits.size() > 2) text.appendAttributedString(NSAttributedString(NSStringFromUTF16(firstUnits.substr(2)), digits));
    if (!retailPrice.empty()) {
        NSAttributes struck;
        struck.foregroundColor = gray3();
        struck.font = JQStyleSpec::fontWithFontCode("10_regular");
        struck.strikethroughStyle = NSUnderlineStyleSingle;
        // Keeps the struck price on the same baseline as the digits, unlike twoPart, which shifts
        // it by the size difference.
        struck.baselineOffset = 0;
        text.appendAttributedString(NSAttributedString(retailPrice, struck));
        NSParagraphStyle paragraph;
        paragraph.alignment = NSTextAlignmentLeft;
        paragraph.lineBreakMode = NSLineBreakByTruncatingTail;
        NSAttributes p;
        p.paragraphStyle = paragraph;
        // Only a text with both prices gets a paragraph style; a lone price keeps the label's own
        // alignment and truncation.
        text.addAttributes(p, NSRange{0, text.length()});
    }
    return text;
}

std::optional<NSMutableAttributedString> NSAttributedString_v6AttributeStringWithFloatPrimaryPrice(
    double primaryPrice, const std::string& retailPrice) {
    // The price string is never empty here, so the result always holds a value.
    return NSAttributedString_v6AttributeStringWithPrimaryPrice(yuan(primaryPrice), retailPrice);
}
