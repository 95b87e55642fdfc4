// Nil-safe constructors of styled text.
#pragma once

#include <optional>
#include <string>

#include "Graphics/NSAttributedString.h"
#include "Graphics/UIColor.h"
#include "Graphics/UIFont.h"

// +[NSMutableAttributedString jq_newWithString:attributes:]: the string with
// the attributes over its whole length; a plain string without attributes;
// nullopt for a missing string.
std::optional<NSMutableAttributedString> NSMutableAttributedString_jq_newWithString(
    const std::optional<std::string>& string, const std::optional<NSAttributes>& attributes);
// +[NSAttributedString jqAttributedStringWithString:lineSpacing:font:color:]:
// the text with a paragraph style of that line spacing, the font and the
// foreground colour over its whole length; nullopt for a missing or empty
// text.
std::optional<NSAttributedString> NSAttributedString_jqAttributedStringWithString(
    const std::optional<std::string>& string, CGFloat lineSpacing, const UIFont& font, const UIColor& color);
