/*
 * Answers questions about glyphs and lines, and draws text, from a single KVTextLayout built on
 * demand for the first container. The layout is reused until the text storage's or the container's
 * revision changes, or until it is invalidated. Glyph indexes equal character indexes throughout.
 * The layout knows nothing of the line fragment padding: its width is reduced by the padding on
 * both sides, and coordinates are shifted by it on the way in and out. Drawing collects the runs
 * first, then draws glyphs and attachments, then underlines and strikethroughs, with the hook
 * methods working on the same layout.
 */
#include "Graphics/NSLayoutManager.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSString.h"
#include "Graphics/NSTextAttachment.h"

namespace {

// Tells whether a container dimension really limits the text: zero, negative, infinite, NaN and
// values from a million up count as no limit.
bool limited(CGFloat v) { return std::isfinite(v) && v > 0 && v < 1e6; }

// Ranges that do not overlap give an empty range at the later of the two starts.
NSRange intersection(NSRange a, NSRange b) {
    const size_t s = std::max(a.location, b.location);
    const size_t e = std::min(NSMaxRange(a), NSMaxRange(b));
    return e > s ? NSRange{s, e - s} : NSRange{s, 0};
}

// An empty run touches the range at either end, while other runs must share a character with it.
// For the range {2, 3}, an empty run at 5 touches but {5, 1} does not.
bool touches(NSRange run, NSRange range) {
    if (run.length == 0) return run.location >= range.location && run.location <= NSMaxRange(range);
    return run.location < NSMaxRange(range) && NSMaxRange(run) > range.location;
}

UIFont fontOf(const NSAttributes& a) { return a.font.value_or(UIFont::systemFontOfSize(12)); }

}  // namespace

NSLayoutManager::~NSLayoutManager() {
    // Containers are shared and can outlive the manager, so their plain back pointers must be
    // cleared.
    for (const auto& c : containers_) c->layoutManager_ = nullptr;
}

void NSLayoutManager::addTextContainer(const std::shared_ptr<NSTextContainer>& container) {
    if (!container) return;
    // A container has one manager at a time. The previous one loses it and drops its layout, which
    // may have been made for this container.
    if (container->layoutManager_ && container->layoutManager_ != this) {
        auto& other = container->layoutManager_->containers_;
        other.erase(std::remove(other.begin(), other.end(), container), other.end());
        container->layoutManager_->invalidateLayout();
    }
    container->layoutManager_ = this;
    containers_.push_back(container);
    invalidateLayout();
}

void NSLayoutManager::setDelegate(const std::shared_ptr<NSLayoutManagerDelegate>& delegate) {
    delegate_ = delegate;
    // The delegate's answers shape line breaks and spacing, so a layout made under another
    // delegate cannot be kept.
    invalidateLayout();
}

// Pointers into the old layout, such as the line returned by lineShowingGlyph(), end here; the
// next call to layout() builds a new one.
void NSLayoutManager::invalidateLayout() { layout_.reset(); }

bool NSLayoutManager::isFirstContainer(const NSTextContainer* container) const {
    return container && !containers_.empty() && containers_.front().get() == container;
}

CGFloat NSLayoutManager::padding() const {
    if (containers_.empty()) return 0;
    const CGFloat p = containers_.front()->lineFragmentPadding();
    // A negative or non-finite padding counts as 0, so it cannot spoil the coordinates computed
    // from it.
    return std::isfinite(p) && p > 0 ? p : 0;
}

