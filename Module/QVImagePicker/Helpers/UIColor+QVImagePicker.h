// Colours of the image picker from hexadecimal texts and numbers.
#pragma once

#include <cstdint>
#include <string_view>

#include "Graphics/UIColor.h"

// "CF2D26", "#CF2D26", "0XCF2D26", any case, blanks around: the colour, alpha
// 1. Fewer than 6 characters, or anything but 6 after the prefix: black. A
// pair that is not hexadecimal reads as 0.
UIColor zq_hexStringToColor(std::string_view text);
// Red from bits 16-23, green 8-15, blue 0-7.
UIColor zq_colorWithHexNumber(uint32_t number);
