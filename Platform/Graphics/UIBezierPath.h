// Paths with their own line settings, drawn into the current context.
// A value type: copies are independent.
#pragma once

#include <vector>

#include "Graphics/CGContext.h"
#include "Graphics/CGPath.h"

class UIBezierPath {
public:
    UIBezierPath() = default;

    static UIBezierPath bezierPath() { return {}; }
    static UIBezierPath bezierPathWithRect(CGRect rect);
    static UIBezierPath bezierPathWithOvalInRect(CGRect rect);
    // Corners rounded with radius r, at most half the shorter side.
    static UIBezierPath bezierPathWithRoundedRectCornerRadius(CGRect rect, CGFloat cornerRadius);
    // Only the chosen corners rounded, with radius cornerRadii.width (at most
    // half the shorter side); the other corners stay square.
    static UIBezierPath bezierPathWithRoundedRectByRoundingCornersCornerRadii(CGRect rect, unsigned corners,
                                                                               CGSize cornerRadii);
    // `clockwise` is the on-screen direction (toward growing angles, y down).
    static UIBezierPath bezierPathWithArcCenter(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                                                bool clockwise);
    static UIBezierPath bezierPathWithCGPath(const ::CGPath& path);

    void moveToPoint(CGPoint p) { path_.moveTo(p); }
    void addLineToPoint(CGPoint p) { path_.lineTo(p); }
    void addCurveToPoint(CGPoint end, CGPoint controlPoint1, CGPoint controlPoint2) {
        path_.curveTo(controlPoint1, controlPoint2, end);
    }
    void addQuadCurveToPoint(CGPoint end, CGPoint controlPoint) { path_.quadTo(controlPoint, end); }
    void addArcWithCenter(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise) {
        path_.arc(center, radius, startAngle, endAngle, clockwise);
    }
    void closePath() { path_.close(); }
    void removeAllPoints() { path_.clear(); }
    void appendPath(const UIBezierPath& other) { CGPathAddPath(path_, nullptr, other.path_); }
    void applyTransform(CGAffineTransform t) { path_ = CGPathCreateCopyByTransformingPath(path_, &t); }

    const ::CGPath& CGPath() const { return path_; }
    void setCGPath(const ::CGPath& path) { path_ = path; }
    bool isEmpty() const { return path_.isEmpty(); }
    CGPoint currentPoint() const { return CGPathGetCurrentPoint(path_); }
    // Control points included, as CGPathGetBoundingBox.
    CGRect bounds() const;
    // Inside the filled area by the path's fill rule.
    bool containsPoint(CGPoint p) const;

    CGFloat lineWidth() const { return lineWidth_; }
    void setLineWidth(CGFloat w) { lineWidth_ = w; }
    CGLineCap lineCapStyle() const { return lineCap_; }
    void setLineCapStyle(CGLineCap cap) { lineCap_ = cap; }
    CGLineJoin lineJoinStyle() const { return lineJoin_; }
    void setLineJoinStyle(CGLineJoin join) { lineJoin_ = join; }
    CGFloat miterLimit() const { return miterLimit_; }
    void setMiterLimit(CGFloat limit) { miterLimit_ = limit; }
    bool usesEvenOddFillRule() const { return evenOdd_; }
    void setUsesEvenOddFillRule(bool v) { evenOdd_ = v; }
    void setLineDash(const std::vector<CGFloat>& pattern, CGFloat phase) {
        dash_ = pattern;
        dashPhase_ = phase;
    }

    // Paint into the current context with its fill / stroke colour.
    void fill() const { fillWithBlendMode(kCGBlendModeNormal, 1); }
    void stroke() const { strokeWithBlendMode(kCGBlendModeNormal, 1); }
    void fillWithBlendMode(CGBlendMode mode, CGFloat alpha) const;
    void strokeWithBlendMode(CGBlendMode mode, CGFloat alpha) const;
    // Intersects the current context's clip with the path's area.
    void addClip() const;

private:
    void applyLineSettings(const CGContextRef& c) const;
    ::CGPath path_;
    CGFloat lineWidth_ = 1;
    CGLineCap lineCap_ = kCGLineCapButt;
    CGLineJoin lineJoin_ = kCGLineJoinMiter;
    CGFloat miterLimit_ = 10;
    bool evenOdd_ = false;
    std::vector<CGFloat> dash_;
    CGFloat dashPhase_ = 0;
};
