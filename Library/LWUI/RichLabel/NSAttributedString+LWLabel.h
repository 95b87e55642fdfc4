// The rich label's helpers on the text system's classes.
#pragma once

#include <optional>
#include <string>

#include "Graphics/NSAttributedString.h"
#include "Graphics/NSLayoutManager.h"

// The link value (NSLinkAttributeName) at the index, and in *effectiveRange
// the longest range over which that same value (or its absence) runs.
// Nothing, with the range untouched, for an index at or past the end.
std::optional<std::string> URLAtIndex(const NSAttributedString& text, size_t index, NSRange* effectiveRange);

// The character under a point of the container (whose origin is the view's):
// the nearest glyph's character when the point lies inside the used
// rectangle of that glyph's line, else NSNotFound; NSNotFound for empty text.
size_t characterIndexAtLocation(NSLayoutManager& layoutManager, CGPoint location, NSTextContainer* container);
