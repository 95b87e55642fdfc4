/*
 * Builds paths from move, line, quad, cubic and close elements, measures them and hands them to
 * cairo. The free functions transform their points first and then call the CGPath methods, so
 * stored elements and the current point are already in final coordinates. The methods share the
 * current point and the subpath start; a drawing call on an empty path becomes a move or is
 * preceded by one, so a non-empty path begins with a move. The bounding boxes and appendPath walk
 * the elements in order, and hit testing replays them into a one-pixel cairo context.
 */
#include "Graphics/CGPath.h"

#include <algorithm>
#include <numbers>

#include "Graphics/CairoSupport.h"

namespace {

constexpr CGFloat kPi = std::numbers::pi;
// Control distance of a cubic quarter circle of radius 1.
constexpr CGFloat kKappa = 0.5522847498307936;

// A null matrix stands for the identity, which is how the public functions accept a missing
// transform.
CGPoint apply(const CGAffineTransform* m, CGPoint p) { return m ? CGPointApplyAffineTransform(p, *m) : p; }

struct Extent {
    CGFloat minX = 0, minY = 0, maxX = 0, maxY = 0;
    // Tells "no point yet" apart from a box at the origin: a single point yields a zero-sized
    // rectangle at that point, no point at all yields CGRectNull.
    bool any = false;
    void add(CGPoint p) {
        if (!any) {
            minX = maxX = p.x;
            minY = maxY = p.y;
            any = true;
            return;
        }
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    CGRect rect() const { return any ? CGRectMake(minX, minY, maxX - minX, maxY - minY) : CGRectNull; }
};

// The weights a to d add up to 1: t = 0 gives p0, t = 1 gives p3, and t = 0.5 weighs the four
// points 1/8, 3/8, 3/8 and 1/8.
CGPoint cubicAt(CGPoint p0, CGPoint p1, CGPoint p2, CGPoint p3, CGFloat t) {
    const CGFloat u = 1 - t;
    const CGFloat a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// Parameters in (0, 1) where one coordinate of a cubic has a turning point.
void cubicExtremes(CGFloat p0, CGFloat p1, CGFloat p2, CGFloat p3, std::vector<CGFloat>& ts) {
    // Derivative / 3: a t^2 + b t + c.
    const CGFloat a = -p0 + 3 * p1 - 3 * p2 + p3;
    const CGFloat b = 2 * (p0 - 2 * p1 + p2);
    const CGFloat c = p1 - p0;
    auto push = [&](CGFloat t) {
        if (t > 0 && t < 1) ts.push_back(t);
    };
    // With a near zero the derivative is a straight line with at most one root, and dividing by 2a
    // would blow up. For 0, 1, 1, 0: a = 0, b = -2, c = 1, so t = 0.5, where the curve reaches
    // 0.75 although its control points lie at 1.
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12) push(-c / b);
        return;
    }
    const CGFloat disc = b * b - 4 * a * c;
    // Without a real root the coordinate runs in one direction along the whole curve, so its end
    // points already bound it.
    if (disc < 0) return;
    const CGFloat s = std::sqrt(disc);
    push((-b + s) / (2 * a));
    push((-b - s) / (2 * a));
}

// One cubic control point of a quadratic curve, two thirds of the way from an end point to q.
// Called once from each end: for 0, 3, 6 the start gives 2 and the end gives 4, and the cubic 0,
// 2, 4, 6 traces the same curve.
CGPoint quadControl(CGPoint from, CGPoint q) { return {from.x + 2.0 / 3.0 * (q.x - from.x), from.y + 2.0 / 3.0 * (q.y - from.y)}; }

}  // namespace

// Sets the subpath start along with the current point, because close() returns there.
void CGPath::moveTo(CGPoint p) {
    elements_.push_back({kCGPathElementMoveToPoint, {p, {}, {}}});
    current_ = subpathStart_ = p;
    hasCurrent_ = true;
}

void CGPath::lineTo(CGPoint p) {
    // Without a current point the line starts a subpath there.
    if (!hasCurrent_) return moveTo(p);
    elements_.push_back({kCGPathElementAddLineToPoint, {p, {}, {}}});
    current_ = p;
}

