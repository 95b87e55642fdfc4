/*
 * Value arithmetic for rectangles, insets and affine transforms, plus their text forms. Operations
 * such as union, intersection and division turn origin and size into minimum and maximum edges,
 * work on those and convert back, so a negative width or height covers the same area as its
 * positive form. An infinite origin marks "no rectangle"; the combining operations test for it
 * before using edges, since infinities would turn differences into NaN. Transforms treat points as
 * row vectors, so the left operand of a concatenation acts first. Nothing is kept between calls.
 */
#include "Graphics/CGGeometry.h"

#include <algorithm>
#include <charconv>

namespace {

// Without a precision argument, to_chars writes the shortest digits that read back as the same
// value, independent of locale: 0.5 gives "0.5" and 3.0 gives "3". It adds no terminator, so the
// string is built from the end pointer.
std::string num(CGFloat v) {
    if (v == 0) v = 0;  // no "-0"
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// Callers may assume min <= max on both axes for finite input, because edgesOf standardizes first.
struct Edges {
    CGFloat minX, minY, maxX, maxY;
};

Edges edgesOf(CGRect r) {
    r = CGRectStandardize(r);
    return {r.origin.x, r.origin.y, r.origin.x + r.size.width, r.origin.y + r.size.height};
}

CGRect fromEdges(CGFloat minX, CGFloat minY, CGFloat maxX, CGFloat maxY) {
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}

}  // namespace

// Null rectangles equal each other whatever their stored numbers. Others compare by area covered:
// {{10, 0}, {-10, 5}} equals {{0, 0}, {10, 5}}.
bool CGRectEqualToRect(CGRect a, CGRect b) {
    if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectIsNull(a) && CGRectIsNull(b);
    return CGRectStandardize(a) == CGRectStandardize(b);
}

// Moves the origin to the minimum corner: x 10 with width -4 becomes x 6 with width 4.
CGRect CGRectStandardize(CGRect r) {
    if (CGRectIsNull(r)) return r;
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

// One infinite origin coordinate is enough, and the size is not looked at.
bool CGRectIsNull(CGRect r) { return std::isinf(r.origin.x) || std::isinf(r.origin.y); }

// A negative size is not empty, since it still covers an area once standardized.
bool CGRectIsEmpty(CGRect r) { return CGRectIsNull(r) || r.size.width == 0 || r.size.height == 0; }

bool CGRectIsInfinite(CGRect r) { return std::isinf(r.size.width) && std::isinf(r.size.height); }

CGFloat CGRectGetMinX(CGRect r) { return edgesOf(r).minX; }
CGFloat CGRectGetMaxX(CGRect r) { return edgesOf(r).maxX; }
CGFloat CGRectGetMidX(CGRect r) {
    const Edges e = edgesOf(r);
    return e.minX + (e.maxX - e.minX) / 2;
}
CGFloat CGRectGetMinY(CGRect r) { return edgesOf(r).minY; }
CGFloat CGRectGetMaxY(CGRect r) { return edgesOf(r).maxY; }
CGFloat CGRectGetMidY(CGRect r) {
    const Edges e = edgesOf(r);
    return e.minY + (e.maxY - e.minY) / 2;
}
CGFloat CGRectGetWidth(CGRect r) { return std::abs(r.size.width); }
CGFloat CGRectGetHeight(CGRect r) { return std::abs(r.size.height); }

// Negative dx or dy grows the rectangle. Shrinking to exactly zero is kept, but going past it
// gives null: width 10 with dx 5 leaves width 0, with dx 6 it would be -2.
CGRect CGRectInset(CGRect r, CGFloat dx, CGFloat dy) {
    if (CGRectIsNull(r)) return r;
    r = CGRectStandardize(r);
    const CGRect out{{r.origin.x + dx, r.origin.y + dy}, {r.size.width - 2 * dx, r.size.height - 2 * dy}};
    if (out.size.width < 0 || out.size.height < 0) return CGRectNull;
    return out;
}

CGRect CGRectOffset(CGRect r, CGFloat dx, CGFloat dy) {
    if (CGRectIsNull(r)) return r;
    r = CGRectStandardize(r);
    r.origin.x += dx;
    r.origin.y += dy;
    return r;
}

// Rounds edges outward rather than rounding the size, so the result covers the input: x 0.5 with
// width 1 spans 0.5 to 1.5 and becomes x 0 with width 2.
CGRect CGRectIntegral(CGRect r) {
    if (CGRectIsNull(r) || CGRectIsInfinite(r)) return r;
    const Edges e = edgesOf(r);
    return fromEdges(std::floor(e.minX), std::floor(e.minY), std::ceil(e.maxX), std::ceil(e.maxY));
}

// Null is the neutral element here. An empty rectangle that is not null still counts, and its
// position can stretch the result.
CGRect CGRectUnion(CGRect a, CGRect b) {
    if (CGRectIsNull(a)) return CGRectStandardize(b);
    if (CGRectIsNull(b)) return CGRectStandardize(a);
    const Edges ea = edgesOf(a), eb = edgesOf(b);
    return fromEdges(std::min(ea.minX, eb.minX), std::min(ea.minY, eb.minY), std::max(ea.maxX, eb.maxX),
                     std::max(ea.maxY, eb.maxY));
}

CGRect CGRectIntersection(CGRect a, CGRect b) {
    if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectNull;
    const Edges ea = edgesOf(a), eb = edgesOf(b);
    const CGFloat minX = std::max(ea.minX, eb.minX), maxX = std::min(ea.maxX, eb.maxX);
    const CGFloat minY = std::max(ea.minY, eb.minY), maxY = std::min(ea.maxY, eb.maxY);
    if (minX > maxX || minY > maxY) return CGRectNull;
    // Two rectangles with area that merely share an edge do not overlap; a
    // rectangle without width or height inside another still does.
    const bool aHasW = ea.maxX > ea.minX, bHasW = eb.maxX > eb.minX;
    const bool aHasH = ea.maxY > ea.minY, bHasH = eb.maxY > eb.minY;
    // Spans 0 to 10 and 10 to 20 meet at minX == maxX == 10 and, both having width, give null. A
    // zero-width rectangle at x 10 against 0 to 10 gives a zero-width result instead, which
    // CGRectIntersectsRect counts as a hit.
    if ((minX == maxX && aHasW && bHasW) || (minY == maxY && aHasH && bHasH)) return CGRectNull;
    return fromEdges(minX, minY, maxX, maxY);
}

bool CGRectIntersectsRect(CGRect a, CGRect b) { return !CGRectIsNull(CGRectIntersection(a, b)); }

// Minimum edges are inside and maximum edges outside, so a point on the border between two
// adjoining rectangles belongs to one of them, and an empty rectangle contains no point.
bool CGRectContainsPoint(CGRect r, CGPoint p) {
    if (CGRectIsNull(r)) return false;
    const Edges e = edgesOf(r);
    return p.x >= e.minX && p.x < e.maxX && p.y >= e.minY && p.y < e.maxY;
}

// Unlike the point test, all edges are inclusive, so a rectangle contains itself.
bool CGRectContainsRect(CGRect outer, CGRect inner) {
    if (CGRectIsNull(outer) || CGRectIsNull(inner)) return false;
    const Edges o = edgesOf(outer), i = edgesOf(inner);
    return i.minX >= o.minX && i.maxX <= o.maxX && i.minY >= o.minY && i.maxY <= o.maxY;
}

// The cut is clamped to between 0 and the full extent. Width 10 from x 0, cut by 3 at the maximum
// X edge, gives a slice of 7 to 10 and a remainder of 0 to 7; an amount of 15 takes everything and
// leaves a zero-width remainder, not null. A null input gives two nulls, and either output pointer
// may be null.
void CGRectDivide(CGRect r, CGRect* slice, CGRect* remainder, CGFloat amount, CGRectEdge edge) {
    CGRect s = CGRectNull, rest = CGRectNull;
    if (!CGRectIsNull(r)) {
        const Edges e = edgesOf(r);
        const CGFloat w = e.maxX - e.minX, h = e.maxY - e.minY;
        amount = std::max<CGFloat>(0, amount);
        switch (edge) {
            case CGRectMinXEdge: {
                const CGFloat cut = std::min(amount, w);
                s = fromEdges(e.minX, e.minY, e.minX + cut, e.maxY);
                rest = fromEdges(e.minX + cut, e.minY, e.maxX, e.maxY);
                break;
            }
            case CGRectMaxXEdge: {
                const CGFloat cut = std::min(amount, w);
                s = fromEdges(e.maxX - cut, e.minY, e.maxX, e.maxY);
                rest = fromEdges(e.minX, e.minY, e.maxX - cut, e.maxY);
                break;
            }
            case CGRectMinYEdge: {
                const CGFloat cut = std::min(amount, h);
                s = fromEdges(e.minX, e.minY, e.maxX, e.minY + cut);
                rest = fromEdges(e.minX, e.minY + cut, e.maxX, e.maxY);
                break;
            }
            case CGRectMaxYEdge: {
                const CGFloat cut = std::min(amount, h);
                s = fromEdges(e.minX, e.maxY - cut, e.maxX, e.maxY);
                rest = fromEdges(e.minX, e.minY, e.maxX, e.maxY - cut);
                break;
            }
        }
    }
    if (slice) *slice = s;
    if (remainder) *remainder = rest;
}

// Works on the stored origin and size without standardizing. Insets larger than the rectangle
// leave a negative size, where CGRectInset would return null.
CGRect UIEdgeInsetsInsetRect(CGRect r, UIEdgeInsets insets) {
    r.origin.x += insets.left;
    r.origin.y += insets.top;
    r.size.width -= insets.left + insets.right;
    r.size.height -= insets.top + insets.bottom;
    return r;
}

CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat tx, CGFloat ty) {
    return {a, b, c, d, tx, ty};
}

CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty) { return {1, 0, 0, 1, tx, ty}; }

CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }

// Maps (1, 0) to (cos, sin), so with y growing downward a positive angle turns clockwise on
// screen.
CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle) {
    const CGFloat c = std::cos(angle), s = std::sin(angle);
    return {c, s, -s, c, 0, 0};
}

// Applies t1, then t2, so order matters: scaling by 2 and then moving by 10 takes x 1 to 12, the
// reverse takes it to 22.
CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2) {
    return {t1.a * t2.a + t1.b * t2.c,
            t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,
            t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx,
            t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

// The new step goes on the left and so acts before t, in t's own coordinates: translating a scale
// of 2 by 10 gives tx 20. Scale and rotate follow the same order.
CGAffineTransform CGAffineTransformTranslate(CGAffineTransform t, CGFloat tx, CGFloat ty) {
    return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}

CGAffineTransform CGAffineTransformScale(CGAffineTransform t, CGFloat sx, CGFloat sy) {
    return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}

CGAffineTransform CGAffineTransformRotate(CGAffineTransform t, CGFloat angle) {
    return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), t);
}

CGAffineTransform CGAffineTransformInvert(CGAffineTransform t) {
    const CGFloat det = t.a * t.d - t.b * t.c;
    // A transform that flattens the plane has no inverse and comes back unchanged, so the caller
    // gets no other sign of failure.
    if (det == 0 || !std::isfinite(det)) return t;
    const CGFloat a = t.d / det, b = -t.b / det, c = -t.c / det, d = t.a / det;
    // The translation is undone through the inverted matrix: scale 2 with tx 10 inverts to scale
    // 0.5 with tx -5, taking 12 back to 1.
    return {a, b, c, d, -(t.tx * a + t.ty * c), -(t.tx * b + t.ty * d)};
}

