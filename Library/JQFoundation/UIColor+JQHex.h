// Colours from hexadecimal text: the parsers every screen and the style
// library use for "#RRGGBB" and "AARRGGBB" values. Neither ever answers a
// missing colour: text of the wrong length gives the clear colour.
//
// Lengths count characters (UTF-16 units), as the platform does.
#pragma once

#include <optional>
#include <string_view>

#include "Graphics/UIColor.h"

// +[UIColor colorWithHexString:alpha:]. The text is trimmed of whitespace
// and newlines and upper-cased; when at least 6 characters long, a leading
// "0X" and then a leading "#" are dropped. Exactly 6 characters left are read
// as RR, GG, BB (each pair as a hexadecimal number from its start: a pair
// that does not begin with a hexadecimal digit reads 0) and give an RGB
// colour with `alpha`; anything else gives the clear colour. The length test
// comes before the prefixes go, so "#F00" is too short.
UIColor UIColor_colorWithHexString(std::string_view hex, float alpha);

// +[UIColor colorWithHexAlphaColor:]. Exactly 8 characters are AARRGGBB
// (alpha first, 255 meaning exactly 1); exactly 6 are RRGGBB at alpha 1;
// any other length gives the clear colour. Nothing is trimmed or dropped
// first: callers remove a "#" themselves.
UIColor UIColor_colorWithHexAlphaColor(std::string_view hex);

// +[UIColor colorWithString:]. The text is lower-cased and every "#" and
// "0x" is dropped; then 3 hexadecimal digits are each doubled ("f80" is
// "ff8800") and opaque, 6 are RRGGBB opaque and 8 are RRGGBBAA. An empty
// text gives transparent black; any other length, or a character that is
// not a hexadecimal digit, gives nullopt.
std::optional<UIColor> UIColor_colorWithString(std::string_view text);