// The result is null without storage, without a container or for empty text, so callers must test
// it. It belongs to the manager and lasts until the next rebuild or invalidation.
const KVTextLayout* NSLayoutManager::layout() {
    if (!textStorage_ || containers_.empty() || textStorage_->length() == 0) {
        layout_.reset();
        return nullptr;
    }
    const NSTextContainer& container = *containers_.front();
    if (layout_ && storageRevision_ == textStorage_->revision() && containerRevision_ == container.revision()) {
        return layout_.get();
    }
    const CGFloat p = padding();
    KVTextLayoutOptions o;
    const CGSize size = container.size();
    // A width of 0 would mean no limit to the layout, so a limited width stays at 1 or more: a
    // container 8 wide with padding 5 gives 1, not -2. The height is passed on without taking
    // padding off.
    o.size = {limited(size.width) ? std::max<CGFloat>(1, size.width - 2 * p) : 0,
              limited(size.height) ? size.height : 0};
    o.numberOfLines = container.maximumNumberOfLines();
    // Word wrapping in the container leaves the paragraph styles' own modes in force; any other
    // mode replaces them.
    if (container.lineBreakMode() != NSLineBreakByWordWrapping) o.lineBreakMode = container.lineBreakMode();
    o.truncatesLastVisibleLine = true;
    NSTextContainer* c = containers_.front().get();
    if (auto d = delegate_.lock()) {
        // The delegate is asked during layout only; the layout keeps no callback.
        o.spacingAfterLine = [this, d](size_t g) {
            return d->layoutManagerLineSpacingAfterGlyphAtIndexWithProposedLineFragmentRect(*this, g, CGRectZero);
        };
        o.spacingBeforeParagraph = [this, d](size_t g) {
            return d->layoutManagerParagraphSpacingBeforeGlyphAtIndexWithProposedLineFragmentRect(*this, g, CGRectZero);
        };
        o.spacingAfterParagraph = [this, d](size_t g) {
            return d->layoutManagerParagraphSpacingAfterGlyphAtIndexWithProposedLineFragmentRect(*this, g, CGRectZero);
        };
        o.mayBreakBefore = [this, d](size_t i) { return d->layoutManagerShouldBreakLineByWordBeforeCharacterAtIndex(*this, i); };
    }
    o.attachmentBounds = [c](const NSTextAttachment& a, size_t index, CGRect proposed) {
        return a.attachmentBoundsForTextContainer(c, proposed, CGPointZero, index);
    };
    layout_ = std::make_unique<KVTextLayout>(textStorage_->attributedString(), o);
    // Revisions are stored before the delegate is told, so a delegate that asks about the layout
    // at that point gets the finished one instead of starting another.
    storageRevision_ = textStorage_->revision();
    containerRevision_ = container.revision();
    if (auto d = delegate_.lock()) d->layoutManagerDidCompleteLayoutForTextContainerAtEnd(*this, c, true);
    // Read again from the member, because the delegate call may have dropped or replaced the
    // layout.
    return layout_.get();
}

void NSLayoutManager::ensureLayoutForTextContainer(const NSTextContainer* container) {
    if (isFirstContainer(container)) layout();
}

size_t NSLayoutManager::numberOfGlyphs() const { return textStorage_ ? textStorage_->length() : 0; }

NSRange NSLayoutManager::glyphRangeForCharacterRange(NSRange r, NSRange* actual) const {
    const size_t n = numberOfGlyphs();
    // Out-of-range input is clamped rather than raised: with 10 characters, {8, 5} becomes {8, 2}
    // and {12, 1} becomes {10, 0}.
    const size_t s = std::min(r.location, n);
    const size_t len = std::min(r.length, n - s);
    if (actual) *actual = {s, len};
    return {s, len};
}

NSRange NSLayoutManager::characterRangeForGlyphRange(NSRange r, NSRange* actual) const {
    return glyphRangeForCharacterRange(r, actual);
}

NSRange NSLayoutManager::glyphRangeForTextContainer(const NSTextContainer* container) {
    if (!isFirstContainer(container)) return {0, 0};
    const KVTextLayout* l = layout();
    if (!l || l->lines().empty()) return {0, 0};
    // Text shown starts at 0, so the end of the last line is also the length of the range.
    return {0, NSMaxRange(l->lines().back().range)};
}

CGRect NSLayoutManager::boundingRectForGlyphRangeInTextContainer(NSRange range, const NSTextContainer* container) {
    if (!isFirstContainer(container)) return CGRectZero;
    const KVTextLayout* l = layout();
    if (!l) return CGRectZero;
    const CGFloat p = padding();
    // The null rectangle is neutral in a union; starting from the zero rectangle would stretch the
    // result to the container's origin.
    CGRect out = CGRectNull;
    for (const CGRect& r : l->rectsForCharacterRange(range)) out = CGRectUnion(out, CGRectOffset(r, p, 0));
    // A range that touches no line answers the zero rectangle, so the null one does not reach
    // callers.
    return CGRectIsNull(out) ? CGRectZero : out;
}