bool CGAffineTransformIsIdentity(CGAffineTransform t) { return t == CGAffineTransformIdentity; }

CGPoint CGPointApplyAffineTransform(CGPoint p, CGAffineTransform t) {
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}

// Ignores translation, and components can turn negative: a quarter turn takes {10, 4} to about
// {-4, 10}.
CGSize CGSizeApplyAffineTransform(CGSize s, CGAffineTransform t) {
    return {t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}

// Returns the upright box around all four mapped corners, since rotation or mirroring can make any
// of them the extreme. A 10 by 10 square turned 45 degrees gives a box about 14.14 wide, so
// applying the inverse afterwards need not restore the original.
CGRect CGRectApplyAffineTransform(CGRect r, CGAffineTransform t) {
    if (CGRectIsNull(r)) return r;
    const Edges e = edgesOf(r);
    const CGPoint corners[] = {CGPointApplyAffineTransform({e.minX, e.minY}, t),
                               CGPointApplyAffineTransform({e.maxX, e.minY}, t),
                               CGPointApplyAffineTransform({e.minX, e.maxY}, t),
                               CGPointApplyAffineTransform({e.maxX, e.maxY}, t)};
    CGFloat minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const CGPoint& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return fromEdges(minX, minY, maxX, maxY);
}

std::string NSStringFromCGPoint(CGPoint p) { return "{" + num(p.x) + ", " + num(p.y) + "}"; }
std::string NSStringFromCGSize(CGSize s) { return "{" + num(s.width) + ", " + num(s.height) + "}"; }
// Prints the size as stored, negative values included, in the form {{1, 2}, {3, 4.5}}.
std::string NSStringFromCGRect(CGRect r) {
    return "{" + NSStringFromCGPoint(r.origin) + ", " + NSStringFromCGSize(r.size) + "}";
}
std::string NSStringFromCGAffineTransform(CGAffineTransform t) {
    return "[" + num(t.a) + ", " + num(t.b) + ", " + num(t.c) + ", " + num(t.d) + ", " + num(t.tx) + ", " +
           num(t.ty) + "]";
}
// The order is top, left, bottom, right.
std::string NSStringFromUIEdgeInsets(UIEdgeInsets i) {
    return "{" + num(i.top) + ", " + num(i.left) + ", " + num(i.bottom) + ", " + num(i.right) + "}";
}
