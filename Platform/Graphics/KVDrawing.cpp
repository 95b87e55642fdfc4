#include "KVDrawing.h"

#include <algorithm>

#include "UIBezierPath.h"

CGRect KVContentRect(CGSize content, CGRect bounds, KVContentMode mode) {
    bounds = CGRectStandardize(bounds);
    const CGFloat bw = bounds.size.width, bh = bounds.size.height;
    const CGFloat x0 = bounds.origin.x, y0 = bounds.origin.y;
    const CGFloat cw = content.width, ch = content.height;
    switch (mode) {
        case KVContentMode::ScaleToFill:
        case KVContentMode::Redraw: return bounds;
        case KVContentMode::ScaleAspectFit:
        case KVContentMode::ScaleAspectFill: {
            if (cw <= 0 || ch <= 0) return bounds;
            const CGFloat sx = bw / cw, sy = bh / ch;
            const CGFloat s = mode == KVContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            const CGFloat w = cw * s, h = ch * s;
            return CGRectMake(x0 + (bw - w) / 2, y0 + (bh - h) / 2, w, h);
        }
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

void KVDrawBox(const CGContextRef& context, CGRect rect, CGFloat cornerRadius, const std::optional<UIColor>& background,
               CGFloat borderWidth, const std::optional<UIColor>& borderColor, unsigned corners) {
    if (!context || CGRectIsEmpty(rect)) return;
    rect = CGRectStandardize(rect);
    cornerRadius = std::max<CGFloat>(0, cornerRadius);
    CGContextSaveGState(context);
    if (background && background->alpha() > 0) {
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
        CGContextEOFillPath(context);
    }
    CGContextRestoreGState(context);
}

void KVClipToRoundedRect(const CGContextRef& context, CGRect rect, CGFloat cornerRadius, unsigned corners) {
    if (!context) return;
    if (CGRectIsNull(rect)) rect = CGRectZero;
    CGContextBeginPath(context);
    CGContextAddPath(context, roundedPath(CGRectStandardize(rect), std::max<CGFloat>(0, cornerRadius), corners));
    CGContextClip(context);
}

void KVDrawImageInRect(const CGContextRef& context, const CGImageRef& image, UIImageOrientation orientation,
                       CGSize imageSize, CGRect bounds, KVContentMode mode, CGFloat alpha) {
    if (!context || !image) return;
    KVContextDrawImage(context, KVContentRect(imageSize, bounds, mode), image, orientation, kCGBlendModeNormal, alpha);
}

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
