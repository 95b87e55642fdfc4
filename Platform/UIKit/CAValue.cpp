/*
 * Blends and adds animated values of whichever type a CAValue holds. Both entry points settle
 * empty and mismatched operands first, then visit one operand and read the other as the same type,
 * which the index check has made valid. Interpolator and Adder hold the rule for each type.
 */
#include "UIKit/CAValue.h"

#include <algorithm>
#include <type_traits>

namespace {

// A t outside 0...1 extrapolates, as an overshooting pacing curve needs: from 0 to 10 at 1.2 gives
// 12.
double lerp(double a, double b, double t) { return a + (b - a) * t; }

// A colour in another space is read as grey in component 0 and alpha in component 1: grey 0.5 with
// alpha 1 becomes (0.5, 0.5, 0.5, 1).
CGColor asRGB(const CGColor& c) {
    if (c.space == CGColorSpaceModel::RGB) return c;
    CGColor r;
    r.space = CGColorSpaceModel::RGB;
    r.components = {c.components[0], c.components[0], c.components[0], c.components[1]};
    return r;
}

struct Interpolator {
    double t;
    CAValue operator()(double a, double b) const { return lerp(a, b, t); }
    CAValue operator()(CGPoint a, CGPoint b) const { return CGPointMake(lerp(a.x, b.x, t), lerp(a.y, b.y, t)); }
    CAValue operator()(CGSize a, CGSize b) const { return CGSizeMake(lerp(a.width, b.width, t), lerp(a.height, b.height, t)); }
    CAValue operator()(CGRect a, CGRect b) const {
        return CGRectMake(lerp(a.origin.x, b.origin.x, t), lerp(a.origin.y, b.origin.y, t),
                          lerp(a.size.width, b.size.width, t), lerp(a.size.height, b.size.height, t));
    }
    CAValue operator()(const CATransform3D& a, const CATransform3D& b) const {
        const CGFloat* pa = &a.m11;
        const CGFloat* pb = &b.m11;
        CATransform3D r;
        CGFloat* pr = &r.m11;
        // Walks m11 to m44 as consecutive values, so it depends on the struct declaring them in
        // that order, with one type and nothing between.
        for (int i = 0; i < 16; ++i) pr[i] = lerp(pa[i], pb[i], t);
        return r;
    }
    CAValue operator()(const CGColor& a, const CGColor& b) const {
        // Brings both colours to the same four components, so that a grey can blend with an RGB
        // colour.
        const CGColor ra = asRGB(a), rb = asRGB(b);
        CGColor r;
        r.space = CGColorSpaceModel::RGB;
        for (size_t i = 0; i < 4; ++i) r.components[i] = lerp(ra.components[i], rb.components[i], t);
        return r;
    }
    CAValue operator()(const CGPath& a, const CGPath& b) const {
        const auto& ea = a.elements();
        const auto& eb = b.elements();
        bool alike = ea.size() == eb.size();
        for (size_t i = 0; alike && i < ea.size(); ++i) alike = ea[i].type == eb[i].type;
        // Points can be paired only when both paths have the same elements in the same order;
        // otherwise the shape switches at the halfway mark.
        if (!alike) return t >= 0.5 ? b : a;
        CGPath r;
        for (size_t i = 0; i < ea.size(); ++i) {
            std::array<CGPoint, 3> p{};
            for (size_t k = 0; k < 3; ++k)
                p[k] = CGPointMake(lerp(ea[i].points[k].x, eb[i].points[k].x, t), lerp(ea[i].points[k].y, eb[i].points[k].y, t));
            // All three points were blended, but each case passes on just those its element type
            // uses: one for a move or line, two for a quadratic curve, three for a cubic.
            switch (ea[i].type) {
                case kCGPathElementMoveToPoint: r.moveTo(p[0]); break;
                case kCGPathElementAddLineToPoint: r.lineTo(p[0]); break;
                case kCGPathElementAddQuadCurveToPoint: r.quadTo(p[0], p[1]); break;
                case kCGPathElementAddCurveToPoint: r.curveTo(p[0], p[1], p[2]); break;
                case kCGPathElementCloseSubpath: r.close(); break;
            }
        }
        return r;
    }
};

struct Adder {
    CAValue operator()(double a, double b) const { return a + b; }
    CAValue operator()(CGPoint a, CGPoint b) const { return CGPointMake(a.x + b.x, a.y + b.y); }
    CAValue operator()(CGSize a, CGSize b) const { return CGSizeMake(a.width + b.width, a.height + b.height); }
    CAValue operator()(CGRect a, CGRect b) const {
        return CGRectMake(a.origin.x + b.origin.x, a.origin.y + b.origin.y, a.size.width + b.size.width,
                          a.size.height + b.size.height);
    }
    // Transforms combine by product, a first: a scale of 2 added to a scale of 3 gives 6, not 5.
    CAValue operator()(const CATransform3D& a, const CATransform3D& b) const { return CATransform3DConcat(a, b); }
    CAValue operator()(const CGColor& a, const CGColor& b) const {
        const CGColor ra = asRGB(a), rb = asRGB(b);
        // Copying ra keeps the RGB space. Each sum is then limited to 0...1, alpha included, so
        // 0.7 plus 0.6 gives 1.
        CGColor r = ra;
        for (size_t i = 0; i < 4; ++i) r.components[i] = std::clamp<CGFloat>(ra.components[i] + rb.components[i], 0, 1);
        return r;
    }
    // Paths do not add up: the first stands.
    CAValue operator()(const CGPath& a, const CGPath&) const { return a; }
};

}  // namespace

CAValue CAValueInterpolate(const CAValue& from, const CAValue& to, double t) {
    // Values without a common type cannot blend, so the result jumps from one to the other, with t
    // = 0.5 already giving the end value. This check must come before std::get, which throws on a
    // type mismatch.
    if (from.index() != to.index() || std::holds_alternative<std::monostate>(from)) return t >= 0.5 ? to : from;
    return std::visit(
        [&](const auto& a) -> CAValue {
            using T = std::decay_t<decltype(a)>;
            // Not reached at run time after the check above, but std::visit compiles the lambda
            // for the empty alternative too, and Interpolator has no overload for it.
            if constexpr (std::is_same_v<T, std::monostate>) return a;
            else return Interpolator{t}(a, std::get<T>(to));
        },
        from);
}

CAValue CAValueAdd(const CAValue& a, const CAValue& b) {
    // An empty operand is neutral, so the other one is returned; if both hold values of different
    // types, a stands unchanged.
    if (std::holds_alternative<std::monostate>(a)) return b;
    if (std::holds_alternative<std::monostate>(b) || a.index() != b.index()) return a;
    return std::visit(
        [&](const auto& x) -> CAValue {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) return x;
            else return Adder{}(x, std::get<T>(b));
        },
        a);
}
