// Text measurement helpers of the foundation library.
#pragma once

#include <string>

#include "Graphics/CGGeometry.h"
#include "Graphics/UIFont.h"

// The text's bounding size in the font on one line fragment, without a
// size limit; exact values, not taken to whole points.
CGSize stringSizeWithFont(const std::string& text, const UIFont& font);
// True when the text needs more than one line at that width: its height is
// greater than that of a two-character sample in the same font and width.
bool isTwoLineWithFont(const std::string& text, const UIFont& font, CGFloat width);
