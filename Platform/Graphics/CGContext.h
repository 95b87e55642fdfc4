// Drawing contexts: bitmaps in memory that paths, colours, gradients, images
// and text are drawn into, and the stack of current contexts that the
// UIKit-style drawing calls (UIColor::setFill, UIBezierPath::fill,
// UIImage::drawInRect, text drawing) use.
//
// Every context here has its origin at the top-left corner with y growing
// downward, the view convention, whether it comes from
// UIGraphicsBeginImageContextWithOptions or CGBitmapContextCreate; images are
// drawn upright. A context made with a scale maps one point to `scale`
// pixels. Pixels are 8-bit RGBA, premultiplied while in the context.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Graphics/CGColor.h"
#include "Graphics/CGGeometry.h"
#include "Graphics/CGGradient.h"
#include "Graphics/CGImage.h"
#include "Graphics/CGPath.h"
#include "Graphics/UIColor.h"

typedef struct _cairo cairo_t;

enum CGLineCap { kCGLineCapButt, kCGLineCapRound, kCGLineCapSquare };
enum CGLineJoin { kCGLineJoinMiter, kCGLineJoinRound, kCGLineJoinBevel };
enum CGPathDrawingMode { kCGPathFill, kCGPathEOFill, kCGPathStroke, kCGPathFillStroke, kCGPathEOFillStroke };
enum CGInterpolationQuality { kCGInterpolationDefault, kCGInterpolationNone, kCGInterpolationLow, kCGInterpolationHigh, kCGInterpolationMedium };

enum CGBlendMode {
    kCGBlendModeNormal,
    kCGBlendModeMultiply,
    kCGBlendModeScreen,
    kCGBlendModeOverlay,
    kCGBlendModeDarken,
    kCGBlendModeLighten,
    kCGBlendModeColorDodge,
    kCGBlendModeColorBurn,
    kCGBlendModeSoftLight,
    kCGBlendModeHardLight,
    kCGBlendModeDifference,
    kCGBlendModeExclusion,
    kCGBlendModeHue,
    kCGBlendModeSaturation,
    kCGBlendModeColor,
    kCGBlendModeLuminosity,
    kCGBlendModeClear,
    kCGBlendModeCopy,
    kCGBlendModeSourceIn,
    kCGBlendModeSourceOut,
    kCGBlendModeSourceAtop,
    kCGBlendModeDestinationOver,
    kCGBlendModeDestinationIn,
    kCGBlendModeDestinationOut,
    kCGBlendModeDestinationAtop,
    kCGBlendModeXOR,
    kCGBlendModePlusDarker,   // drawn as Darken
    kCGBlendModePlusLighter,
};

class CGContext {
public:
    // A bitmap of pixelWidth x pixelHeight pixels whose user space is in
    // points (`scale` pixels a point). An opaque context starts opaque black,
    // any other fully transparent. nullptr for a zero or oversized bitmap.
    static std::shared_ptr<CGContext> create(size_t pixelWidth, size_t pixelHeight, CGFloat scale = 1,
                                             bool opaque = false);
    ~CGContext();
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

    size_t pixelWidth() const { return width_; }
    size_t pixelHeight() const { return height_; }
    CGFloat scale() const { return scale_; }
    bool isOpaque() const { return opaque_; }
    // Size of the bitmap in points.
    CGSize size() const { return {static_cast<CGFloat>(width_) / scale_, static_cast<CGFloat>(height_) / scale_}; }

    // The pixel at (x, y) in pixels, top-left origin; straight RGBA.
    KVRGBA pixelAt(size_t x, size_t y) const;
    // The pixel under a point of the base user space (points), ignoring the
    // current transform.
    KVRGBA pixelAtPoint(CGPoint point) const;

    // The graphics state beyond cairo's own (which keeps path, clip,
    // transform, line settings).
    struct State {
        CGColor fill = CGColorCreateSRGB(0, 0, 0, 1);
        CGColor stroke = CGColorCreateSRGB(0, 0, 0, 1);
        CGFloat alpha = 1;
        CGBlendMode blend = kCGBlendModeNormal;
        CGInterpolationQuality interpolation = kCGInterpolationDefault;
        // A transform flattened the user space (a zero scale): nothing drawn
        // in this state shows.
        bool flattened = false;
    };
    State& state() { return states_.back(); }
    const State& state() const { return states_.back(); }