void CGPath::quadTo(CGPoint control, CGPoint end) {
    // With nothing to start from, the curve starts at its own control point, so the element list
    // still begins with a move.
    if (!hasCurrent_) moveTo(control);
    elements_.push_back({kCGPathElementAddQuadCurveToPoint, {control, end, {}}});
    current_ = end;
}

void CGPath::curveTo(CGPoint c1, CGPoint c2, CGPoint end) {
    if (!hasCurrent_) moveTo(c1);
    elements_.push_back({kCGPathElementAddCurveToPoint, {c1, c2, end}});
    current_ = end;
}

void CGPath::close() {
    // Closing an empty path or closing twice in a row adds nothing. Afterwards hasCurrent_ stays
    // true and the current point is the subpath start: move (1,1), line (5,1), close leaves (1,1),
    // and a following line starts there without a new move element.
    if (!hasCurrent_ || elements_.empty() || elements_.back().type == kCGPathElementCloseSubpath) return;
    elements_.push_back({kCGPathElementCloseSubpath, {}});
    current_ = subpathStart_;
}

void CGPath::arc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool increasing,
                 const CGAffineTransform* m) {
    if (!std::isfinite(startAngle) || !std::isfinite(endAngle) || !std::isfinite(radius)) return;
    radius = std::abs(radius);
    CGFloat sweep = endAngle - startAngle;
    // Whole turns are added until the sweep has the asked direction. From 0 to -pi/2 with
    // increasing set, the sweep becomes 3pi/2, the long way round; equal angles keep a sweep of 0.
    if (increasing) {
        while (sweep < 0) sweep += 2 * kPi;
    } else {
        while (sweep > 0) sweep -= 2 * kPi;
    }
    // More than a few turns draws nothing new.
    sweep = std::clamp(sweep, -8 * kPi, 8 * kPi);
    auto onCircle = [&](CGFloat angle) {
        return CGPoint{center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
    };
    const CGPoint start = apply(m, onCircle(startAngle));
    if (hasCurrent_) {
        // A path that already ends at the arc's start gets no zero-length line. The comparison
        // uses the transformed start because current_ is stored transformed.
        if (!(current_ == start)) lineTo(start);
    } else {
        moveTo(start);
    }
    // One cubic covers at most a quarter turn, to stay close to the circle. The 1e-9 keeps
    // rounding noise from adding a piece: a half turn is 2 segments even if the quotient comes out
    // a hair above 2.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 2) - 1e-9)));
    const CGFloat step = sweep / segments;
    // Control distance for an arc of angle step. A quarter turn gives 4/3 * tan(pi/8) = 0.5523
    // times the radius, which agrees with kKappa; a negative step makes k negative and so turns
    // both control points to the other side.
    const CGFloat k = 4.0 / 3.0 * std::tan(step / 4) * radius;
    CGFloat a0 = startAngle;
    // A sweep of 0 adds no curve, leaving just the move or line to the start point.
    for (int i = 0; i < segments && sweep != 0; ++i) {
        const CGFloat a1 = a0 + step;
        const CGPoint p0 = onCircle(a0), p3 = onCircle(a1);
        // Each control point lies on the tangent at its end of the piece, ahead of p0 and behind
        // p3, so neighbouring pieces join without a corner. The circle is computed untransformed
        // and m is applied to the finished points, which lets a matrix with unequal scales yield
        // an ellipse.
        const CGPoint c1{p0.x - k * std::sin(a0), p0.y + k * std::cos(a0)};
        const CGPoint c2{p3.x + k * std::sin(a1), p3.y - k * std::cos(a1)};
        curveTo(apply(m, c1), apply(m, c2), apply(m, p3));
        a0 = a1;
    }
}

// Assigning a fresh path also drops the current point and subpath start, so the next line begins
// with a move again.
void CGPath::clear() { *this = CGPath(); }

CGPath CGPathCreateMutable() { return {}; }

CGPath CGPathCreateWithRect(CGRect rect, const CGAffineTransform* m) {
    CGPath p;
    CGPathAddRect(p, m, rect);
    return p;
}

CGPath CGPathCreateWithEllipseInRect(CGRect rect, const CGAffineTransform* m) {
    CGPath p;
    CGPathAddEllipseInRect(p, m, rect);
    return p;
}

CGPath CGPathCreateWithRoundedRect(CGRect rect, CGFloat cw, CGFloat ch, const CGAffineTransform* m) {
    CGPath p;
    CGPathAddRoundedRect(p, m, rect, cw, ch);
    return p;
}

// Replays the elements through CGPathAddPath into an empty path, so the copy's current point and
// subpath start come out transformed too.
CGPath CGPathCreateCopyByTransformingPath(const CGPath& path, const CGAffineTransform* m) {
    CGPath out;
    CGPathAddPath(out, m, path);
    return out;
}

void CGPathMoveToPoint(CGPath& path, const CGAffineTransform* m, CGFloat x, CGFloat y) { path.moveTo(apply(m, {x, y})); }

void CGPathAddLineToPoint(CGPath& path, const CGAffineTransform* m, CGFloat x, CGFloat y) {
    path.lineTo(apply(m, {x, y}));
}

void CGPathAddQuadCurveToPoint(CGPath& path, const CGAffineTransform* m, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y) {
    path.quadTo(apply(m, {cpx, cpy}), apply(m, {x, y}));
}

void CGPathAddCurveToPoint(CGPath& path, const CGAffineTransform* m, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x,
                           CGFloat cp2y, CGFloat x, CGFloat y) {
    path.curveTo(apply(m, {cp1x, cp1y}), apply(m, {cp2x, cp2y}), apply(m, {x, y}));
}

void CGPathCloseSubpath(CGPath& path) { path.close(); }

void CGPathAddRect(CGPath& path, const CGAffineTransform* m, CGRect rect) {
    // A null rectangle adds nothing and leaves the current point where it was.
    if (CGRectIsNull(rect)) return;
    // Turns negative sizes into positive ones with a moved origin, so the corners run in the same
    // order for each input.
    rect = CGRectStandardize(rect);
    const CGFloat x0 = rect.origin.x, y0 = rect.origin.y;
    const CGFloat x1 = x0 + rect.size.width, y1 = y0 + rect.size.height;
    path.moveTo(apply(m, {x0, y0}));
    path.lineTo(apply(m, {x1, y0}));
    path.lineTo(apply(m, {x1, y1}));
    path.lineTo(apply(m, {x0, y1}));
    // The closing element draws the fourth side and makes a proper join at the first corner.
    path.close();
}

void CGPathAddEllipseInRect(CGPath& path, const CGAffineTransform* m, CGRect rect) {
    if (CGRectIsNull(rect)) return;
    rect = CGRectStandardize(rect);
    const CGFloat rx = rect.size.width / 2, ry = rect.size.height / 2;
    const CGFloat cx = rect.origin.x + rx, cy = rect.origin.y + ry;
    const CGFloat kx = rx * kKappa, ky = ry * kKappa;
    // Starts at the rightmost point and runs toward +y in four quarter curves. Transforming the
    // control points is enough, since an affine map of a Bézier curve is the curve of the mapped
    // points.
    path.moveTo(apply(m, {cx + rx, cy}));
    path.curveTo(apply(m, {cx + rx, cy + ky}), apply(m, {cx + kx, cy + ry}), apply(m, {cx, cy + ry}));
    path.curveTo(apply(m, {cx - kx, cy + ry}), apply(m, {cx - rx, cy + ky}), apply(m, {cx - rx, cy}));
    path.curveTo(apply(m, {cx - rx, cy - ky}), apply(m, {cx - kx, cy - ry}), apply(m, {cx, cy - ry}));
    path.curveTo(apply(m, {cx + kx, cy - ry}), apply(m, {cx + rx, cy - ky}), apply(m, {cx + rx, cy}));
    path.close();
}

void CGPathAddRoundedRect(CGPath& path, const CGAffineTransform* m, CGRect rect, CGFloat cw, CGFloat ch) {
    if (CGRectIsNull(rect)) return;
    rect = CGRectStandardize(rect);
    // Keeps opposite corners from overlapping. A 100 x 40 rectangle with corners of 30 x 30 keeps
    // cw = 30 but gets ch = 20, so its left and right straight sides shrink to zero length.
    cw = std::clamp<CGFloat>(cw, 0, rect.size.width / 2);
    ch = std::clamp<CGFloat>(ch, 0, rect.size.height / 2);
    // A corner without width or height is a right angle, and the plain rectangle avoids degenerate
    // curves.
    if (cw == 0 || ch == 0) return CGPathAddRect(path, m, rect);
    const CGFloat x0 = rect.origin.x, y0 = rect.origin.y;
    const CGFloat x1 = x0 + rect.size.width, y1 = y0 + rect.size.height;
    const CGFloat kx = cw * kKappa, ky = ch * kKappa;
    path.moveTo(apply(m, {x0 + cw, y0}));
    path.lineTo(apply(m, {x1 - cw, y0}));
    // Each control point goes kKappa of the way from where the straight side ends toward the
    // square corner, the same quarter-ellipse shape as in CGPathAddEllipseInRect.
    path.curveTo(apply(m, {x1 - cw + kx, y0}), apply(m, {x1, y0 + ch - ky}), apply(m, {x1, y0 + ch}));
    path.lineTo(apply(m, {x1, y1 - ch}));
    path.curveTo(apply(m, {x1, y1 - ch + ky}), apply(m, {x1 - cw + kx, y1}), apply(m, {x1 - cw, y1}));
    path.lineTo(apply(m, {x0 + cw, y1}));
    path.curveTo(apply(m, {x0 + cw - kx, y1}), apply(m, {x0, y1 - ch + ky}), apply(m, {x0, y1 - ch}));
    path.lineTo(apply(m, {x0, y0 + ch}));
    path.curveTo(apply(m, {x0, y0 + ch - ky}), apply(m, {x0 + cw - kx, y0}), apply(m, {x0 + cw, y0}));
    path.close();
}

void CGPathAddArc(CGPath& path, const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle,
                  CGFloat endAngle, bool clockwise) {
    // The flag is inverted because arc() takes the direction of growing angles: from 0 to pi/2
    // with clockwise false sweeps a quarter turn, with clockwise true three quarters the other
    // way.
    path.arc({x, y}, radius, startAngle, endAngle, !clockwise, m);
}

void CGPathAddPath(CGPath& path, const CGAffineTransform* m, const CGPath& other) {
    // Going through the path's own methods, rather than copying elements, keeps its current point
    // and subpath start up to date for later calls.
    for (const CGPathElement& e : other.elements()) {
        switch (e.type) {
            case kCGPathElementMoveToPoint: path.moveTo(apply(m, e.points[0])); break;
            case kCGPathElementAddLineToPoint: path.lineTo(apply(m, e.points[0])); break;
            case kCGPathElementAddQuadCurveToPoint: path.quadTo(apply(m, e.points[0]), apply(m, e.points[1])); break;
            case kCGPathElementAddCurveToPoint:
                path.curveTo(apply(m, e.points[0]), apply(m, e.points[1]), apply(m, e.points[2]));
                break;
            case kCGPathElementCloseSubpath: path.close(); break;
        }
    }
}

bool CGPathIsEmpty(const CGPath& path) { return path.isEmpty(); }

// An empty path answers (0,0), which looks the same as a current point at the origin;
// hasCurrentPoint() tells them apart.
CGPoint CGPathGetCurrentPoint(const CGPath& path) { return path.hasCurrentPoint() ? path.currentPoint() : CGPointZero; }

CGRect CGPathGetBoundingBox(const CGPath& path) {
    Extent ext;
    for (const CGPathElement& e : path.elements()) {
        switch (e.type) {
            case kCGPathElementMoveToPoint:
            case kCGPathElementAddLineToPoint: ext.add(e.points[0]); break;
            case kCGPathElementAddQuadCurveToPoint:
                // Just the two points in use are added; the third slot of a quad element is
                // zero-filled and would pull the box to the origin.
                ext.add(e.points[0]);
                ext.add(e.points[1]);
                break;
            case kCGPathElementAddCurveToPoint:
                for (const CGPoint& p : e.points) ext.add(p);
                break;
            case kCGPathElementCloseSubpath: break;
        }
    }
    return ext.rect();
}

CGRect CGPathGetPathBoundingBox(const CGPath& path) {
    Extent ext;
    CGPoint current{};
    std::vector<CGFloat> ts;
    auto addCubic = [&](CGPoint p0, CGPoint p1, CGPoint p2, CGPoint p3) {
        ext.add(p3);
        ts.clear();
        // Turning points in x and in y go into one list, and each is evaluated as a full point.
        // All of them lie on the curve, so a turning point of one axis cannot make the box too
        // large in the other.
        cubicExtremes(p0.x, p1.x, p2.x, p3.x, ts);
        cubicExtremes(p0.y, p1.y, p2.y, p3.y, ts);
        for (CGFloat t : ts) ext.add(cubicAt(p0, p1, p2, p3, t));
    };
    for (const CGPathElement& e : path.elements()) {
        switch (e.type) {
            case kCGPathElementMoveToPoint:
            case kCGPathElementAddLineToPoint:
                ext.add(e.points[0]);
                current = e.points[0];
                break;
            case kCGPathElementAddQuadCurveToPoint:
                addCubic(current, quadControl(current, e.points[0]), quadControl(e.points[1], e.points[0]), e.points[1]);
                current = e.points[1];
                break;
            case kCGPathElementAddCurveToPoint:
                addCubic(current, e.points[0], e.points[1], e.points[2]);
                current = e.points[2];
                break;
            case kCGPathElementCloseSubpath: break;
        }
    }
    return ext.rect();
}

bool CGPathContainsPoint(const CGPath& path, const CGAffineTransform* m, CGPoint point, bool eoFill) {
    if (path.isEmpty()) return false;
    // A new context per query starts with an empty path. cairo_in_fill ignores clip and surface
    // size, so one pixel of surface is enough.
    kvgfx::CairoPtr cr = kvgfx::scratchContext();
    if (m) {
        const cairo_matrix_t cm = kvgfx::toCairo(*m);
        cairo_transform(cr.get(), &cm);
    }
    kvgfx::appendPath(cr.get(), path);
    cairo_set_fill_rule(cr.get(), eoFill ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    return cairo_in_fill(cr.get(), point.x, point.y) != 0;
}

void CGPathApply(const CGPath& path, const std::function<void(const CGPathElement&)>& fn) {
    for (const CGPathElement& e : path.elements()) fn(e);
}

namespace kvgfx {

void appendPath(cairo_t* cr, const CGPath& path) {
    CGPoint current{};
    for (const CGPathElement& e : path.elements()) {
        switch (e.type) {
            case kCGPathElementMoveToPoint:
                cairo_move_to(cr, e.points[0].x, e.points[0].y);
                current = e.points[0];
                break;
            case kCGPathElementAddLineToPoint:
                cairo_line_to(cr, e.points[0].x, e.points[0].y);
                current = e.points[0];
                break;
            case kCGPathElementAddQuadCurveToPoint: {
                // cairo has no quadratic curves, so the element is raised to a cubic, which needs
                // the start point that the element itself does not store. That is why this
                // function tracks current.
                const CGPoint c1 = quadControl(current, e.points[0]), c2 = quadControl(e.points[1], e.points[0]);
                cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, e.points[1].x, e.points[1].y);
                current = e.points[1];
                break;
            }
            case kCGPathElementAddCurveToPoint:
                cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                               e.points[2].y);
                current = e.points[2];
                break;
            case kCGPathElementCloseSubpath: {
                cairo_close_path(cr);
                double x, y;
                // Closing moves cairo's current point back to the subpath start. Reading it back
                // gives a quad curve directly after a close the right start.
                cairo_get_current_point(cr, &x, &y);
                current = {x, y};
                break;
            }
        }
    }
}

CairoPtr scratchContext() {
    // One surface per thread, created on first use and shared by the contexts made there. Each
    // context holds its own reference to it, path and state, so queries do not disturb each other.
    static thread_local SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    return CairoPtr(cairo_create(surface.get()));
}

}  // namespace kvgfx
