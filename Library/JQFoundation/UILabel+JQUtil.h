// Label helpers of the foundation library: small pink tag labels and text
// styled per character class.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Graphics/UIColor.h"
#include "Graphics/UIFont.h"
#include "UIKit/UILabel.h"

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

// The text of each line the label's text is laid out in, in its font at
// its frame's width (height unbounded, lines unlimited), in order; joined
// they give the text again. Empty for a label without text.
std::vector<std::string> getSeparatedLinesArray(const UILabel& label);
// Keeps numberOfLines lines: the first numberOfLines - 1 lines, then the
// first line that the last allowed line yields laid out alone at `width`,
// then "...". Nothing happens when the label is narrower than `width` or
// numberOfLines is 0; a text that needs fewer lines is set again as it is.
void setLineBreakByTruncatingLastLineWithWidth(UILabel& label, CGFloat width);
// Keeps numberOfLines lines: the first numberOfLines - 1 lines, then the
// last allowed line less its last three characters (when it has more than
// three), then "...". Nothing happens for a label of zero width,
// numberOfLines 0, or a text that needs fewer lines than allowed.
void setDefaultDescLineBreak(UILabel& label);

// A system font of size x cardWidthScale (JQFConfig).
UIFont UIFont_jqFontWithScaledSize(CGFloat size, UIFontWeight weight);
// The light system font, whose digits all have one advance width (the
// system family's digits are tabular), so counters do not jitter.
UIFont UIFont_jq_monospacedDigitSystemFontOfSize(CGFloat size);
// Type 1: regular system font; type 2: bold system font; any other: light.
UIFont UIFont_fontWithSizeFontType(CGFloat size, int fontType);