size_t NSLayoutManager::glyphIndexForPointInTextContainer(CGPoint point, const NSTextContainer* container,
                                                          CGFloat* fraction) {
    // Set first so that each early return leaves a defined value.
    if (fraction) *fraction = 0;
    if (!isFirstContainer(container)) return 0;
    const KVTextLayout* l = layout();
    if (!l) return 0;
    const CGFloat p = padding();
    // The point moves from container to layout coordinates by taking the padding off x; y is the
    // same in both.
    const size_t index = l->characterIndexNearestPoint({point.x - p, point.y});
    if (index == NSNotFound) return 0;
    if (fraction) {
        const auto rects = l->rectsForCharacterRange({index, 1});
        // Characters without width keep the fraction 0, which avoids dividing by zero. With
        // padding 5, a character at x 20 that is 10 wide and a point at x 32, the fraction is (32
        // - 5 - 20) / 10 = 0.7.
        if (!rects.empty() && rects.front().size.width > 0) {
            const CGFloat f = (point.x - p - rects.front().origin.x) / rects.front().size.width;
            *fraction = std::clamp<CGFloat>(f, 0, 1);
        }
    }
    return index;
}

// Indexes past the last shown character resolve to the last line. The pointer leads into the
// layout's own list of lines, so it must not be kept across a rebuild.
const KVTextLine* NSLayoutManager::lineShowingGlyph(size_t glyphIndex, NSRange* effective) {
    const KVTextLayout* l = layout();
    if (!l) return nullptr;
    const size_t i = l->lineForCharacter(glyphIndex);
    if (i == NSNotFound) return nullptr;
    const KVTextLine& line = l->lines()[i];
    if (effective) *effective = line.range;
    return &line;
}

CGRect NSLayoutManager::lineFragmentRectForGlyphAtIndex(size_t glyphIndex, NSRange* effective) {
    const KVTextLine* line = lineShowingGlyph(glyphIndex, effective);
    if (!line) return CGRectZero;
    const CGSize size = containers_.front()->size();
    // Without a width limit the fragment is as wide as the widest line plus padding on both sides.
    // Having a line proves that layout_ is set.
    const CGFloat width = limited(size.width) ? size.width : layout_->usedSize().width + 2 * padding();
    return CGRectMake(0, line->fragmentTop, width, line->fragmentHeight);
}

CGRect NSLayoutManager::lineFragmentUsedRectForGlyphAtIndex(size_t glyphIndex, NSRange* effective) {
    const KVTextLine* line = lineShowingGlyph(glyphIndex, effective);
    if (!line) return CGRectZero;
    // Only the horizontal extent shrinks to the glyphs; top and height still cover the line's
    // whole slot, spacing included.
    return CGRectMake(padding() + line->x, line->fragmentTop, line->width, line->fragmentHeight);
}

void NSLayoutManager::enumerateLineFragmentsForGlyphRange(
    NSRange range, const std::function<void(CGRect, CGRect, NSTextContainer*, NSRange, bool&)>& block) {
    const KVTextLayout* l = layout();
    if (!l) return;
    bool stop = false;
    for (const KVTextLine& line : l->lines()) {
        // The second test drops an empty line lying exactly at the end of the range, which
        // touches() alone would accept: for {0, 5}, an empty line at 5 is skipped.
        if (!touches(line.range, range) || line.range.location >= NSMaxRange(range)) continue;
        const CGRect rect = lineFragmentRectForGlyphAtIndex(line.range.location);
        const CGRect used = lineFragmentUsedRectForGlyphAtIndex(line.range.location);
        block(rect, used, containers_.front().get(), line.range, stop);
        if (stop) return;
    }
}

