/*
 * Converts bytes to Base64 text and back. Encoding builds the text as one line and then cuts it
 * into lines if the options ask for that. Decoding collects six bits per character until four
 * characters make three bytes, counts padding on the side and judges the unfinished last group
 * after the loop.
 */
#include "Foundation/NSData+Base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverts the alphabet at compile time. The table covers all 256 byte values, so any input byte
// can index it, and -1 marks those outside the alphabet.
constexpr std::array<int8_t, 256> makeDecodeTable() {
    std::array<int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    return table;
}
constexpr std::array<int8_t, 256> kDecode = makeDecodeTable();

}  // namespace

std::string NSDataBase64EncodedString(const void* bytes, size_t length, unsigned options) {
    const auto* in = static_cast<const uint8_t*>(bytes);
    std::string plain;
    plain.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // Three bytes form 24 bits, cut into four indexes: "Man" is 4D 61 6E, giving 19, 22, 5 and
        // 46, or "TWFu".
        const uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
        plain += kAlphabet[(v >> 18) & 63];
        plain += kAlphabet[(v >> 12) & 63];
        plain += kAlphabet[(v >> 6) & 63];
        plain += kAlphabet[v & 63];
    }
    // One left-over byte gives two characters and "==", two bytes give three characters and "=".
    if (i < length) {
        const bool two = i + 1 < length;
        const uint32_t v = (uint32_t{in[i]} << 16) | (two ? uint32_t{in[i + 1]} << 8 : 0);
        plain += kAlphabet[(v >> 18) & 63];
        plain += kAlphabet[(v >> 12) & 63];
        plain += two ? kAlphabet[(v >> 6) & 63] : '=';
        plain += '=';
    }

    size_t lineLength = 0;
    // The 64-character length wins when both are set.
    if (options & NSDataBase64Encoding64CharacterLineLength) lineLength = 64;
    else if (options & NSDataBase64Encoding76CharacterLineLength) lineLength = 76;
    if (lineLength == 0 || plain.size() <= lineLength) return plain;

    std::string separator;
    if (options & NSDataBase64EncodingEndLineWithCarriageReturn) separator += '\r';
    if (options & NSDataBase64EncodingEndLineWithLineFeed) separator += '\n';
    if (separator.empty()) separator = "\r\n";

    std::string wrapped;
    wrapped.reserve(plain.size() + plain.size() / lineLength * separator.size());
    for (size_t at = 0; at < plain.size(); at += lineLength) {
        if (at > 0) wrapped += separator;
        wrapped.append(plain, at, lineLength);
    }
    return wrapped;
}

std::optional<NSData> NSDataFromBase64EncodedString(std::string_view text, unsigned options) {
    const bool ignoreUnknown = options & NSDataBase64DecodingIgnoreUnknownCharacters;
    NSData out;
    out.reserve(text.size() / 4 * 3);
    uint32_t quad = 0;
    int filled = 0;
    int padding = 0;
    for (const char ch : text) {
        const auto c = static_cast<uint8_t>(ch);
        // Must come before the table lookup, where "=" counts as an unknown character.
        if (c == '=') {
            ++padding;
            continue;
        }
        const int v = kDecode[c];
        if (v < 0) {
            // Skipped characters leave the group as it is, so a line break may fall inside a quad.
            if (ignoreUnknown) continue;
            return std::nullopt;
        }
        if (padding > 0) return std::nullopt;  // data after the padding
        quad = (quad << 6) | static_cast<uint32_t>(v);
        if (++filled == 4) {
            out.push_back(static_cast<uint8_t>(quad >> 16));
            out.push_back(static_cast<uint8_t>(quad >> 8));
            out.push_back(static_cast<uint8_t>(quad));
            quad = 0;
            filled = 0;
        }
    }
    // A last group of 2 or 3 characters carries 1 or 2 bytes; its padding, if
    // any, must make the group whole.
    if (filled == 1) return std::nullopt;
    // Padding after complete groups has nothing to fill. Leaving padding out is accepted: "TQ" and
    // "TQ==" both decode, "TQ=" does not.
    if (filled == 0 && padding > 0) return std::nullopt;
    if (filled > 0 && padding > 0 && filled + padding != 4) return std::nullopt;
    if (filled == 2) {
        // Two characters hold 12 bits, of which the top 8 are the byte: "TQ" is 19 * 64 + 16 =
        // 1232, and 1232 >> 4 = 77, "M".
        out.push_back(static_cast<uint8_t>(quad >> 4));
    } else if (filled == 3) {
        // Three characters hold 18 bits: two bytes and 2 spare bits at the bottom.
        out.push_back(static_cast<uint8_t>(quad >> 10));
        out.push_back(static_cast<uint8_t>(quad >> 2));
    }
    return out;
}
