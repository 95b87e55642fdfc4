// The measuring and drawing additions of attributed and plain strings, over
// KVTextLayout.
#include "Graphics/NSStringDrawing.h"

#include "Graphics/KVTextLayout.h"
#include "Graphics/NSAttributedString.h"

namespace {

// Turns the option bits into layout options. For size {100, 40} without the line fragment origin,
// the layout gets one line and size {100, 0} when truncating, or {0, 0} when not; the height is
// dropped either way.
KVTextLayoutOptions optionsFor(CGSize size, unsigned options) {
    KVTextLayoutOptions o;
    o.usesFontLeading = options & NSStringDrawingUsesFontLeading;
    o.truncatesLastVisibleLine = options & NSStringDrawingTruncatesLastVisibleLine;
    if (options & NSStringDrawingUsesLineFragmentOrigin) {
        o.size = size;
    } else {
        // One line, measured from its baseline; the width only matters to truncation.
        o.numberOfLines = 1;
        o.size = {o.truncatesLastVisibleLine ? size.width : 0, 0};
    }
    return o;
}

CGRect boundingRect(const KVTextLayout& layout, unsigned options) {
    const CGSize used = layout.usedSize();
    if ((options & NSStringDrawingUsesLineFragmentOrigin) || layout.lines().empty()) {
        return CGRectMake(0, 0, used.width, used.height);
    }
    return CGRectMake(0, -layout.lines().front().baseline, used.width, used.height);
}

}  // namespace

// Needs no graphics context: the text is laid out with default options just to be measured.
CGSize NSAttributedString::size() const {
    KVTextLayout layout(*this, {});
    return layout.usedSize();
}

CGRect NSAttributedString::boundingRectWithSize(CGSize size, unsigned options) const {
    KVTextLayout layout(*this, optionsFor(size, options));
    return boundingRect(layout, options);
}

// The point is the top-left corner of the text, not its baseline as in drawWithRect without the
// line fragment origin.
void NSAttributedString::drawAtPoint(CGPoint point) const {
    const CGContextRef context = UIGraphicsGetCurrentContext();
    if (!context) return;
    KVTextLayout layout(*this, {});
    layout.drawInContext(context, point);
}

void NSAttributedString::drawInRect(CGRect rect) const {
    drawWithRect(rect, NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine);
}

void NSAttributedString::drawWithRect(CGRect rect, unsigned options) const {
    const CGContextRef context = UIGraphicsGetCurrentContext();
    if (!context) return;
    // A negative width or height is turned round before the size and origin are read: {50, 50,
    // -20, -10} becomes {30, 40, 20, 10}.
    rect = CGRectStandardize(rect);
    KVTextLayout layout(*this, optionsFor(rect.size, options));
    if (options & NSStringDrawingUsesLineFragmentOrigin || layout.lines().empty()) {
        layout.drawInContext(context, rect.origin);
    } else {
        // The rectangle's origin is the baseline of the line.
        layout.drawInContext(context, {rect.origin.x, rect.origin.y - layout.lines().front().baseline});
    }
}

// Each of these plain string calls builds a temporary attributed string and a new layout, so
// measuring and then drawing the same text does the work twice.
CGSize NSStringSizeWithAttributes(std::string_view text, const NSAttributes& attributes) {
    return NSAttributedString(text, attributes).size();
}

CGRect NSStringBoundingRectWithSize(std::string_view text, CGSize size, unsigned options, const NSAttributes& attributes) {
    return NSAttributedString(text, attributes).boundingRectWithSize(size, options);
}

void NSStringDrawAtPoint(std::string_view text, CGPoint point, const NSAttributes& attributes) {
    NSAttributedString(text, attributes).drawAtPoint(point);
}

void NSStringDrawInRect(std::string_view text, CGRect rect, const NSAttributes& attributes) {
    NSAttributedString(text, attributes).drawInRect(rect);
}