    // The drawing layer's own access.
    cairo_t* cairo() const { return cr_; }
    void pushState();
    bool popState();
    // Runs `draw` (which paints with cr) honouring the state's alpha.
    template <class F>
    void paint(F&& draw);
    // Group nesting of transparency layers.
    std::vector<CGFloat>& layerAlphas() { return layerAlphas_; }

private:
    CGContext() = default;
    void beginAlphaGroup();
    void endAlphaGroup();
    cairo_t* cr_ = nullptr;
    size_t width_ = 0, height_ = 0;
    CGFloat scale_ = 1;
    bool opaque_ = false;
    std::vector<State> states_{State{}};
    std::vector<CGFloat> layerAlphas_;
};
using CGContextRef = std::shared_ptr<CGContext>;

template <class F>
void CGContext::paint(F&& draw) {
    const bool grouped = state().alpha < 1;
    if (grouped) beginAlphaGroup();
    draw(cr_);
    if (grouped) endAlphaGroup();
}

// ------------------------------------------------------------ bitmap contexts

// A width x height pixel bitmap, one unit a pixel; straight RGBA in, out.
CGContextRef CGBitmapContextCreate(size_t width, size_t height, bool opaque = false);
size_t CGBitmapContextGetWidth(const CGContextRef& c);
size_t CGBitmapContextGetHeight(const CGContextRef& c);
// A snapshot of the bitmap as it is now.
CGImageRef CGBitmapContextCreateImage(const CGContextRef& c);

// ------------------------------------------------------------ state

