// Text measurement for the feature screens: the bounding rectangle of a text
// drawn in one font, with line fragments from the top left.
#pragma once

#include <optional>
#include <string>

#include "Graphics/CGGeometry.h"
#include "Graphics/UIFont.h"

// The bounding size of the text in the font within the maximum size (not
// rounded); the zero size without a font.
CGSize qv_sizeWithFont(const std::string& text, const std::optional<UIFont>& font, CGSize size);
// The bounding height within the width (no height limit); 0 without a font.
CGFloat qv_heightWithFont(const std::string& text, const std::optional<UIFont>& font, CGFloat width);
// The bounding width within the height (no width limit); 0 without a font.
CGFloat qv_widthWithFont(const std::string& text, const std::optional<UIFont>& font, CGFloat height);
