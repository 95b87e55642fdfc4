/*
 * Recolours link runs and paints the touched highlight while glyphs are being drawn, then leaves
 * the actual drawing to NSLayoutManager. Both drawing overrides test the run against the selected
 * glyph range, so that range must be set before drawing starts. A value carried by the run itself
 * wins over the manager's setting. Only the two spacing setters discard the layout; the selection
 * and colours matter at drawing time alone.
 */
#include "LWUI/RichLabel/LWLayoutManager.h"

#include <cmath>
#include <limits>

#include "Graphics/UIBezierPath.h"

LWLayoutManager::LWLayoutManager() = default;

void LWLayoutManager::setLineSpace(CGFloat v) {
    // An unchanged value returns early, so the existing layout is kept.
    if (v == lineSpace_) return;
    lineSpace_ = v;
    invalidateLayout();
}

void LWLayoutManager::setParagraphSpace(CGFloat v) {
    if (v == paragraphSpace_) return;
    paragraphSpace_ = v;
    invalidateLayout();
}

// Whole containment, not overlap: with selection (5, 4), run (6, 3) ends at 9 and passes, while
// (7, 3) ends at 10 and fails. An empty range can pass against an empty selection, so callers
// check the lengths first.
bool LWLayoutManager::isInsideSelection(NSRange glyphs) const {
    const NSRange s = selectedGlyphRange_;
    return glyphs.location >= s.location && NSMaxRange(glyphs) <= NSMaxRange(s);
}

CGRect LWLayoutManager::highlightRectForGlyphBounds(CGRect b, CGFloat lineWidth) const {
    // Bounds (10, 0, 50, 24) with lineSpace 4 and lineWidth 2 give (9, 0, 52, 20), then (11, 2,
    // 48, 16) after the inset.
    const CGRect shape = CGRectMake(b.origin.x - 1, b.origin.y, b.size.width + 2, b.size.height - lineSpace_);
    return CGRectInset(shape, lineWidth, lineWidth);
}

void LWLayoutManager::showCGGlyphs(const KVTextRun& run, CGPoint origin, const NSAttributes& a,
                                   const CGContextRef& context) {
    const NSRange s = selectedGlyphRange_;
    const size_t count = run.range.length;
    const bool inside = count != 0 && s.length > 0 && isInsideSelection(run.range);
    if (s.length > 0 && inside && !textContainers().empty()) {
        const CGFloat w = a.customValue<double>(kLWLinkTouchLineWidthAttributeName).value_or(touchLineWidth_);
        const CGFloat k = a.customValue<double>(kLWLinkTouchCornerRadiusAttributeName).value_or(touchCornerRadius_);
        const CGFloat padding = textContainers().front()->lineFragmentPadding();
        CGRect bounds = boundingRectForGlyphRangeInTextContainer(run.range, textContainers().front().get());
        // Moves container coordinates to the drawing origin and takes the padding back off x; a
        // negative padding counts as 0.
        bounds = CGRectOffset(bounds, origin.x - std::max<CGFloat>(0, padding), origin.y);
        const UIBezierPath path = UIBezierPath::bezierPathWithRoundedRectCornerRadius(highlightRectForGlyphBounds(bounds, w), k);
        const auto bg = a.customValue<UIColor>(kLWLinkTouchBGColorAttributeName);
        if (const auto fill = bg ? bg : touchBGColor_) {
            // The saved state keeps the highlight's fill colour from reaching the glyphs.
            CGContextSaveGState(context);
            CGContextSetFillColorWithColor(context, fill->CGColor());
            path.fill();
            CGContextRestoreGState(context);
        }
        const auto st = a.customValue<UIColor>(kLWLinkTouchStrokeColorAttributeName);
        if (const auto stroke = st ? st : touchStrokeColor_) {
            CGContextSaveGState(context);
            CGContextSetStrokeColorWithColor(context, stroke->CGColor());
            path.stroke();
            CGContextRestoreGState(context);
        }
        const auto tc = a.customValue<UIColor>(kLWLinkTouchTextColorAttributeName);
        // Set outside any save and restore, so it still holds when the base class draws the glyphs
        // over the shape.
        if (const auto text = tc ? tc : touchTextColor_) CGContextSetFillColorWithColor(context, text->CGColor());
    } else if (a.link) {
        const auto ic = a.customValue<UIColor>(kLWLinkInactiveLinkColorAttributeName);
        if (const auto color = ic ? ic : inactiveLinkColor_) CGContextSetFillColorWithColor(context, color->CGColor());
    }
    NSLayoutManager::showCGGlyphs(run, origin, a, context);
}

void LWLayoutManager::drawUnderlineForGlyphRange(NSRange glyphRange, int underlineType, CGFloat baselineOffset,
                                                 CGRect lineFragmentRect, NSRange lineFragmentGlyphRange,
                                                 CGPoint containerOrigin) {
    if (selectedGlyphRange_.length > 0 && isInsideSelection(glyphRange) && textStorage() &&
        glyphRange.location < textStorage()->length()) {
        const NSAttributes a = textStorage()->attributesAtIndex(glyphRange.location);
        const auto own = a.customValue<double>(kLWLinkTouchUnderLineTypeAttributeName);
        // A run's own value is read as an unsigned style; one no style can be
        // (negative, not a number, too large) leaves the manager's.
        underlineType = own && std::isfinite(*own) && *own >= 0 && *own <= std::numeric_limits<int>::max()
                            ? static_cast<int>(*own)
                            : touchUnderLineType_;
    }
    NSLayoutManager::drawUnderlineForGlyphRange(glyphRange, underlineType, baselineOffset, lineFragmentRect,
                                                lineFragmentGlyphRange, containerOrigin);
}