CGRect NSLayoutManager::usedRectForTextContainer(const NSTextContainer* container) {
    if (!isFirstContainer(container)) return CGRectZero;
    const KVTextLayout* l = layout();
    if (!l || l->lines().empty()) return CGRectZero;
    CGFloat w = 0;
    // Including x measures from the layout's left edge, so the indent of a centred or
    // right-aligned line counts towards the width.
    for (const KVTextLine& line : l->lines()) w = std::max(w, line.x + line.width);
    const KVTextLine& last = l->lines().back();
    return CGRectMake(0, 0, w + 2 * padding(), last.fragmentTop + last.fragmentHeight);
}

void NSLayoutManager::drawBackgroundForGlyphRange(NSRange range, CGPoint origin) {
    const CGContextRef context = UIGraphicsGetCurrentContext();
    const KVTextLayout* l = layout();
    if (!context || !l) return;
    const CGFloat p = padding();
    l->enumerateRuns([&](const KVTextRun& run) {
        const auto& bg = run.attributes.backgroundColor;
        // A run touched by the range is painted over its full width, even if the range covers only
        // part of it.
        if (!bg || bg->alpha() <= 0 || !touches(run.range, range)) return;
        const KVTextLine& line = l->lines()[run.line];
        CGContextSaveGState(context);
        CGContextSetFillColorWithColor(context, bg->CGColor());
        // The fill uses the line's own top and height, not its slot, so spacing between lines and
        // paragraphs stays unpainted.
        CGContextFillRect(context, CGRectMake(origin.x + p + run.origin.x, origin.y + line.top, run.width, line.height));
        CGContextRestoreGState(context);
    });
}

void NSLayoutManager::drawGlyphsForGlyphRange(NSRange range, CGPoint origin) {
    const CGContextRef context = UIGraphicsGetCurrentContext();
    const KVTextLayout* l = layout();
    if (!context || !l) return;
    const CGFloat p = padding();
    const CGPoint at = {origin.x + p, origin.y};
    // Runs are copied out first so that hooks and attachments run after the enumeration has ended,
    // and so that they can be walked twice.
    std::vector<KVTextRun> runs;
    l->enumerateRuns([&](const KVTextRun& run) {
        if (touches(run.range, range)) runs.push_back(run);
    });
    // Cleared however drawing ends: a hook or an attachment may throw.
    struct Drawing {
        const KVTextLayout*& slot;
        ~Drawing() { slot = nullptr; }
    } drawing{drawing_};
    // While this is set, showCGGlyphs() and underlineGlyphRange() use this layout directly instead
    // of calling layout(), keeping them on the layout the runs came from.
    drawing_ = l;
    for (const KVTextRun& run : runs) {
        if (run.attributes.attachment) {
            // The box reaches from the ascent above the baseline to the descent below it: a
            // baseline at 20 with ascent 15 and descent 5 gives a top of 5 and a height of 20.
            run.attributes.attachment->drawInRect(context, CGRectMake(at.x + run.origin.x, at.y + run.origin.y - run.ascent,
                                                                      run.width, run.ascent + run.descent));
            continue;
        }
        CGContextSaveGState(context);
        CGContextSetFillColorWithColor(context,
                                       run.attributes.foregroundColor.value_or(UIColor::blackColor()).CGColor());
        showCGGlyphs(run, at, run.attributes, context);
        CGContextRestoreGState(context);
    }
    // A second pass puts the lines over all glyphs of the first, including those of neighbouring
    // runs.
    for (const KVTextRun& run : runs) {
        const KVTextLine& line = l->lines()[run.line];
        const CGRect fragment = CGRectMake(0, line.fragmentTop, l->usedSize().width + 2 * p, line.fragmentHeight);
        const int underline = run.attributes.underlineStyle.value_or(NSUnderlineStyleNone);
        if (underline != NSUnderlineStyleNone && run.range.length > 0) {
            // The container origin is passed without padding because underlineGlyphRange() adds
            // the padding itself; passing the shifted point would count it twice. The baseline is
            // given relative to the fragment's top.
            drawUnderlineForGlyphRange(run.range, underline, run.origin.y - line.fragmentTop, fragment, line.range,
                                       origin);
        }
        if (run.attributes.strikethroughStyle.value_or(NSUnderlineStyleNone) != NSUnderlineStyleNone) {
            const UIFont font = fontOf(run.attributes);
            const UIColor color = run.attributes.strikethroughColor.value_or(
                run.attributes.foregroundColor.value_or(UIColor::blackColor()));
            const CGFloat thickness = std::max<CGFloat>(1, font.pointSize() / 16);
            CGContextSaveGState(context);
            CGContextSetFillColorWithColor(context, color.CGColor());
            // The strike's top edge sits 0.3 of the point size above the baseline: at 20 points
            // that is 6 up, with a thickness of 1.25.
            CGContextFillRect(context, CGRectMake(at.x + run.origin.x, at.y + run.origin.y - font.pointSize() * 0.3,
                                                  run.width, thickness));
            CGContextRestoreGState(context);
        }
    }
}

