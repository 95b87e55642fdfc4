// Shared pieces of the encoding helpers; not part of their public interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace jq::encode_detail {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool isValidUTF8(std::string_view bytes);

// Reads hex text pair by pair the way the hexadecimal scanner reads a short
// string: leading blanks skipped, an optional 0x prefix, then hex digits up to
// the first other character. A pair that yields no digit repeats the previous
// byte (0 for the first). Only complete pairs are read.
std::vector<uint8_t> scanHexPairs(std::string_view text);

}  // namespace jq::encode_detail
