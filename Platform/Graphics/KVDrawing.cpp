/*
 * Works out where boxes, pictures and label text go, then paints them through the context's
 * drawing calls or directly with cairo. Pictures are placed either whole, by a content mode, or
 * cut into fixed caps and a stretched or tiled middle. Nothing is kept between calls. The box and
 * cap drawings put the graphics state back before they return, while the rounded clip stays in
 * force, so its caller has to save and restore the state around it.
 */
#include "Graphics/KVDrawing.h"

#include "Graphics/CGImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <cairo.h>

#include "Graphics/UIBezierPath.h"

CGRect KVContentRect(CGSize content, CGRect bounds, KVContentMode mode) {
    bounds = CGRectStandardize(bounds);
    const CGFloat bw = bounds.size.width, bh = bounds.size.height;
    const CGFloat x0 = bounds.origin.x, y0 = bounds.origin.y;
    const CGFloat cw = content.width, ch = content.height;
    switch (mode) {
        case KVContentMode::ScaleToFill:
        case KVContentMode::Redraw: return bounds;
        case KVContentMode::ScaleAspectFit:
        // One scale serves both axes. Content of 200 x 100 in bounds of 100 x 100 has ratios 0.5
        // and 1: fit takes 0.5 and gives 100 x 50 set 25 down, fill takes 1 and gives 200 x 100
        // starting 50 left of the bounds.
        case KVContentMode::ScaleAspectFill: {
            if (cw <= 0 || ch <= 0) return bounds;
            const CGFloat sx = bw / cw, sy = bh / ch;
            const CGFloat s = mode == KVContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            const CGFloat w = cw * s, h = ch * s;
            return CGRectMake(x0 + (bw - w) / 2, y0 + (bh - h) / 2, w, h);
        }
        // From here on the content keeps its own size and may overhang: 120 wide centred in 100
        // starts at -10.
        case KVContentMode::Center: return CGRectMake(x0 + (bw - cw) / 2, y0 + (bh - ch) / 2, cw, ch);
        case KVContentMode::Top: return CGRectMake(x0 + (bw - cw) / 2, y0, cw, ch);
        case KVContentMode::Bottom: return CGRectMake(x0 + (bw - cw) / 2, y0 + bh - ch, cw, ch);
        case KVContentMode::Left: return CGRectMake(x0, y0 + (bh - ch) / 2, cw, ch);
        case KVContentMode::Right: return CGRectMake(x0 + bw - cw, y0 + (bh - ch) / 2, cw, ch);
        case KVContentMode::TopLeft: return CGRectMake(x0, y0, cw, ch);
        case KVContentMode::TopRight: return CGRectMake(x0 + bw - cw, y0, cw, ch);
        case KVContentMode::BottomLeft: return CGRectMake(x0, y0 + bh - ch, cw, ch);
        case KVContentMode::BottomRight: return CGRectMake(x0 + bw - cw, y0 + bh - ch, cw, ch);
    }
    return bounds;
}

namespace {

CGPath roundedPath(CGRect rect, CGFloat radius, unsigned corners) {
    return UIBezierPath::bezierPathWithRoundedRectByRoundingCornersCornerRadii(rect, corners, {radius, radius}).CGPath();
}

}  // namespace

