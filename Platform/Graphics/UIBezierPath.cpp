/*
 * Builds shapes into a CGPath and replays that path into whichever graphics context is current.
 * Filling, stroking and clipping fetch the context at call time and do nothing without one.
 * Painting brackets its changes to the context with a state save and restore, whereas clipping
 * leaves its effect behind. The fill rule kept with the path steers filling, clipping and hit
 * testing alike.
 */
#include "Graphics/UIBezierPath.h"

#include <algorithm>
#include <numbers>

namespace {
constexpr CGFloat kPi = std::numbers::pi;
}

UIBezierPath UIBezierPath::bezierPathWithRect(CGRect rect) {
    UIBezierPath p;
    CGPathAddRect(p.path_, nullptr, rect);
    return p;
}

UIBezierPath UIBezierPath::bezierPathWithOvalInRect(CGRect rect) {
    UIBezierPath p;
    CGPathAddEllipseInRect(p.path_, nullptr, rect);
    return p;
}

UIBezierPath UIBezierPath::bezierPathWithRoundedRectCornerRadius(CGRect rect, CGFloat cornerRadius) {
    return bezierPathWithRoundedRectByRoundingCornersCornerRadii(rect, UIRectCornerAllCorners,
                                                                 {cornerRadius, cornerRadius});
}

UIBezierPath UIBezierPath::bezierPathWithRoundedRectByRoundingCornersCornerRadii(CGRect rect, unsigned corners,
                                                                                 CGSize cornerRadii) {
    UIBezierPath p;
    if (CGRectIsNull(rect)) return p;
    // A negative width or height would give the clamp below an upper bound under its lower one,
    // which std::clamp does not allow.
    rect = CGRectStandardize(rect);
    const CGFloat x0 = rect.origin.x, y0 = rect.origin.y;
    const CGFloat x1 = x0 + rect.size.width, y1 = y0 + rect.size.height;
    // Half the shorter side is the most two neighbouring corners can share: a 100 by 40 rectangle
    // asked for radius 30 gets 20.
    const CGFloat r = std::clamp<CGFloat>(cornerRadii.width, 0, std::min(rect.size.width, rect.size.height) / 2);
    auto radius = [&](unsigned corner) { return (corners & corner) ? r : 0; };
    const CGFloat tl = radius(UIRectCornerTopLeft), tr = radius(UIRectCornerTopRight);
    const CGFloat br = radius(UIRectCornerBottomRight), bl = radius(UIRectCornerBottomLeft);
    ::CGPath& path = p.path_;
    // The outline runs clockwise on screen from the top edge. Each line ends where the next arc
    // begins: the top right arc starts at angle -pi/2, the point (x1 - tr, y0), and ends at 0, the
    // point (x1, y0 + tr). A square corner has radius 0, so the lines meet there and no arc is
    // added.
    path.moveTo({x0 + tl, y0});
    path.lineTo({x1 - tr, y0});
    if (tr > 0) path.arc({x1 - tr, y0 + tr}, tr, -kPi / 2, 0, true);
    path.lineTo({x1, y1 - br});
    if (br > 0) path.arc({x1 - br, y1 - br}, br, 0, kPi / 2, true);
    path.lineTo({x0 + bl, y1});
    if (bl > 0) path.arc({x0 + bl, y1 - bl}, bl, kPi / 2, kPi, true);
    path.lineTo({x0, y0 + tl});
    if (tl > 0) path.arc({x0 + tl, y0 + tl}, tl, kPi, 3 * kPi / 2, true);
    path.close();
    return p;
}

UIBezierPath UIBezierPath::bezierPathWithArcCenter(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                                                   bool clockwise) {
    UIBezierPath p;
    p.path_.arc(center, radius, startAngle, endAngle, clockwise);
    return p;
}

UIBezierPath UIBezierPath::bezierPathWithCGPath(const ::CGPath& path) {
    UIBezierPath p;
    p.path_ = path;
    return p;
}

CGRect UIBezierPath::bounds() const {
    const CGRect r = CGPathGetBoundingBox(path_);
    // An empty path has the null rectangle as its box; callers get the zero rectangle instead.
    return CGRectIsNull(r) ? CGRectZero : r;
}

bool UIBezierPath::containsPoint(CGPoint p) const { return CGPathContainsPoint(path_, nullptr, p, evenOdd_); }

void UIBezierPath::applyLineSettings(const CGContextRef& c) const {
    CGContextSetLineWidth(c, lineWidth_);
    CGContextSetLineCap(c, lineCap_);
    CGContextSetLineJoin(c, lineJoin_);
    CGContextSetMiterLimit(c, miterLimit_);
    CGContextSetLineDash(c, dashPhase_, dash_);
}

void UIBezierPath::fillWithBlendMode(CGBlendMode mode, CGFloat alpha) const {
    const CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGContextSaveGState(c);
    CGContextSetBlendMode(c, mode);
    // Multiplies into the alpha already set, so 0.5 inside a context at 0.5 paints at 0.25.
    CGContextSetAlpha(c, c->state().alpha * alpha);
    CGContextBeginPath(c);
    CGContextAddPath(c, path_);
    if (evenOdd_) {
        CGContextEOFillPath(c);
    } else {
        CGContextFillPath(c);
    }
    CGContextRestoreGState(c);
}

void UIBezierPath::strokeWithBlendMode(CGBlendMode mode, CGFloat alpha) const {
    const CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGContextSaveGState(c);
    // Set after the save, so the path's width, caps, joins and dashes do not reach later strokes.
    applyLineSettings(c);
    CGContextSetBlendMode(c, mode);
    CGContextSetAlpha(c, c->state().alpha * alpha);
    CGContextBeginPath(c);
    CGContextAddPath(c, path_);
    CGContextStrokePath(c);
    CGContextRestoreGState(c);
}

// No save or restore here, because a restore would undo the clip at once. A caller who wants it
// lifted again saves the state before and restores it after.
void UIBezierPath::addClip() const {
    const CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGContextBeginPath(c);
    CGContextAddPath(c, path_);
    if (evenOdd_) {
        CGContextEOClip(c);
    } else {
        CGContextClip(c);
    }
}
