// A nil-safe constructor of styled text.
#pragma once

#include <optional>
#include <string>

#include "Graphics/NSAttributedString.h"

// +[NSMutableAttributedString jq_newWithString:attributes:]: the string with
// the attributes over its whole length; a plain string without attributes;
// nullopt for a missing string.
std::optional<NSMutableAttributedString> NSMutableAttributedString_jq_newWithString(
    const std::optional<std::string>& string, const std::optional<NSAttributes>& attributes);
