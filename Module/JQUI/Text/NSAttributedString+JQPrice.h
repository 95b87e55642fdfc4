// Price texts for labels: a leading price in a strong colour and font,
// followed by an optional struck-through reference price in grey, and the v6
// price style with a small currency sign and large digits. Each builder
// answers a new text, or nullopt where said.
#pragma once

#include <optional>
#include <string>

#include "Graphics/NSMutableAttributedString.h"
#include "Graphics/NSParagraphStyle.h"
#include "Graphics/UIColor.h"
#include "Graphics/UIFont.h"

// The core form: the activity price and a space in the primary colour and
// font, then the retail price struck through in gray3, raised by 0.36 × the
// size difference, the whole text aligned and truncated at the tail. Without
// an activity price the retail price stands alone in the primary colour and
// font, not struck, with no paragraph style.
NSMutableAttributedString NSAttributedString_attributeStringWithActivityPrice(
    const std::string& activityPrice, const UIColor& primaryColor, const std::string& retailPrice,
    const UIFont& activityFont, const UIFont& retailFont, NSTextAlignment alignment);
// The same in the palette's brand colour (centred when no alignment is given).
NSMutableAttributedString NSAttributedString_attributeStringWithActivityPrice(
    const std::string& activityPrice, const std::string& retailPrice, const UIFont& activityFont,
    const UIFont& retailFont, NSTextAlignment alignment = NSTextAlignmentCenter);
// The core form with "¥" and the primary price printed by
// NSString_formatToProperPriceWith as the activity price.
NSMutableAttributedString NSAttributedString_attributeStringWithPrimaryPrice(
    double primaryPrice, const UIColor& primaryColor, const std::string& retailPrice, const UIFont& primaryFont,
    const UIFont& retailFont, NSTextAlignment alignment);
NSMutableAttributedString NSAttributedString_attributeStringWithPrimaryPrice(
    double primaryPrice, const std::string& retailPrice, const UIFont& primaryFont, const UIFont& retailFont,
    NSTextAlignment alignment = NSTextAlignmentCenter);
// The core form with the caller's colour for the struck part; nullopt unless
// both colours and both fonts are given.
std::optional<NSMutableAttributedString> NSAttributedString_attributeStringWithPrice(
    const std::string& price, const std::string& linedPrice, const std::optional<UIColor>& priceColor,
    const std::optional<UIColor>& linedPriceColor, const std::optional<UIFont>& priceFont,
    const std::optional<UIFont>& linedPriceFont, NSTextAlignment alignment);
// The v6 style: the sign and an inserted space in font code "10_bold", the
// digits in the 21-point heaviest system font, both in brand; then the
// retail price in gray3, "10_regular", struck. nullopt without a primary
// price.
std::optional<NSMutableAttributedString> NSAttributedString_v6AttributeStringWithPrimaryPrice(
    const std::string& primaryPrice, const std::string& retailPrice);
std::optional<NSMutableAttributedString> NSAttributedString_v6AttributeStringWithFloatPrimaryPrice(
    double primaryPrice, const std::string& retailPrice);
