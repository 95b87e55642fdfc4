/*
 * Implements a Core Graphics style drawing interface on cairo image surfaces. Graphics state lives
 * in two places that must move together: cairo holds the matrix, clip, line settings and operator,
 * while the context's own stack holds colours, alpha, blend mode, interpolation and the flattened
 * flag. Path functions append to cairo's current path, and the fill and stroke functions consume
 * it after checking canPaint(). A stack kept per thread supplies the current context to the
 * UIGraphics functions.
 */
#include "Graphics/CGContext.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>

#include "Graphics/CairoSupport.h"
#include "Graphics/ImageIO.h"

using kvgfx::PatternPtr;

namespace {

cairo_operator_t toCairo(CGBlendMode mode) {
    switch (mode) {
        case kCGBlendModeNormal: return CAIRO_OPERATOR_OVER;
        case kCGBlendModeMultiply: return CAIRO_OPERATOR_MULTIPLY;
        case kCGBlendModeScreen: return CAIRO_OPERATOR_SCREEN;
        case kCGBlendModeOverlay: return CAIRO_OPERATOR_OVERLAY;
        case kCGBlendModeDarken: return CAIRO_OPERATOR_DARKEN;
        case kCGBlendModeLighten: return CAIRO_OPERATOR_LIGHTEN;
        case kCGBlendModeColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
        case kCGBlendModeColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
        case kCGBlendModeSoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
        case kCGBlendModeHardLight: return CAIRO_OPERATOR_HARD_LIGHT;
        case kCGBlendModeDifference: return CAIRO_OPERATOR_DIFFERENCE;
        case kCGBlendModeExclusion: return CAIRO_OPERATOR_EXCLUSION;
        case kCGBlendModeHue: return CAIRO_OPERATOR_HSL_HUE;
        case kCGBlendModeSaturation: return CAIRO_OPERATOR_HSL_SATURATION;
        case kCGBlendModeColor: return CAIRO_OPERATOR_HSL_COLOR;
        case kCGBlendModeLuminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
        case kCGBlendModeClear: return CAIRO_OPERATOR_CLEAR;
        case kCGBlendModeCopy: return CAIRO_OPERATOR_SOURCE;
        case kCGBlendModeSourceIn: return CAIRO_OPERATOR_IN;
        case kCGBlendModeSourceOut: return CAIRO_OPERATOR_OUT;
        case kCGBlendModeSourceAtop: return CAIRO_OPERATOR_ATOP;
        case kCGBlendModeDestinationOver: return CAIRO_OPERATOR_DEST_OVER;
        case kCGBlendModeDestinationIn: return CAIRO_OPERATOR_DEST_IN;
        case kCGBlendModeDestinationOut: return CAIRO_OPERATOR_DEST_OUT;
        case kCGBlendModeDestinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
        case kCGBlendModeXOR: return CAIRO_OPERATOR_XOR;
        // cairo has no plus-darker operator, so this mode shares DARKEN with kCGBlendModeDarken.
        case kCGBlendModePlusDarker: return CAIRO_OPERATOR_DARKEN;
        case kCGBlendModePlusLighter: return CAIRO_OPERATOR_ADD;
    }
    return CAIRO_OPERATOR_OVER;
}

cairo_filter_t toCairo(CGInterpolationQuality q) {
    switch (q) {
        case kCGInterpolationNone: return CAIRO_FILTER_NEAREST;
        case kCGInterpolationLow: return CAIRO_FILTER_FAST;
        case kCGInterpolationHigh: return CAIRO_FILTER_BEST;
        default: return CAIRO_FILTER_GOOD;
    }
}

// A zero determinant means the matrix squashes the plane to a line or a point: scaling by (2, 0)
// gives 2 * 0 - 0 = 0. The finite test also catches NaN and infinite entries that reach the
// determinant.
bool invertible(const cairo_matrix_t& m) {
    const double det = m.xx * m.yy - m.yx * m.xy;
    return det != 0 && std::isfinite(det);
}

bool finite(CGRect r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

// A cairo context that has met an error stays in that error and ignores later drawing, so the
// status is tested as well as the pointer.
bool usable(const CGContextRef& c) { return c && cairo_status(c->cairo()) == CAIRO_STATUS_SUCCESS; }

void applyTransform(const CGContextRef& c, const cairo_matrix_t& t) {
    if (!usable(c)) return;
    cairo_matrix_t current, next;
    cairo_get_matrix(c->cairo(), &current);
    // cairo applies the first factor first, so the new transform acts inside the existing one.
    // Under a scale of 3, translating by 10 units moves the drawing 30 pixels.
    cairo_matrix_multiply(&next, &t, &current);
    if (!invertible(next)) {
        // cairo would turn the whole context into an error: remember the
        // flattening instead and skip drawing in this state.
        c->state().flattened = true;
        return;
    }
    cairo_set_matrix(c->cairo(), &next);
}

// The gate for path building and painting. The flattened flag belongs to the graphics state, so
// restoring a state saved before the flattening makes drawing possible again.
bool canPaint(const CGContextRef& c) { return usable(c) && !c->state().flattened; }

// Fills with the state's fill colour. preserve keeps the path alive for a stroke that follows;
// otherwise cairo_fill clears it. The fill rule is set on each call, so callers needn't rely on
// the one left in cairo.
void fillCurrentPath(const CGContextRef& c, cairo_fill_rule_t rule, bool preserve) {
    const CGColor color = c->state().fill;
    c->paint([&](cairo_t* cr) {
        kvgfx::setSourceColor(cr, color);
        cairo_set_fill_rule(cr, rule);
        if (preserve) {
            cairo_fill_preserve(cr);
        } else {
            cairo_fill(cr);
        }
    });
}

void strokeCurrentPath(const CGContextRef& c) {
    const CGColor color = c->state().stroke;
    c->paint([&](cairo_t* cr) {
        kvgfx::setSourceColor(cr, color);
        cairo_stroke(cr);
    });
}

// The flag separates entries made by UIGraphicsBeginImageContextWithOptions from those pushed by
// UIGraphicsPushContext, because ending an image context removes the first kind alone. The context
// may be null.
struct ContextEntry {
    CGContextRef context;
    bool imageContext = false;
};

// One stack per thread, so a thread drawing its own image doesn't disturb the current context of
// another, and no lock is needed.
std::vector<ContextEntry>& contextStack() {
    static thread_local std::vector<ContextEntry> stack;
    return stack;
}

// Shared by all threads, unlike the context stack, hence atomic.
std::atomic<CGFloat> gScreenScale{3.0};

}  // namespace

// ------------------------------------------------------------ CGContext

std::shared_ptr<CGContext> CGContext::create(size_t pixelWidth, size_t pixelHeight, CGFloat scale, bool opaque) {
    // The sides are checked before their product, and the limits come before the casts to int
    // below. Writing !(scale > 0) also refuses NaN, which scale <= 0 would let through.
    if (pixelWidth == 0 || pixelHeight == 0 || pixelWidth > CGImage::kMaxSide || pixelHeight > CGImage::kMaxSide ||
        pixelWidth * pixelHeight > CGImage::kMaxPixels || !(scale > 0) || !std::isfinite(scale)) {
        return nullptr;
    }
    kvgfx::SurfacePtr surface(cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                                         static_cast<int>(pixelWidth), static_cast<int>(pixelHeight)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    std::shared_ptr<CGContext> c(new CGContext());
    // cairo_create takes its own reference to the surface, so the surface lives on after the local
    // pointer releases it.
    c->cr_ = cairo_create(surface.get());
    if (cairo_status(c->cr_) != CAIRO_STATUS_SUCCESS) return nullptr;
    c->width_ = pixelWidth;
    c->height_ = pixelHeight;
    c->scale_ = scale;
    c->opaque_ = opaque;
    // Callers draw in points. With a scale of 3, a 300 pixel wide bitmap is 100 points wide, and a
    // line width of 1 covers 3 pixels.
    cairo_scale(c->cr_, scale, scale);
    cairo_set_line_width(c->cr_, 1);
    return c;
}

CGContext::~CGContext() {
    if (cr_) cairo_destroy(cr_);
}

KVRGBA CGContext::pixelAt(size_t x, size_t y) const {
    if (x >= width_ || y >= height_) return {};
    cairo_surface_t* surface = cairo_get_target(cr_);
    // Pending drawing must be flushed before the pixel memory is read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data) return {};
    const int stride = cairo_image_surface_get_stride(surface);
    // Rows are stride bytes apart, which may be more than width * 4, so the row is found in bytes
    // and the column in 32-bit pixels.
    uint32_t px = reinterpret_cast<const uint32_t*>(data + y * static_cast<size_t>(stride))[x];
    // The top byte of an RGB24 pixel is undefined in cairo, so alpha is forced to 255 before
    // unpremultiplying.
    if (opaque_) px |= 0xFF000000u;
    KVRGBA out;
    kvgfx::unpremultiply(px, &out.r, &out.g, &out.b, &out.a);
    return out;
}

KVRGBA CGContext::pixelAtPoint(CGPoint p) const {
    // At scale 3 the point (1.5, 0.4) becomes (4.5, 1.2) and selects pixel (4, 1). floor keeps
    // -0.1 out of column 0, where truncation would put it.
    const double x = std::floor(p.x * scale_), y = std::floor(p.y * scale_);
    // Tested while still double, because casting a negative, huge or NaN value to size_t is
    // undefined. NaN fails the comparisons, so the negated test returns the empty pixel.
    if (!(x >= 0 && y >= 0 && x < static_cast<double>(width_) && y < static_cast<double>(height_))) return {};
    return pixelAt(static_cast<size_t>(x), static_cast<size_t>(y));
}

// Saves cairo's state and duplicates the top of our own stack in one step. The two stacks must
// keep the same depth, so the matching restore is popState(), not a bare cairo_restore.
void CGContext::pushState() {
    cairo_save(cr_);
    states_.push_back(states_.back());
}

bool CGContext::popState() {
    // The bottom state is never popped. An unmatched restore returns false and leaves cairo alone,
    // since cairo_restore without a save would put the context into an error.
    if (states_.size() <= 1) return false;
    states_.pop_back();
    cairo_restore(cr_);
    return true;
}

void CGContext::beginAlphaGroup() {
    // Drawing now goes to a temporary surface until endAlphaGroup(). cairo_push_group also saves
    // the cairo state, so the operator set next lasts only as long as the group.
    cairo_push_group(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
}

void CGContext::endAlphaGroup() {
    // Popping the group brings back the operator in force before beginAlphaGroup(), so the
    // finished group is composited with that operator and with the state's alpha applied once to
    // the whole.
    cairo_pop_group_to_source(cr_);
    cairo_paint_with_alpha(cr_, std::clamp<CGFloat>(state().alpha, 0, 1));
}

// ------------------------------------------------------------ bitmap contexts

CGContextRef CGBitmapContextCreate(size_t width, size_t height, bool opaque) {
    return CGContext::create(width, height, 1, opaque);
}

size_t CGBitmapContextGetWidth(const CGContextRef& c) { return c ? c->pixelWidth() : 0; }
size_t CGBitmapContextGetHeight(const CGContextRef& c) { return c ? c->pixelHeight() : 0; }

CGImageRef CGBitmapContextCreateImage(const CGContextRef& c) {
    if (!c) return nullptr;
    return CGImage::createWithSurfaceCopy(cairo_get_target(c->cairo()));
}

// ------------------------------------------------------------ state

void CGContextSaveGState(const CGContextRef& c) {
    if (c) c->pushState();
}

void CGContextRestoreGState(const CGContextRef& c) {
    if (c) c->popState();
}

void CGContextTranslateCTM(const CGContextRef& c, CGFloat tx, CGFloat ty) {
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, tx, ty);
    applyTransform(c, m);
}

void CGContextScaleCTM(const CGContextRef& c, CGFloat sx, CGFloat sy) {
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, sx, sy);
    applyTransform(c, m);
}

void CGContextRotateCTM(const CGContextRef& c, CGFloat angle) {
    cairo_matrix_t m;
    cairo_matrix_init_rotate(&m, angle);
    applyTransform(c, m);
}

void CGContextConcatCTM(const CGContextRef& c, CGAffineTransform t) { applyTransform(c, kvgfx::toCairo(t)); }

// The matrix includes the scale applied at creation, so a fresh context made at scale 3 reports a
// factor of 3, not identity. After a flattening transform it is still the last invertible matrix.
CGAffineTransform CGContextGetCTM(const CGContextRef& c) {
    if (!c) return CGAffineTransformIdentity;
    cairo_matrix_t m;
    cairo_get_matrix(c->cairo(), &m);
    return kvgfx::fromCairo(m);
}

void CGContextSetFillColorWithColor(const CGContextRef& c, const CGColor& color) {
    if (c) c->state().fill = color;
}
void CGContextSetStrokeColorWithColor(const CGContextRef& c, const CGColor& color) {
    if (c) c->state().stroke = color;
}
void CGContextSetRGBFillColor(const CGContextRef& c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    CGContextSetFillColorWithColor(c, CGColorCreateSRGB(r, g, b, a));
}
void CGContextSetRGBStrokeColor(const CGContextRef& c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    CGContextSetStrokeColorWithColor(c, CGColorCreateSRGB(r, g, b, a));
}
void CGContextSetGrayFillColor(const CGContextRef& c, CGFloat gray, CGFloat a) {
    CGContextSetFillColorWithColor(c, CGColorCreateGenericGray(gray, a));
}
void CGContextSetGrayStrokeColor(const CGContextRef& c, CGFloat gray, CGFloat a) {
    CGContextSetStrokeColorWithColor(c, CGColorCreateGenericGray(gray, a));
}

void CGContextSetLineWidth(const CGContextRef& c, CGFloat width) {
    // Negative, infinite and NaN widths are ignored and the previous width stays.
    if (c && width >= 0 && std::isfinite(width)) cairo_set_line_width(c->cairo(), width);
}

void CGContextSetLineCap(const CGContextRef& c, CGLineCap cap) {
    if (!c) return;
    cairo_set_line_cap(c->cairo(), cap == kCGLineCapRound    ? CAIRO_LINE_CAP_ROUND
                                   : cap == kCGLineCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                             : CAIRO_LINE_CAP_BUTT);
}

void CGContextSetLineJoin(const CGContextRef& c, CGLineJoin join) {
    if (!c) return;
    cairo_set_line_join(c->cairo(), join == kCGLineJoinRound   ? CAIRO_LINE_JOIN_ROUND
                                    : join == kCGLineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                               : CAIRO_LINE_JOIN_MITER);
}

void CGContextSetMiterLimit(const CGContextRef& c, CGFloat limit) {
    if (c && limit > 0) cairo_set_miter_limit(c->cairo(), limit);
}

void CGContextSetLineDash(const CGContextRef& c, CGFloat phase, const std::vector<CGFloat>& lengths) {
    if (!c) return;
    // cairo refuses negative lengths and all-zero patterns: such a pattern
    // draws a solid line.
    const bool valid = !lengths.empty() &&
                       std::all_of(lengths.begin(), lengths.end(), [](CGFloat v) { return v >= 0 && std::isfinite(v); }) &&
                       std::any_of(lengths.begin(), lengths.end(), [](CGFloat v) { return v > 0; });
    if (!valid) {
        cairo_set_dash(c->cairo(), nullptr, 0, 0);
        return;
    }
    cairo_set_dash(c->cairo(), lengths.data(), static_cast<int>(lengths.size()), phase);
}

void CGContextSetAlpha(const CGContextRef& c, CGFloat alpha) {
    if (c) c->state().alpha = std::clamp<CGFloat>(alpha, 0, 1);
}

void CGContextSetBlendMode(const CGContextRef& c, CGBlendMode mode) {
    if (!c) return;
    // Kept in both places: the state records the mode, and the cairo operator is what takes effect
    // when drawing.
    c->state().blend = mode;
    cairo_set_operator(c->cairo(), toCairo(mode));
}

void CGContextSetShouldAntialias(const CGContextRef& c, bool antialias) {
    if (c) cairo_set_antialias(c->cairo(), antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void CGContextSetInterpolationQuality(const CGContextRef& c, CGInterpolationQuality quality) {
    if (c) c->state().interpolation = quality;
}

void CGContextBeginTransparencyLayer(const CGContextRef& c) {
    if (!c) return;
    // The outer alpha is remembered before the state is changed, because inside the layer alpha
    // restarts at 1. At 0.5, two overlapping opaque shapes in a layer come out evenly half
    // transparent, with no darker overlap.
    c->layerAlphas().push_back(c->state().alpha);
    c->pushState();
    c->state().alpha = 1;
    c->state().blend = kCGBlendModeNormal;
    // Comes after pushState(), so the group's own save nests inside that one; the end function has
    // to undo them in the reverse order.
    cairo_push_group(c->cairo());
    cairo_set_operator(c->cairo(), CAIRO_OPERATOR_OVER);
}

void CGContextEndTransparencyLayer(const CGContextRef& c) {
    // An end without a matching begin is ignored; popping a group that was never pushed would put
    // cairo into an error.
    if (!c || c->layerAlphas().empty()) return;
    const CGFloat alpha = c->layerAlphas().back();
    c->layerAlphas().pop_back();
    cairo_t* cr = c->cairo();
    // The group is popped first and popState() follows, which brings back the outer matrix, clip
    // and operator before the layer is painted. The pattern is owned here and released on return.
    PatternPtr layer(cairo_pop_group(cr));
    c->popState();
    // Composite with the alpha and blend mode of the state outside the layer.
    cairo_save(cr);
    cairo_set_source(cr, layer.get());
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

// ------------------------------------------------------------ path building

void CGContextBeginPath(const CGContextRef& c) {
    if (c) cairo_new_path(c->cairo());
}
void CGContextMoveToPoint(const CGContextRef& c, CGFloat x, CGFloat y) {
    // cairo converts points with the current matrix as they are added. In a flattened state that
    // matrix is the older, invertible one, so points are dropped instead of landing in the wrong
    // place.
    if (canPaint(c)) cairo_move_to(c->cairo(), x, y);
}
void CGContextAddLineToPoint(const CGContextRef& c, CGFloat x, CGFloat y) {
    if (canPaint(c)) cairo_line_to(c->cairo(), x, y);
}
void CGContextAddCurveToPoint(const CGContextRef& c, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x,
                              CGFloat y) {
    if (canPaint(c)) cairo_curve_to(c->cairo(), cp1x, cp1y, cp2x, cp2y, x, y);
}
void CGContextAddQuadCurveToPoint(const CGContextRef& c, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y) {
    if (!canPaint(c)) return;
    // cairo has only cubic curves, so the control points are set two thirds of the way from each
    // end towards the quadratic one. From (0, 0) with control (30, 60) to (60, 0) they are (20,
    // 40) and (40, 40). Without a current point, the curve starts at the control point.
    double x0 = cpx, y0 = cpy;
    if (cairo_has_current_point(c->cairo())) cairo_get_current_point(c->cairo(), &x0, &y0);
    cairo_curve_to(c->cairo(), x0 + 2.0 / 3 * (cpx - x0), y0 + 2.0 / 3 * (cpy - y0), x + 2.0 / 3 * (cpx - x),
                   y + 2.0 / 3 * (cpy - y), x, y);
}
void CGContextAddArc(const CGContextRef& c, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                     bool clockwise) {
    if (!canPaint(c)) return;
    // The arc is built in a temporary path that starts from cairo's current point, so CGPathAddArc
    // knows where the pen stands.
    CGPath path;
    if (cairo_has_current_point(c->cairo())) {
        double cx, cy;
        cairo_get_current_point(c->cairo(), &cx, &cy);
        path.moveTo({cx, cy});
    }
    CGPathAddArc(path, nullptr, x, y, radius, startAngle, endAngle, clockwise);
    kvgfx::appendPath(c->cairo(), path);
}
void CGContextAddRect(const CGContextRef& c, CGRect rect) {
    if (canPaint(c)) kvgfx::appendPath(c->cairo(), CGPathCreateWithRect(rect, nullptr));
}
void CGContextAddEllipseInRect(const CGContextRef& c, CGRect rect) {
    if (canPaint(c)) kvgfx::appendPath(c->cairo(), CGPathCreateWithEllipseInRect(rect, nullptr));
}
void CGContextAddPath(const CGContextRef& c, const CGPath& path) {
    if (canPaint(c)) kvgfx::appendPath(c->cairo(), path);
}
void CGContextClosePath(const CGContextRef& c) {
    if (c && cairo_has_current_point(c->cairo())) cairo_close_path(c->cairo());
}
bool CGContextIsPathEmpty(const CGContextRef& c) {
    if (!c) return true;
    double x1, y1, x2, y2;
    cairo_path_extents(c->cairo(), &x1, &y1, &x2, &y2);
    // Extents of a lone move-to are also zero, so the current point is tested too: a path holding
    // just a move-to is not empty.
    return !cairo_has_current_point(c->cairo()) && x1 == x2 && y1 == y2;
}

// ------------------------------------------------------------ painting

void CGContextFillPath(const CGContextRef& c) {
    // A path that can't be painted is still discarded, as a successful fill would have done;
    // otherwise it would join the next shape. The other path painting functions do the same.
    if (!canPaint(c)) return CGContextBeginPath(c);
    fillCurrentPath(c, CAIRO_FILL_RULE_WINDING, false);
}

void CGContextEOFillPath(const CGContextRef& c) {
    if (!canPaint(c)) return CGContextBeginPath(c);
    fillCurrentPath(c, CAIRO_FILL_RULE_EVEN_ODD, false);
}

void CGContextStrokePath(const CGContextRef& c) {
    if (!canPaint(c)) return CGContextBeginPath(c);
    strokeCurrentPath(c);
}

void CGContextDrawPath(const CGContextRef& c, CGPathDrawingMode mode) {
    if (!canPaint(c)) return CGContextBeginPath(c);
    switch (mode) {
        case kCGPathFill: return fillCurrentPath(c, CAIRO_FILL_RULE_WINDING, false);
        case kCGPathEOFill: return fillCurrentPath(c, CAIRO_FILL_RULE_EVEN_ODD, false);
        case kCGPathStroke: return strokeCurrentPath(c);
        case kCGPathFillStroke:
            // The fill keeps the path for the stroke, which then consumes it. The stroke comes
            // second, so its inner half lies on top of the fill.
            fillCurrentPath(c, CAIRO_FILL_RULE_WINDING, true);
            return strokeCurrentPath(c);
        case kCGPathEOFillStroke:
            fillCurrentPath(c, CAIRO_FILL_RULE_EVEN_ODD, true);
            return strokeCurrentPath(c);
    }
}

void CGContextFillRect(const CGContextRef& c, CGRect rect) {
    if (!canPaint(c) || CGRectIsNull(rect)) return;
    // Drops any path the caller was building, since cairo has one current path and the fill would
    // include it. The other rectangle and ellipse painters start the same way.
    cairo_new_path(c->cairo());
    CGContextAddRect(c, rect);
    CGContextFillPath(c);
}

void CGContextStrokeRect(const CGContextRef& c, CGRect rect) {
    if (!canPaint(c) || CGRectIsNull(rect)) return;
    cairo_new_path(c->cairo());
    CGContextAddRect(c, rect);
    CGContextStrokePath(c);
}

void CGContextStrokeRectWithWidth(const CGContextRef& c, CGRect rect, CGFloat width) {
    if (!canPaint(c)) return;
    // The line width is held by cairo alone, so a cairo save and restore is enough here and the
    // context's own state stack isn't touched.
    cairo_save(c->cairo());
    CGContextSetLineWidth(c, width);
    CGContextStrokeRect(c, rect);
    cairo_restore(c->cairo());
}

void CGContextFillEllipseInRect(const CGContextRef& c, CGRect rect) {
    if (!canPaint(c) || CGRectIsNull(rect)) return;
    cairo_new_path(c->cairo());
    CGContextAddEllipseInRect(c, rect);
    CGContextFillPath(c);
}

void CGContextStrokeEllipseInRect(const CGContextRef& c, CGRect rect) {
    if (!canPaint(c) || CGRectIsNull(rect)) return;
    cairo_new_path(c->cairo());
    CGContextAddEllipseInRect(c, rect);
    CGContextStrokePath(c);
}

void CGContextClearRect(const CGContextRef& c, CGRect rect) {
    if (!canPaint(c) || CGRectIsNull(rect)) return;
    cairo_t* cr = c->cairo();
    cairo_save(cr);
    cairo_new_path(cr);
    kvgfx::appendPath(cr, CGPathCreateWithRect(rect, nullptr));
    if (c->isOpaque()) {
        // An opaque bitmap has no transparency: cleared pixels are black.
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    } else {
        // CLEAR makes the pixels inside the rectangle transparent whatever the source, state alpha
        // or blend mode. The restore below brings back the caller's operator.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    }
    cairo_fill(cr);
    cairo_restore(cr);
}

// ------------------------------------------------------------ clipping

void CGContextClip(const CGContextRef& c) {
    if (!c) return;
    cairo_set_fill_rule(c->cairo(), CAIRO_FILL_RULE_WINDING);
    // cairo_clip intersects with the existing clip and then clears the path. A clip can only
    // shrink, so the way back to a larger one is to restore a saved state.
    cairo_clip(c->cairo());
}

void CGContextEOClip(const CGContextRef& c) {
    if (!c) return;
    cairo_t* cr = c->cairo();
    cairo_fill_rule_t previous = cairo_get_fill_rule(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr);
    cairo_set_fill_rule(cr, previous);
}

void CGContextClipToRect(const CGContextRef& c, CGRect rect) {
    if (!c) return;
    cairo_new_path(c->cairo());
    // A null rectangle becomes an empty one, so the clip closes completely and later drawing has
    // no effect.
    if (CGRectIsNull(rect)) rect = CGRectZero;
    kvgfx::appendPath(c->cairo(), CGPathCreateWithRect(rect, nullptr));
    CGContextClip(c);
}

CGRect CGContextGetClipBoundingBox(const CGContextRef& c) {
    if (!c) return CGRectNull;
    double x1, y1, x2, y2;
    // The extents are in user space, so they depend on the current matrix as well as on the clip.
    cairo_clip_extents(c->cairo(), &x1, &y1, &x2, &y2);
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

// ------------------------------------------------------------ gradients

namespace {

// Needs at least as many locations as colours, since both are read with the same index. Locations
// are held between 0 and 1, and a grey colour repeats its white value in the three channels with
// alpha at index 1.
void addStops(cairo_pattern_t* pattern, const CGGradient& g) {
    for (size_t i = 0; i < g.colors.size(); ++i) {
        const CGColor& c = g.colors[i];
        const double loc = std::clamp<CGFloat>(g.locations[i], 0, 1);
        if (c.space == CGColorSpaceModel::RGB) {
            cairo_pattern_add_color_stop_rgba(pattern, loc, c.components[0], c.components[1], c.components[2],
                                              c.components[3]);
        } else {
            cairo_pattern_add_color_stop_rgba(pattern, loc, c.components[0], c.components[0], c.components[0],
                                              c.components[1]);
        }
    }
}

void paintPattern(const CGContextRef& c, cairo_pattern_t* pattern) {
    c->paint([&](cairo_t* cr) {
        // cairo takes its own reference to the pattern, so the caller still owns and releases its
        // own.
        cairo_set_source(cr, pattern);
        cairo_paint(cr);
    });
}

}  // namespace

void CGContextDrawLinearGradient(const CGContextRef& c, const CGGradient& gradient, CGPoint start, CGPoint end,
                                 unsigned options) {
    if (!canPaint(c) || gradient.colors.empty()) return;
    PatternPtr pattern(cairo_pattern_create_linear(start.x, start.y, end.x, end.y));
    addStops(pattern.get(), gradient);
    const bool before = options & kCGGradientDrawsBeforeStartLocation;
    const bool after = options & kCGGradientDrawsAfterEndLocation;
    // PAD continues the end colours past both ends, while NONE leaves the area outside them
    // unpainted. cairo has no one-sided mode, so that case uses PAD with a clip.
    cairo_pattern_set_extend(pattern.get(), before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_t* cr = c->cairo();
    cairo_save(cr);
    // The path isn't covered by cairo_save, so the caller's pending path is lost here, and the
    // clip quad below starts clean.
    cairo_new_path(cr);
    if (before != after) {
        // Extend on one side only: clip away the half-plane beyond the other end.
        const double dx = end.x - start.x, dy = end.y - start.y;
        const double len = std::hypot(dx, dy);
        if (len > 0) {
            // (ux, uy) runs along the gradient and (px, py) across it. From (0, 0) to (100, 0)
            // with only the before option, edge is (100, 0) and dir is -1, so the quad spans x
            // from 100 - 1e6 to 100 and nothing is painted beyond the end. A zero length has no
            // direction and gets no clip.
            const double ux = dx / len, uy = dy / len;
            const double far = 1e6;
            const CGPoint edge = before ? end : start;
            const double dir = before ? -1 : 1;  // toward the painted side
            const double px = -uy * far, py = ux * far;
            cairo_move_to(cr, edge.x + px, edge.y + py);
            cairo_line_to(cr, edge.x - px, edge.y - py);
            cairo_line_to(cr, edge.x - px + dir * ux * far, edge.y - py + dir * uy * far);
            cairo_line_to(cr, edge.x + px + dir * ux * far, edge.y + py + dir * uy * far);
            cairo_close_path(cr);
            cairo_clip(cr);
        }
    }
    paintPattern(c, pattern.get());
    cairo_restore(cr);
}

void CGContextDrawRadialGradient(const CGContextRef& c, const CGGradient& gradient, CGPoint startCenter,
                                 CGFloat startRadius, CGPoint endCenter, CGFloat endRadius, unsigned options) {
    if (!canPaint(c) || gradient.colors.empty()) return;
    // Negative radii are raised to 0, since a circle can't have one.
    PatternPtr pattern(cairo_pattern_create_radial(startCenter.x, startCenter.y, std::max<CGFloat>(0, startRadius),
                                                   endCenter.x, endCenter.y, std::max<CGFloat>(0, endRadius)));
    addStops(pattern.get(), gradient);
    const bool extend = options & (kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    cairo_pattern_set_extend(pattern.get(), extend ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_save(c->cairo());
    cairo_new_path(c->cairo());
    paintPattern(c, pattern.get());
    cairo_restore(c->cairo());
}

// ------------------------------------------------------------ images

void CGContextDrawImage(const CGContextRef& c, CGRect rect, const CGImageRef& image) {
    KVContextDrawImage(c, rect, image, UIImageOrientationUp);
}

void KVContextDrawImage(const CGContextRef& c, CGRect rect, const CGImageRef& image, UIImageOrientation orientation,
                        CGBlendMode blend, CGFloat alpha) {
    // An empty rectangle would make the scale below zero and so the matrix singular, which puts
    // cairo into an error; non-finite values would do the same.
    if (!canPaint(c) || !image || CGRectIsEmpty(rect) || !finite(rect)) return;
    rect = CGRectStandardize(rect);
    const auto w = static_cast<CGFloat>(image->width()), h = static_cast<CGFloat>(image->height());
    const CGSize shown = KVOrientedSize(orientation, w, h);
    cairo_t* cr = c->cairo();
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_translate(cr, rect.origin.x, rect.origin.y);
    // Read from the last transform to the first: image pixels are turned upright, scaled to the
    // target size, then moved to its origin. If the upright image is 100 by 200 and rect is 50 by
    // 100, both factors are 0.5.
    cairo_scale(cr, rect.size.width / shown.width, rect.size.height / shown.height);
    const cairo_matrix_t m = kvgfx::toCairo(KVOrientationTransform(orientation, w, h));
    cairo_transform(cr, &m);
    cairo_set_source_surface(cr, image->surface(), 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    // PAD repeats the border pixels when the filter samples past the edge, so scaled images don't
    // fade out at their borders. It also makes the source endless, which is why the clip to the
    // image rectangle is needed.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, toCairo(c->state().interpolation));
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_clip(cr);
    // With the normal mode the context's own operator stays in force; another mode replaces it for
    // this image, until the restore.
    if (blend != kCGBlendModeNormal) cairo_set_operator(cr, toCairo(blend));
    // The two alphas multiply: 0.5 for the image and 0.5 in the state give 0.25.
    cairo_paint_with_alpha(cr, std::clamp<CGFloat>(alpha, 0, 1) * std::clamp<CGFloat>(c->state().alpha, 0, 1));
    cairo_restore(cr);
}

// ------------------------------------------------------------ current context stack

CGContextRef UIGraphicsGetCurrentContext() {
    auto& stack = contextStack();
    // Can be null with a non-empty stack, when the top image context couldn't be created.
    return stack.empty() ? nullptr : stack.back().context;
}

void UIGraphicsPushContext(const CGContextRef& c) { contextStack().push_back({c, false}); }

void UIGraphicsPopContext() {
    auto& stack = contextStack();
    if (!stack.empty()) stack.pop_back();
}

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale) {
    // A scale of zero, a negative one or NaN selects the screen scale.
    if (!(scale > 0)) scale = KVGraphicsScreenScale();
    CGContextRef context;
    // Partial pixels round up: 10.1 points at scale 3 is 30.3 and becomes 31. Subtracting 1e-9
    // first keeps floating-point noise just above 30 from becoming 31.
    const double w = std::ceil(size.width * scale - 1e-9), h = std::ceil(size.height * scale - 1e-9);
    if (w >= 1 && h >= 1 && std::isfinite(w) && std::isfinite(h) && w <= CGImage::kMaxSide && h <= CGImage::kMaxSide) {
        context = CGContext::create(static_cast<size_t>(w), static_cast<size_t>(h), scale, opaque);
    }
    // An entry is pushed even when no context was made, so that a matching
    // UIGraphicsEndImageContext() removes this one and not an outer image context.
    contextStack().push_back({context, true});
}

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 1); }

void UIGraphicsEndImageContext() {
    auto& stack = contextStack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (it->imageContext) {
            // Removes the topmost image entry even if plain pushed contexts lie above it; those
            // stay. A reverse iterator's base() points one element further on, so
            // std::next(it).base() is the element that it refers to.
            stack.erase(std::next(it).base());
            return;
        }
    }
}

CGContextRef KVGraphicsGetCurrentImageContext() {
    auto& stack = contextStack();
    // Looks at the top entry alone: a context pushed by UIGraphicsPushContext hides an image
    // context beneath it.
    if (stack.empty() || !stack.back().imageContext) return nullptr;
    return stack.back().context;
}

// Zero, negative, NaN and infinite scales fall back to 1.0, so the value read back is positive and
// finite.
void KVGraphicsSetScreenScale(CGFloat scale) { gScreenScale = scale > 0 && std::isfinite(scale) ? scale : 1.0; }
CGFloat KVGraphicsScreenScale() { return gScreenScale; }

// ------------------------------------------------------------ output

bool KVWritePNGFile(const CGImageRef& image, const std::string& path) {
    if (!image) return false;
    const auto data = KVImageEncodePNG(*image);
    if (!data) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
    // Flushing before the test brings out write errors still held in the buffer, such as a full
    // disk; the destructor would swallow them.
    return static_cast<bool>(out.flush());
}

bool KVWritePNGFile(const CGContextRef& context, const std::string& path) {
    // A null context gives a null image, for which the other overload returns false.
    return KVWritePNGFile(CGBitmapContextCreateImage(context), path);
}
