#include "JQFoundation/UIColor+JQHex.h"

#include <string>

#include "Foundation/NSString.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A two-character pair read as a hexadecimal number from its start: "7F"
// is 127, "7Z" is 7, "Z7" is 0.
unsigned hexPair(std::string_view pair) {
    unsigned value = 0;
    for (char c : pair) {
        const int d = hexDigit(c);
        if (d < 0) break;
        value = value * 16 + static_cast<unsigned>(d);
    }
    return value;
}

// The text from UTF-16 unit `from` on, as UTF-8.
std::string fromIndex(std::string_view text, size_t from) { return NSStringSubstringFromIndex(text, from); }

}  // namespace

UIColor UIColor_colorWithHexString(std::string_view hex, float alpha) {
    std::string text = NSStringUppercase(NSStringTrimWhitespaceAndNewlines(hex));
    if (NSStringLength(text) < 6) return UIColor::clearColor();
    if (text.starts_with("0X")) text.erase(0, 2);
    if (text.starts_with("#")) text.erase(0, 1);
    // Six UTF-16 units that are all ASCII are six bytes; anything else
    // cannot be six hexadecimal characters and reads as a pair starting
    // with a non-digit, i.e. 0.
    if (NSStringLength(text) != 6) return UIColor::clearColor();
    const auto pairAt = [&](size_t index) { return hexPair(NSStringSubstringWithRange(text, index, 2)); };
    const unsigned r = pairAt(0), g = pairAt(2), b = pairAt(4);
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, alpha);
}

UIColor UIColor_colorWithHexAlphaColor(std::string_view hex) {
    const size_t length = NSStringLength(hex);
    if (length == 8) {
        const unsigned a = hexPair(NSStringSubstringWithRange(hex, 0, 2));
        const float alpha = a > 254 ? 1.0f : static_cast<float>(a) / 255.0f;
        return UIColor_colorWithHexString(fromIndex(hex, 2), alpha);
    }
    if (length == 6) return UIColor_colorWithHexString(hex, 1.0f);
    return UIColor::clearColor();
}

std::optional<UIColor> UIColor_colorWithString(std::string_view text) {
    std::string hex = NSStringLowercase(text);
    for (const std::string_view drop : {std::string_view("#"), std::string_view("0x")}) {
        for (size_t at = hex.find(drop); at != std::string::npos; at = hex.find(drop, at)) hex.erase(at, drop.size());
    }
    if (hex.empty()) return UIColor::colorWithRed(0, 0, 0, 0);
    for (char c : hex)
        if (hexDigit(c) < 0) return std::nullopt;
    if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    const auto channel = [&](size_t index) { return hexPair(std::string_view(hex).substr(index, 2)) / 255.0; };
    return UIColor::colorWithRed(channel(0), channel(2), channel(4), hex.size() == 8 ? channel(6) : 1.0);
}
