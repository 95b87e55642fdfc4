// Base64 for byte strings, with the platform's encoding and decoding options.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/NSData.h"

// Encoding options (combinable). Without a line length the text is one line;
// with one, lines end in CR LF unless one or both line-end options are given.
// No separator follows the last line.
enum NSDataBase64EncodingOptions : unsigned {
    NSDataBase64Encoding64CharacterLineLength = 1u << 0,
    NSDataBase64Encoding76CharacterLineLength = 1u << 1,
    NSDataBase64EncodingEndLineWithCarriageReturn = 1u << 4,
    NSDataBase64EncodingEndLineWithLineFeed = 1u << 5,
};

// Decoding options: without IgnoreUnknownCharacters, any character outside the
// Base64 alphabet (line breaks included) makes the text invalid.
enum NSDataBase64DecodingOptions : unsigned {
    NSDataBase64DecodingIgnoreUnknownCharacters = 1u << 0,
};

std::string NSDataBase64EncodedString(const void* bytes, size_t length, unsigned options = 0);
inline std::string NSDataBase64EncodedString(const NSData& data, unsigned options = 0) {
    return NSDataBase64EncodedString(data.data(), data.size(), options);
}

// nullopt for text that is not Base64: a bad character (unless ignored), a
// length that is not a whole number of quads once padded, padding in the middle.
std::optional<NSData> NSDataFromBase64EncodedString(std::string_view text, unsigned options = 0);