// The border is painted after the background and lies wholly inside rect, so it covers the
// background's outer edge.
void KVDrawBox(const CGContextRef& context, CGRect rect, CGFloat cornerRadius, const std::optional<UIColor>& background,
               CGFloat borderWidth, const std::optional<UIColor>& borderColor, unsigned corners) {
    if (!context || CGRectIsEmpty(rect)) return;
    rect = CGRectStandardize(rect);
    cornerRadius = std::max<CGFloat>(0, cornerRadius);
    CGContextSaveGState(context);
    if (background && background->patternImage()) {
        // A pattern colour: its picture tiled over the box from the box's origin.
        const CGSize tile = background->CGColor().patternSize;
        // A tile side of 0 would never advance the loops below.
        if (tile.width > 0 && tile.height > 0) {
            // This inner save lets the tile clip be dropped before the border is drawn. Tiles are
            // drawn whole, so the clip also cuts the overhang: a box 50 wide with 20-point tiles
            // gets them at 0, 20 and 40.
            CGContextSaveGState(context);
            CGContextBeginPath(context);
            CGContextAddPath(context, roundedPath(rect, cornerRadius, corners));
            CGContextClip(context);
            for (CGFloat y = rect.origin.y; y < CGRectGetMaxY(rect); y += tile.height)
                for (CGFloat x = rect.origin.x; x < CGRectGetMaxX(rect); x += tile.width)
                    CGContextDrawImage(context, CGRectMake(x, y, tile.width, tile.height), background->patternImage());
            CGContextRestoreGState(context);
        }
    } else if (background && background->alpha() > 0) {
        CGContextSetFillColorWithColor(context, background->CGColor());
        CGContextBeginPath(context);
        CGContextAddPath(context, roundedPath(rect, cornerRadius, corners));
        CGContextFillPath(context);
    }
    if (borderColor && borderColor->alpha() > 0 && borderWidth > 0) {
        // The ring between the outline and the outline moved in by the
        // border width (corners shrinking with it).
        const CGFloat w = std::min(borderWidth, std::min(rect.size.width, rect.size.height) / 2);
        CGContextSetFillColorWithColor(context, borderColor->CGColor());
        CGContextBeginPath(context);
        CGContextAddPath(context, roundedPath(rect, cornerRadius, corners));
        const CGRect inner = CGRectInset(rect, w, w);
        if (!CGRectIsNull(inner) && !CGRectIsEmpty(inner)) {
            CGContextAddPath(context, roundedPath(inner, std::max<CGFloat>(0, cornerRadius - w), corners));
        }
        // The even-odd rule leaves out what both outlines enclose, so only the ring is painted,
        // whichever way the paths run.
        CGContextEOFillPath(context);
    }
    CGContextRestoreGState(context);
}

void KVClipToRoundedRect(const CGContextRef& context, CGRect rect, CGFloat cornerRadius, unsigned corners) {
    if (!context) return;
    // A null rectangle has an infinite origin, which must not reach the path.
    if (CGRectIsNull(rect)) rect = CGRectZero;
    CGContextBeginPath(context);
    CGContextAddPath(context, roundedPath(CGRectStandardize(rect), std::max<CGFloat>(0, cornerRadius), corners));
    CGContextClip(context);
}

// Placement goes by imageSize alone, not by the image's pixel count, and no clip to bounds is
// added here for modes that overhang.
void KVDrawImageInRect(const CGContextRef& context, const CGImageRef& image, UIImageOrientation orientation,
                       CGSize imageSize, CGRect bounds, KVContentMode mode, CGFloat alpha) {
    if (!context || !image) return;
    KVContextDrawImage(context, KVContentRect(imageSize, bounds, mode), image, orientation, kCGBlendModeNormal, alpha);
}

namespace {

// One axis of a drawing by caps: a source span in pixels drawn over a
// destination span in points, repeated or scaled.
struct CapSpan {
    double sourceFrom, sourceLength;
    // Measured from the start of the target; the drawing adds the rectangle's origin.
    double from, length;
    bool repeats;
};

// Cuts one axis into at most three spans that together cover the target. 30 pixels at scale 2 with
// caps of 5 points and a target of 40 give pixels 0-10 over 0-5, 10-20 over 5-35 and 20-30 over
// 35-40.
std::vector<CapSpan> capSpans(double pixels, double scale, double before, double after, double target, bool tile) {
    std::vector<CapSpan> spans;
    if (pixels <= 0 || target <= 0) return spans;
    const double pxBefore = std::clamp(std::round(std::max(0.0, before) * scale), 0.0, pixels);
    // The second cap gets only what the first leaves, so they never overlap: caps of 15 and 10
    // pixels in a 20-pixel image become 15 and 5.
    const double pxAfter = std::clamp(std::round(std::max(0.0, after) * scale), 0.0, pixels - pxBefore);
    const double middle = pixels - pxBefore - pxAfter;
    // With no pixels left between the caps, the whole image is stretched as one span, even when
    // tiling was asked for.
    if (middle <= 0) {
        spans.push_back({0, pixels, 0, target, false});
        return spans;
    }
    const double capsPoints = (pxBefore + pxAfter) / scale;
    // Caps that do not fit shrink in proportion and leave no middle.
    const double shrink = capsPoints > target ? target / capsPoints : 1;
    const double first = pxBefore / scale * shrink, last = pxAfter / scale * shrink;
    if (pxBefore > 0) spans.push_back({0, pxBefore, 0, first, false});
    if (target - first - last > 0) spans.push_back({pxBefore, middle, first, target - first - last, tile});
    if (pxAfter > 0) spans.push_back({pixels - pxAfter, pxAfter, target - last, last, false});
    return spans;
}

}  // namespace

