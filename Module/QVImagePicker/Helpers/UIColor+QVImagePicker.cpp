/*
 * Turns hexadecimal text or a packed number into an opaque colour, scaling each 0-255 channel to
 * 0-1.
 */
#include "QVImagePicker/Helpers/UIColor+QVImagePicker.h"

#include <cctype>
#include <string>

namespace {

// "2D" gives 2 * 16 + 13 = 45. Lower-case letters count as invalid here, so the caller upper-cases
// first; one bad digit makes the whole pair 0.
int hexPair(std::string_view pair) {
    int value = 0;
    for (char c : pair) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return 0;
        }
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

UIColor zq_hexStringToColor(std::string_view text) {
    std::string s(text);
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!s.empty() && blank(s.front())) s.erase(s.begin());
    while (!s.empty() && blank(s.back())) s.pop_back();
    for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    const UIColor black = UIColor::colorWithRed(0, 0, 0, 1);
    if (s.size() < 6) return black;
    if (s.rfind("0X", 0) == 0) s.erase(0, 2);
    if (s.rfind("#", 0) == 0) s.erase(0, 1);
    // The length is tested again because a prefix may have counted towards the first test:
    // "#12345" has 6 characters but leaves 5, so it gives black.
    if (s.size() != 6) return black;
    return UIColor::colorWithRed(hexPair(s.substr(0, 2)) / 255.0, hexPair(s.substr(2, 2)) / 255.0,
                                 hexPair(s.substr(4, 2)) / 255.0, 1);
}

UIColor zq_colorWithHexNumber(uint32_t number) {
    // 0xCF2D26 gives 207, 45 and 38; bits above 23 are ignored.
    return UIColor::colorWithRed(((number >> 16) & 0xFF) / 255.0, ((number >> 8) & 0xFF) / 255.0,
                                 (number & 0xFF) / 255.0, 1);
}
