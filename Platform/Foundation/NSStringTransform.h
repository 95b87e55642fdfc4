// String transforms by ICU transform identifier, as the platform's
// string-applying-transform operation offers them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Letters of any script written in Latin letters (accents kept).
inline constexpr const char* NSStringTransformToLatin = "Any-Latin";
// Latin letters without their accents.
inline constexpr const char* NSStringTransformStripDiacritics = "Latin-ASCII";

// The text transformed (reverse: the transform run backwards); nullopt when
// the transform is unknown or the text is not UTF-8.
std::optional<std::string> NSStringApplyingTransform(std::string_view text, const std::string& transform,
                                                     bool reverse = false);
