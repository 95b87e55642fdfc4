/*
 * Turns hexadecimal texts into colours, with the clear colour for whatever cannot be read. Both
 * entry points check the length before they call rgb, which reads three pairs through hexPair. A
 * bad digit travels back as an empty optional and becomes the clear colour at the end.
 */
#include "OVStatistics/Util/UIColor+OVS.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace {

// Reads two characters without a length check, so the caller must have made sure that they exist.
// "7F" gives 7 * 16 + 15 = 127.
std::optional<int> hexPair(std::string_view text, size_t at) {
    int value = 0;
    for (size_t i = at; i < at + 2; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

std::optional<UIColor> rgb(std::string_view text, CGFloat alpha) {
    auto r = hexPair(text, 0), g = hexPair(text, 2), b = hexPair(text, 4);
    if (!r || !g || !b) return std::nullopt;
    return UIColor::colorWithRed(*r / 255.0, *g / 255.0, *b / 255.0, alpha);
}

}  // namespace

UIColor ovs_colorWithHexString(std::string_view text, CGFloat alpha) {
    std::string s(text);
    auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), space));
    s.erase(std::find_if_not(s.rbegin(), s.rend(), space).base(), s.end());
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (s.size() > 5 && s.starts_with("0X")) s.erase(0, 2);
    if (s.size() != 6) return UIColor::clearColor();
    return rgb(s, alpha).value_or(UIColor::clearColor());
}

UIColor ovs_colorWithHexAlphaColor(std::string_view text) {
    if (text.size() == 6) return rgb(text, 1).value_or(UIColor::clearColor());
    if (text.size() != 8) return UIColor::clearColor();
    auto alpha = hexPair(text, 0);
    if (!alpha) return UIColor::clearColor();
    // The first pair is the alpha: "80FF0000" gives red at 128 / 255, about 0.5.
    return rgb(text.substr(2), *alpha / 255.0).value_or(UIColor::clearColor());
}