// Row and column spans cross into at most nine pieces, each painted inside its own clip.
void KVDrawImageWithCapInsets(const CGContextRef& context, const CGImageRef& image, CGFloat scale, UIEdgeInsets capInsets,
                              bool tile, CGRect rect, CGFloat alpha, CGBlendMode blend) {
    if (!context || !image || context->state().flattened || CGRectIsEmpty(rect)) return;
    rect = CGRectStandardize(rect);
    if (!std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y) || !std::isfinite(rect.size.width) ||
        !std::isfinite(rect.size.height)) {
        return;
    }
    // Written as a negation so that NaN also becomes 1; capSpans divides by the scale.
    if (!(scale > 0)) scale = 1;
    const auto columns = capSpans(static_cast<double>(image->width()), scale, capInsets.left, capInsets.right,
                                  rect.size.width, tile);
    const auto rows = capSpans(static_cast<double>(image->height()), scale, capInsets.top, capInsets.bottom,
                               rect.size.height, tile);
    CGContextSaveGState(context);
    CGContextSetBlendMode(context, blend);
    const double opacity = std::clamp<CGFloat>(alpha, 0, 1);
    for (const CapSpan& row : rows) {
        for (const CapSpan& column : columns) {
            // Each piece is cut out as its own image because a repeating pattern repeats its whole
            // surface.
            const CGImageRef piece = CGImageCreateWithImageInRect(
                image, CGRectMake(column.sourceFrom, row.sourceFrom, column.sourceLength, row.sourceLength));
            if (!piece) continue;
            // Pattern space is the piece's pixels: a repeated span keeps the
            // image's own scale, a scaled one maps onto its destination.
            const double sx = column.repeats ? scale : column.sourceLength / column.length;
            const double sy = row.repeats ? scale : row.sourceLength / row.length;
            context->paint([&](cairo_t* cr) {
                cairo_save(cr);
                cairo_new_path(cr);
                cairo_rectangle(cr, rect.origin.x + column.from, rect.origin.y + row.from, column.length, row.length);
                cairo_clip(cr);
                cairo_pattern_t* pattern = cairo_pattern_create_for_surface(piece->surface());
                cairo_matrix_t m;
                cairo_matrix_init_scale(&m, sx, sy);
                // cairo applies this translation before the scale, so the destination corner lands
                // on pixel 0, 0 of the piece.
                cairo_matrix_translate(&m, -(rect.origin.x + column.from), -(rect.origin.y + row.from));
                cairo_pattern_set_matrix(pattern, &m);
                // A pattern has one extend mode for both axes; on a scaled axis the piece spans
                // the clip just once. Padding keeps filtering from fading edges into transparency,
                // which would show as seams.
                cairo_pattern_set_extend(pattern, column.repeats || row.repeats ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
                cairo_pattern_set_filter(pattern, context->state().interpolation == kCGInterpolationNone
                                                      ? CAIRO_FILTER_NEAREST
                                                      : CAIRO_FILTER_GOOD);
                cairo_set_source(cr, pattern);
                cairo_paint_with_alpha(cr, opacity);
                // The cairo context holds its own reference to the source, so this releases only
                // ours.
                cairo_pattern_destroy(pattern);
                cairo_restore(cr);
            });
        }
    }
    CGContextRestoreGState(context);
}

// Lays the text out first, then centres its used height in rect; 30 points of text in a height of
// 20 start 5 above it. The returned rectangle keeps rect's full width, and a null context gives
// the measurement without drawing.
CGRect KVDrawLabelText(const CGContextRef& context, const NSAttributedString& text, CGRect rect, size_t numberOfLines,
                       std::optional<NSLineBreakMode> lineBreakMode) {
    rect = CGRectStandardize(rect);
    KVTextLayoutOptions options;
    options.size = {rect.size.width, rect.size.height};
    options.numberOfLines = numberOfLines;
    options.lineBreakMode = lineBreakMode;
    KVTextLayout layout(text, options);
    const CGSize used = layout.usedSize();
    const CGRect textRect = CGRectMake(rect.origin.x, rect.origin.y + (rect.size.height - used.height) / 2,
                                       rect.size.width, used.height);
    if (context) layout.drawInContext(context, textRect.origin);
    return textRect;
}
