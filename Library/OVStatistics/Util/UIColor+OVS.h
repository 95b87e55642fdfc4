// Colours from hexadecimal texts, as the statistics tools write them.
#pragma once

#include <string_view>

#include "Graphics/UIColor.h"

// "RRGGBB", optionally after "0X" (any case) and surrounding white space;
// anything else ("#" included) gives the clear colour.
UIColor ovs_colorWithHexString(std::string_view text, CGFloat alpha);
// "AARRGGBB", or "RRGGBB" at full alpha; any other length gives the clear colour.
UIColor ovs_colorWithHexAlphaColor(std::string_view text);
