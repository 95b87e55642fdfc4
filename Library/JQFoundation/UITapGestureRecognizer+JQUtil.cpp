#include "JQFoundation/UITapGestureRecognizer+JQUtil.h"

#include <algorithm>
#include <limits>

#include "Graphics/KVTextLayout.h"

namespace {

// Advance width of the first `length` characters of a line's text.
CGFloat prefixWidth(const NSAttributedString& text, size_t start, size_t length) {
    if (length == 0) return 0;
    KVTextLayoutOptions oneLine;
    const KVTextLayout layout(text.attributedSubstringFromRange(NSRange{start, length}), oneLine);
    return layout.usedSize().width;
}

// The index of the character at `point` (text coordinates), or npos when
// there is no text.
size_t characterIndexAt(const NSAttributedString& text, const KVTextLayout& layout, CGPoint point) {
    const auto& lines = layout.lines();
    if (lines.empty()) return std::numeric_limits<size_t>::max();
    // The line under the point; above the first or below the last: that one.
    const KVTextLine* line = &lines.back();
    for (const KVTextLine& candidate : lines) {
        if (point.y < candidate.top + candidate.height) {
            line = &candidate;
            break;
        }
    }
    const size_t start = line->range.location;
    const size_t length = line->range.length;
    if (length == 0) return start;
    const CGFloat x = point.x - line->x;
    for (size_t i = 0; i < length; ++i) {
        if (x < prefixWidth(text, start, i + 1)) return start + i;
    }
    return start + length - 1;
}

}  // namespace

bool didTapAttributedTextInLabel(const UIGestureRecognizer& recognizer, const UILabel& label, NSRange range) {
    if (range.length == 0) return false;
    const auto text = label.attributedText();
    if (!text || text->length() == 0) return false;
    const CGSize size = label.bounds().size;
    KVTextLayoutOptions options;
    options.size = size;
    options.numberOfLines = label.numberOfLines();
    options.lineBreakMode = label.lineBreakMode();
    const KVTextLayout layout(*text, options);
    // The used box of the text: the union of its lines.
    CGRect box = CGRectNull;
    for (const KVTextLine& line : layout.lines()) {
        box = CGRectUnion(box, CGRectMake(line.x, line.top, line.width, line.height));
    }
    if (CGRectIsNull(box)) return false;
    const CGPoint tap = recognizer.locationInView(&label);
    const CGPoint offset = CGPointMake((size.width - box.size.width) / 2 - box.origin.x,
                                       (size.height - box.size.height) / 2 - box.origin.y);
    const size_t index = characterIndexAt(*text, layout, CGPointMake(tap.x - offset.x, tap.y - offset.y));
    return index >= range.location && index < range.location + range.length;
}