// The glyphs take the context's current fill colour, which the caller must have set; the
// attributes are not used here. Outside a drawing pass the current layout is used.
void NSLayoutManager::showCGGlyphs(const KVTextRun& run, CGPoint origin, const NSAttributes&,
                                   const CGContextRef& context) {
    const KVTextLayout* l = drawing_ ? drawing_ : layout();
    if (l) l->drawGlyphs(context, run, origin);
}

void NSLayoutManager::drawUnderlineForGlyphRange(NSRange glyphRange, int underlineType, CGFloat,
                                                 CGRect lineFragmentRect, NSRange lineFragmentGlyphRange,
                                                 CGPoint containerOrigin) {
    underlineGlyphRange(glyphRange, underlineType, lineFragmentRect, lineFragmentGlyphRange, containerOrigin);
}

void NSLayoutManager::underlineGlyphRange(NSRange glyphRange, int underlineType, CGRect, NSRange,
                                          CGPoint containerOrigin) {
    if (underlineType == NSUnderlineStyleNone) return;
    const CGContextRef context = UIGraphicsGetCurrentContext();
    const KVTextLayout* l = drawing_ ? drawing_ : layout();
    if (!context || !l) return;
    const CGFloat p = padding();
    l->enumerateRuns([&](const KVTextRun& run) {
        // Only the part of the run inside the range is underlined, so a range may begin or end in
        // the middle of a run.
        const NSRange part = intersection(run.range, glyphRange);
        if (part.length == 0 || run.attributes.attachment) return;
        // The run's share of the range, from the characters' extent.
        const auto rects = l->rectsForCharacterRange(part);
        const UIFont font = fontOf(run.attributes);
        const UIColor color =
            run.attributes.underlineColor.value_or(run.attributes.foregroundColor.value_or(UIColor::blackColor()));
        const CGFloat thickness = std::max<CGFloat>(1, font.pointSize() / 16);
        // The line starts a tenth of the point size below the baseline, but at least 1 point: at
        // 20 points it starts 2 below and is 1.25 thick.
        const CGFloat y = containerOrigin.y + run.origin.y + std::max<CGFloat>(1, font.pointSize() * 0.1);
        for (const CGRect& r : rects) {
            // Rectangles span whole line slots, so this keeps the ones whose slot contains the
            // run's baseline and skips those of other lines.
            if (r.origin.y > run.origin.y || r.origin.y + r.size.height < run.origin.y) continue;
            CGContextSaveGState(context);
            CGContextSetFillColorWithColor(context, color.CGColor());
            CGContextFillRect(context, CGRectMake(containerOrigin.x + p + r.origin.x, y, r.size.width, thickness));
            // Only the low four bits choose between one line and two. The second line starts two
            // thicknesses below the first, which leaves a gap as thick as the line: at 20 points,
            // 2.5 lower with a gap of 1.25.
            if ((underlineType & 0x0F) == NSUnderlineStyleDouble) {
                CGContextFillRect(context,
                                  CGRectMake(containerOrigin.x + p + r.origin.x, y + 2 * thickness, r.size.width, thickness));
            }
            CGContextRestoreGState(context);
        }
    });
}