void CGContextSaveGState(const CGContextRef& c);
void CGContextRestoreGState(const CGContextRef& c);
void CGContextTranslateCTM(const CGContextRef& c, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(const CGContextRef& c, CGFloat sx, CGFloat sy);
void CGContextRotateCTM(const CGContextRef& c, CGFloat angle);
void CGContextConcatCTM(const CGContextRef& c, CGAffineTransform t);
// User space to pixels (the scale of the context included).
CGAffineTransform CGContextGetCTM(const CGContextRef& c);

void CGContextSetFillColorWithColor(const CGContextRef& c, const CGColor& color);
void CGContextSetStrokeColorWithColor(const CGContextRef& c, const CGColor& color);
void CGContextSetRGBFillColor(const CGContextRef& c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetRGBStrokeColor(const CGContextRef& c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetGrayFillColor(const CGContextRef& c, CGFloat gray, CGFloat a);
void CGContextSetGrayStrokeColor(const CGContextRef& c, CGFloat gray, CGFloat a);
void CGContextSetLineWidth(const CGContextRef& c, CGFloat width);
void CGContextSetLineCap(const CGContextRef& c, CGLineCap cap);
void CGContextSetLineJoin(const CGContextRef& c, CGLineJoin join);
void CGContextSetMiterLimit(const CGContextRef& c, CGFloat limit);
// Lengths alternate on / off, starting `phase` into the pattern; an empty
// list draws solid lines.
void CGContextSetLineDash(const CGContextRef& c, CGFloat phase, const std::vector<CGFloat>& lengths);
// Alpha applied to everything drawn after (0...1).
void CGContextSetAlpha(const CGContextRef& c, CGFloat alpha);
void CGContextSetBlendMode(const CGContextRef& c, CGBlendMode mode);
void CGContextSetShouldAntialias(const CGContextRef& c, bool antialias);
void CGContextSetInterpolationQuality(const CGContextRef& c, CGInterpolationQuality quality);

// Everything drawn between Begin and End is composited as one layer with
// the alpha in force at Begin.
void CGContextBeginTransparencyLayer(const CGContextRef& c);
void CGContextEndTransparencyLayer(const CGContextRef& c);

// ------------------------------------------------------------ path building

void CGContextBeginPath(const CGContextRef& c);
void CGContextMoveToPoint(const CGContextRef& c, CGFloat x, CGFloat y);
void CGContextAddLineToPoint(const CGContextRef& c, CGFloat x, CGFloat y);
void CGContextAddCurveToPoint(const CGContextRef& c, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x,
                              CGFloat y);
void CGContextAddQuadCurveToPoint(const CGContextRef& c, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y);
// `clockwise` as in CGPathAddArc (counterclockwise on screen).
void CGContextAddArc(const CGContextRef& c, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                     bool clockwise);
void CGContextAddRect(const CGContextRef& c, CGRect rect);
void CGContextAddEllipseInRect(const CGContextRef& c, CGRect rect);
void CGContextAddPath(const CGContextRef& c, const CGPath& path);
void CGContextClosePath(const CGContextRef& c);
bool CGContextIsPathEmpty(const CGContextRef& c);

// ------------------------------------------------------------ painting

// Painting consumes the current path.
void CGContextFillPath(const CGContextRef& c);
void CGContextEOFillPath(const CGContextRef& c);
void CGContextStrokePath(const CGContextRef& c);
void CGContextDrawPath(const CGContextRef& c, CGPathDrawingMode mode);
void CGContextFillRect(const CGContextRef& c, CGRect rect);
void CGContextStrokeRect(const CGContextRef& c, CGRect rect);
void CGContextStrokeRectWithWidth(const CGContextRef& c, CGRect rect, CGFloat width);
void CGContextFillEllipseInRect(const CGContextRef& c, CGRect rect);
void CGContextStrokeEllipseInRect(const CGContextRef& c, CGRect rect);
// Makes the rectangle fully transparent (ignoring alpha and blend mode).
void CGContextClearRect(const CGContextRef& c, CGRect rect);

// ------------------------------------------------------------ clipping

// Intersects the clip with the current path (consumed).
void CGContextClip(const CGContextRef& c);
void CGContextEOClip(const CGContextRef& c);
void CGContextClipToRect(const CGContextRef& c, CGRect rect);
// The clip's bounding box in user space.
CGRect CGContextGetClipBoundingBox(const CGContextRef& c);

// ------------------------------------------------------------ gradients

// Both fill the whole clip region. Without the options, nothing is painted
// before the start or after the end.
void CGContextDrawLinearGradient(const CGContextRef& c, const CGGradient& gradient, CGPoint start, CGPoint end,
                                 unsigned options);
// With exactly one of the two options, a radial gradient extends on both
// sides (the one-sided form is only exact for linear gradients).
void CGContextDrawRadialGradient(const CGContextRef& c, const CGGradient& gradient, CGPoint startCenter,
                                 CGFloat startRadius, CGPoint endCenter, CGFloat endRadius, unsigned options);

// ------------------------------------------------------------ images

// The whole image, upright, stretched to rect.
void CGContextDrawImage(const CGContextRef& c, CGRect rect, const CGImageRef& image);
// The image shown as `orientation` says, stretched to rect, with extra alpha
// and blend mode.
void KVContextDrawImage(const CGContextRef& c, CGRect rect, const CGImageRef& image, UIImageOrientation orientation,
                        CGBlendMode blend = kCGBlendModeNormal, CGFloat alpha = 1);

// ------------------------------------------------------------ current context stack

// The context the drawing calls of the current thread draw into (the top
// of its stack), or nullptr.
CGContextRef UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(const CGContextRef& c);
void UIGraphicsPopContext();

// Pushes a new bitmap context of `size` points. Scale 0 means the screen's
// scale (KVGraphicsScreenScale). A size with no pixels pushes no context
// (the current context is then nullptr until the matching End).
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale);
void UIGraphicsBeginImageContext(CGSize size);  // not opaque, scale 1
// Pops what the matching Begin pushed.
void UIGraphicsEndImageContext();
// The context pushed by the innermost Begin still open, when it is the
// current context; nullptr otherwise.
CGContextRef KVGraphicsGetCurrentImageContext();

// The scale of the main screen, used for image contexts of scale 0 and
// preferred by image lookups (3 until set).
void KVGraphicsSetScreenScale(CGFloat scale);
CGFloat KVGraphicsScreenScale();

// ------------------------------------------------------------ output

// Writes the bitmap as an RGBA PNG file; false when it cannot be written.
bool KVWritePNGFile(const CGImageRef& image, const std::string& path);
bool KVWritePNGFile(const CGContextRef& context, const std::string& path);
