// Label helpers of the foundation library: small pink tag labels and text
// styled per character class.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "UIColor.h"
#include "UIFont.h"
#include "UILabel.h"

// The shared base of the tag labels: background brand_10, font regular_10,
// text colour red (JQFConfig), clipping to bounds, centred text.
std::shared_ptr<UILabel> UILabel_jqc_pinkLabel();
// Corner radius 7.5, tag 15.
std::shared_ptr<UILabel> UILabel_jqc_pinkTagLabel();
// Corner radius 7, tag 14.
std::shared_ptr<UILabel> UILabel_jqc_smallPinkTagLabel();
// Fits the text, then pads: tag 14 gets 12 points of width and a height of
// 14; any other tag 16 points of width and a height of 15.
void jqc_sizeToFit(UILabel& label);

// The label's font becomes the other font; every character of the unified
// ideographs block (U+4E00 to U+9FFF) takes the Chinese font. Nothing
// happens for an empty text or a missing font.
void setTextWithChineseFontOthersFont(UILabel& label, const std::string& text, const std::optional<UIFont>& chineseFont,
                                      const std::optional<UIFont>& othersFont);
// The label's font and colour become the other style; the ASCII digits
// take the number font and colour. Nothing happens for an empty text or a
// missing style.
void setTextWithNumberFontWithNumberColorOthersFontOthersColor(UILabel& label, const std::string& text,
                                                               const std::optional<UIFont>& numberFont,
                                                               const std::optional<UIColor>& numberColor,
                                                               const std::optional<UIFont>& othersFont,
                                                               const std::optional<UIColor>& othersColor);

// A system font of size x cardWidthScale (JQFConfig).
UIFont UIFont_jqFontWithScaledSize(CGFloat size, UIFontWeight weight);
// Type 1: regular system font; type 2: bold system font; any other: light.
UIFont UIFont_fontWithSizeFontType(CGFloat size, int fontType);
