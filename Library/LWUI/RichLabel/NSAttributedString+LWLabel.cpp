/*
 * Finds the character under a point of laid-out text, and the link a character carries together
 * with the link's whole range.
 */
#include "LWUI/RichLabel/NSAttributedString+LWLabel.h"

#include "Foundation/NSString.h"

std::optional<std::string> URLAtIndex(const NSAttributedString& text, size_t index, NSRange* effectiveRange) {
    if (index >= text.length()) return std::nullopt;
    NSRange run;
    const std::optional<std::string> value = text.attributesAtIndex(index, &run).link;
    if (effectiveRange) {
        // Grows the run both ways while the link value stays equal. With runs {0, 3} and {3, 4}
        // sharing a link and another value from 7 on, index 4 gives {0, 7}.
        size_t start = run.location, end = NSMaxRange(run);
        // Neighbouring runs differ in other attributes but may carry the same link.
        while (start > 0) {
            NSRange before;
            if (text.attributesAtIndex(start - 1, &before).link != value) break;
            start = before.location;
        }
        while (end < text.length()) {
            NSRange after;
            if (text.attributesAtIndex(end, &after).link != value) break;
            end = NSMaxRange(after);
        }
        *effectiveRange = {start, end - start};
    }
    return value;
}

size_t characterIndexAtLocation(NSLayoutManager& layoutManager, CGPoint location, NSTextContainer* container) {
    if (!layoutManager.textStorage() || layoutManager.textStorage()->length() == 0) return NSNotFound;
    const size_t glyph = layoutManager.glyphIndexForPointInTextContainer(location, container);
    const CGRect used = layoutManager.lineFragmentUsedRectForGlyphAtIndex(glyph);
    // The layout manager answers the nearest glyph even for a point beside the text, so a point
    // past a line's end must be rejected here.
    if (!CGRectContainsPoint(used, location)) return NSNotFound;
    return layoutManager.characterIndexForGlyphAtIndex(glyph);
}
