// Text measurement and attributed-text helpers of the foundation library.
#pragma once

#include <optional>
#include <string>

#include "Graphics/CGGeometry.h"
#include "Graphics/NSAttributedString.h"
#include "Graphics/UIColor.h"
#include "Graphics/UIFont.h"

// The text's bounding size in the font on one line fragment, without a
// size limit; exact values, not taken to whole points.
CGSize stringSizeWithFont(const std::string& text, const UIFont& font);
// True when the text needs more than one line at that width: its height is
// greater than that of a two-character sample in the same font and width.
bool isTwoLineWithFont(const std::string& text, const UIFont& font, CGFloat width);
// -[NSString getAttStrWithNumberFont:withNumberColor:othersFont:othersColor:]:
// the text in the other font and colour, every ASCII digit 0-9 in the number
// font and colour; nullopt for an empty text or a missing argument.
std::optional<NSAttributedString> getAttStrWithNumberFontWithNumberColorOthersFontOthersColor(
    const std::optional<std::string>& text, const std::optional<UIFont>& numberFont,
    const std::optional<UIColor>& numberColor, const std::optional<UIFont>& othersFont,
    const std::optional<UIColor>& othersColor);
// +[NSString tailedString:withPrice:width:font:hightlightFont:]: the text with
// the price at its end in at most two lines at that width: text, two blanks
// and the price (the price in the highlight font and JQFConfig's red); a
// text that would need a third line is cut to its longest head that fits,
// followed by "..."; a text of exactly one line puts the price on a second
// line of its own.
NSAttributedString NSString_tailedStringWithPriceWidthFontHightlightFont(const std::string& text,
                                                                         const std::string& price, CGFloat width,
                                                                         const UIFont& font,
                                                                         const UIFont& hightlightFont);
