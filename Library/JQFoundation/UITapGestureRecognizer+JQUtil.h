// Whether a tap landed on a range of a label's styled text (links inside a
// sentence).
#pragma once

#include "Graphics/NSRange.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UILabel.h"

// The character under the tap is found by laying the label's attributed
// text out as the label shows it (its bounds, line break mode and number of
// lines; the text block centred in the label); true when that character lies
// in `range`. A tap beside a line counts as its nearest character on that
// line; an empty range never matches.
bool didTapAttributedTextInLabel(const UIGestureRecognizer& recognizer, const UILabel& label, NSRange range);
