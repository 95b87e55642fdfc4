// Paths: subpaths of lines and Bézier curves, as values. Arcs, ellipses and
// rounded corners are stored as cubic curves, so a path is only ever
// move / line / quad / cubic / close elements and every transform applies
// exactly.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "Graphics/CGGeometry.h"

enum CGPathElementType {
    kCGPathElementMoveToPoint,
    kCGPathElementAddLineToPoint,
    kCGPathElementAddQuadCurveToPoint,
    kCGPathElementAddCurveToPoint,
    kCGPathElementCloseSubpath,
};

// points[0] is the end point of a move or line; a quad curve has
// (control, end), a cubic (control1, control2, end).
struct CGPathElement {
    CGPathElementType type = kCGPathElementMoveToPoint;
    std::array<CGPoint, 3> points{};
    bool operator==(const CGPathElement&) const = default;
};

class CGPath {
public:
    const std::vector<CGPathElement>& elements() const { return elements_; }
    bool isEmpty() const { return elements_.empty(); }
    bool hasCurrentPoint() const { return hasCurrent_; }
    // The end of the last element (the start of the subpath after a close).
    CGPoint currentPoint() const { return current_; }

    void moveTo(CGPoint p);
    void lineTo(CGPoint p);
    void quadTo(CGPoint control, CGPoint end);
    void curveTo(CGPoint control1, CGPoint control2, CGPoint end);
    void close();
    // Arc around center from startAngle to endAngle (radians, angle 0 along
    // +x, angles growing toward +y). increasing: sweep toward growing angles
    // (clockwise on screen). A line joins the current point to the arc's start.
    void arc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool increasing,
             const CGAffineTransform* m = nullptr);
    void clear();

    bool operator==(const CGPath&) const = default;

private:
    std::vector<CGPathElement> elements_;
    CGPoint current_{};
    CGPoint subpathStart_{};
    bool hasCurrent_ = false;
};
using CGPathRef = CGPath;
using CGMutablePathRef = CGPath;

CGPath CGPathCreateMutable();
CGPath CGPathCreateWithRect(CGRect rect, const CGAffineTransform* m);
CGPath CGPathCreateWithEllipseInRect(CGRect rect, const CGAffineTransform* m);
CGPath CGPathCreateWithRoundedRect(CGRect rect, CGFloat cornerWidth, CGFloat cornerHeight, const CGAffineTransform* m);
CGPath CGPathCreateCopyByTransformingPath(const CGPath& path, const CGAffineTransform* m);

void CGPathMoveToPoint(CGPath& path, const CGAffineTransform* m, CGFloat x, CGFloat y);
void CGPathAddLineToPoint(CGPath& path, const CGAffineTransform* m, CGFloat x, CGFloat y);
void CGPathAddQuadCurveToPoint(CGPath& path, const CGAffineTransform* m, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y);
void CGPathAddCurveToPoint(CGPath& path, const CGAffineTransform* m, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x,
                           CGFloat cp2y, CGFloat x, CGFloat y);
void CGPathCloseSubpath(CGPath& path);
void CGPathAddRect(CGPath& path, const CGAffineTransform* m, CGRect rect);
void CGPathAddEllipseInRect(CGPath& path, const CGAffineTransform* m, CGRect rect);
// Corner sizes are clamped to half the rectangle's width and height.
void CGPathAddRoundedRect(CGPath& path, const CGAffineTransform* m, CGRect rect, CGFloat cornerWidth,
                          CGFloat cornerHeight);
// `clockwise` is meant in the drawing layer's y-up convention, so on a
// y-down screen a clockwise arc turns counterclockwise (UIBezierPath's
// `clockwise` is the on-screen direction).
void CGPathAddArc(CGPath& path, const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle,
                  CGFloat endAngle, bool clockwise);
void CGPathAddPath(CGPath& path, const CGAffineTransform* m, const CGPath& other);

bool CGPathIsEmpty(const CGPath& path);
CGPoint CGPathGetCurrentPoint(const CGPath& path);
// Smallest rectangle holding every point, control points included;
// CGRectNull for an empty path.
CGRect CGPathGetBoundingBox(const CGPath& path);
// Smallest rectangle holding the drawn outline (curves at their extremes).
CGRect CGPathGetPathBoundingBox(const CGPath& path);
// Whether the point is inside the filled area (non-zero or even-odd rule).
bool CGPathContainsPoint(const CGPath& path, const CGAffineTransform* m, CGPoint point, bool eoFill);
void CGPathApply(const CGPath& path, const std::function<void(const CGPathElement&)>& fn);
