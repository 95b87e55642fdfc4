#include "UIKit/KVViewRenderer.h"

#include <algorithm>
#include <cmath>

#include "UIKit/CALayer.h"
#include "Graphics/KVDrawing.h"
#include "UIKit/UIKitInternal.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"
#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"
#include "UIKit/CAReplicatorLayer.h"
#include "UIKit/CAShapeLayer.h"
#include "UIKit/CAGradientLayer.h"

namespace {

// Maps a child's coordinates (its bounds) into its parent's: the child sits
// with its bounds' centre on `center`, turned by `transform` about it.
void applyGeometry(const CGContextRef& c, CGPoint center, CGRect bounds, CGAffineTransform transform) {
    CGContextTranslateCTM(c, center.x, center.y);
    CGContextConcatCTM(c, transform);
    CGContextTranslateCTM(c, -bounds.size.width / 2 - bounds.origin.x, -bounds.size.height / 2 - bounds.origin.y);
}

std::optional<UIColor> toUIColor(const std::optional<CGColor>& color) {
    if (!color) return std::nullopt;
    return UIColor(*color);
}

void drawLayerTree(const CGContextRef& c, const CALayer& layer);

void drawGradient(const CGContextRef& c, const CAGradientLayer& g, CGRect b) {
    if (g.colors.empty()) return;
    std::vector<CGColor> colors = g.colors;
    if (colors.size() == 1) colors.push_back(colors.front());
    std::vector<CGFloat> locations;
    if (g.locations.size() == colors.size()) locations = g.locations;
    const CGGradient gradient = CGGradientCreateWithColors(std::move(colors), std::move(locations));
    const auto at = [&](CGPoint unit) {
        return CGPointMake(b.origin.x + unit.x * b.size.width, b.origin.y + unit.y * b.size.height);
    };
    CGContextSaveGState(c);
    KVClipToRoundedRect(c, b, g.cornerRadius(), g.maskedCorners());
    const unsigned extend = kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation;
    if (g.type == kCAGradientLayerRadial) {
        const CGPoint start = at(g.startPoint);
        const CGPoint end = at(g.endPoint);
        const CGFloat radius = std::hypot(end.x - start.x, end.y - start.y);
        CGContextDrawRadialGradient(c, gradient, start, 0, start, radius, extend);
    } else {
        CGContextDrawLinearGradient(c, gradient, at(g.startPoint), at(g.endPoint), extend);
    }
    CGContextRestoreGState(c);
}

void drawShape(const CGContextRef& c, const CAShapeLayer& s) {
    // The path as it shows now: the model's own unless "path" animates
    // between paths (the presentation value is a copy of the path).
    const CGPath* shownPath = s.path ? &*s.path : nullptr;
    CAValue animated;
    if (s.kvIsAnimatingKeyPath("path")) {
        animated = s.kvPresentationValueForKeyPath("path");
        shownPath = std::get_if<CGPath>(&animated);
    }
    if (!shownPath) return;
    const CGPath& path = *shownPath;
    if (s.fillColor) {
        CGContextBeginPath(c);
        CGContextAddPath(c, path);
        CGContextSetFillColorWithColor(c, *s.fillColor);
        if (s.fillRule == kCAFillRuleEvenOdd)
            CGContextEOFillPath(c);
        else
            CGContextFillPath(c);
    }
    // strokeStart / strokeEnd (animatable) cut the stroke to a part of the
    // path's length; the fill is whole.
    const auto number = [&](const char* key, CGFloat fallback) {
        const CAValue v = s.kvPresentationValueForKeyPath(key);
        return std::holds_alternative<double>(v) ? std::get<double>(v) : fallback;
    };
    const CGFloat from = std::clamp<CGFloat>(number("strokeStart", s.strokeStart), 0, 1);
    const CGFloat to = std::clamp<CGFloat>(number("strokeEnd", s.strokeEnd), 0, 1);
    if (s.strokeColor && s.lineWidth > 0 && to > from) {
        CGContextBeginPath(c);
        if (from <= 0 && to >= 1) {
            CGContextAddPath(c, path);
        } else {
            const auto subpaths = kv::uikit::flattenSubpaths(path);
            double total = 0;
            for (const auto& sub : subpaths)
                for (size_t i = 1; i < sub.size(); ++i) total += std::hypot(sub[i].x - sub[i - 1].x, sub[i].y - sub[i - 1].y);
            const double begin = from * total, end = to * total;
            double walked = 0;
            for (const auto& sub : subpaths) {
                bool drawing = false;
                for (size_t i = 1; i < sub.size(); ++i) {
                    const CGPoint a = sub[i - 1], b = sub[i];
                    const double len = std::hypot(b.x - a.x, b.y - a.y);
                    const double s0 = std::max(begin, walked), s1 = std::min(end, walked + len);
                    if (len > 0 && s1 > s0) {
                        const double t0 = (s0 - walked) / len, t1 = (s1 - walked) / len;
                        const CGPoint p0 = CGPointMake(a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0);
                        const CGPoint p1 = CGPointMake(a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1);
                        if (!drawing) CGContextMoveToPoint(c, p0.x, p0.y);
                        CGContextAddLineToPoint(c, p1.x, p1.y);
                        drawing = true;
                    } else {
                        drawing = false;
                    }
                    walked += len;
                }
            }
        }
        CGContextSetStrokeColorWithColor(c, *s.strokeColor);
        CGContextSetLineWidth(c, s.lineWidth);
        CGContextSetLineCap(c, s.lineCap == kCALineCapRound    ? kCGLineCapRound
                               : s.lineCap == kCALineCapSquare ? kCGLineCapSquare
                                                               : kCGLineCapButt);
        CGContextSetLineJoin(c, s.lineJoin == kCALineJoinRound    ? kCGLineJoinRound
                                : s.lineJoin == kCALineJoinBevel ? kCGLineJoinBevel
                                                                 : kCGLineJoinMiter);
        if (!s.lineDashPattern.empty()) CGContextSetLineDash(c, 0, s.lineDashPattern);
        CGContextStrokePath(c);
    }
}

// The layer's shadow: its shadow path, else the outline of what it paints
// (its rounded box when it has a background or border, a shape layer's
// path), offset and softened over shadowRadius points. A layer that clips
// to its bounds clips its shadow away, as on the platform.
void drawLayerShadow(const CGContextRef& c, const CALayer& layer) {
    if (layer.shadowOpacity() <= 0 || layer.masksToBounds()) return;
    std::optional<CGPath> outline = layer.shadowPath();
    if (!outline) {
        const auto* shape = dynamic_cast<const CAShapeLayer*>(&layer);
        const auto background = layer.backgroundColor();
        if (shape && shape->path) {
            outline = *shape->path;
        } else if ((background && background->components[background->space == CGColorSpaceModel::RGB ? 3 : 1] > 0) ||
                   layer.borderWidth() > 0) {
            const CGRect b = layer.bounds();
            const CGFloat r = std::min(layer.cornerRadius(), std::min(b.size.width, b.size.height) / 2);
            outline = r > 0 ? CGPathCreateWithRoundedRect(b, r, r, nullptr) : CGPathCreateWithRect(b, nullptr);
        }
    }
    if (!outline || outline->isEmpty()) return;
    const CGSize offset = layer.shadowOffset();
    const CGFloat radius = std::max<CGFloat>(0, layer.shadowRadius());
    const double opacity = std::clamp<double>(layer.shadowOpacity(), 0, 1);
    // Inside the outline the shadow has its full opacity. Outside, stacked
    // strokes of shrinking width approximate the blur: at distance d it
    // fades about linearly to nothing at the radius. Stroke m (counted from
    // the widest) gets the alpha that brings the points it is the m-th to
    // cover to m / (steps + 1) of the opacity.
    const int steps = radius > 0 ? std::clamp(static_cast<int>(std::ceil(radius)), 1, 12) : 0;
    const CGColor base = layer.shadowColor();
    const size_t alphaIndex = base.space == CGColorSpaceModel::RGB ? 3 : 1;
    const auto withAlpha = [&](double a) {
        CGColor color = base;
        color.components[alphaIndex] *= a;
        return color;
    };
    CGContextSaveGState(c);
    CGContextTranslateCTM(c, offset.width, offset.height);
    CGContextSetFillColorWithColor(c, withAlpha(opacity));
    CGContextBeginPath(c);
    CGContextAddPath(c, *outline);
    CGContextFillPath(c);
    if (steps > 0) {
        CGContextBeginPath(c);
        const CGRect far = CGRectInset(CGRectUnion(layer.bounds(), CGPathGetBoundingBox(*outline)), -4 * radius - 10, -4 * radius - 10);
        CGContextAddRect(c, far);
        CGContextAddPath(c, *outline);
        CGContextEOClip(c);
        CGContextSetLineJoin(c, kCGLineJoinRound);
        for (int i = steps; i >= 1; --i) {
            const double m = steps - i + 1, n = steps + 1;
            const double before = 1 - (m - 1) * opacity / n;
            const double strokeAlpha = before > 0 ? 1 - (1 - m * opacity / n) / before : 1;
            CGContextSetStrokeColorWithColor(c, withAlpha(strokeAlpha));
            CGContextSetLineWidth(c, 2 * radius * i / steps);
            CGContextBeginPath(c);
            CGContextAddPath(c, *outline);
            CGContextStrokePath(c);
        }
    }
    CGContextRestoreGState(c);
}

// What a layer draws of its own: background, contents image, gradient or
// shape. The border comes last, over everything the layer holds.
void drawLayerBackground(const CGContextRef& c, const CALayer& layer) {
    const CGRect b = layer.bounds();
    KVDrawBox(c, b, layer.cornerRadius(), toUIColor(layer.backgroundColor()), 0, std::nullopt, layer.maskedCorners());
    if (layer.contents()) CGContextDrawImage(c, b, layer.contents());
    if (const auto* g = dynamic_cast<const CAGradientLayer*>(&layer)) drawGradient(c, *g, b);
    if (const auto* s = dynamic_cast<const CAShapeLayer*>(&layer)) drawShape(c, *s);
}

void drawLayerBorder(const CGContextRef& c, const CALayer& layer) {
    if (layer.borderWidth() <= 0) return;
    KVDrawBox(c, layer.bounds(), layer.cornerRadius(), std::nullopt, layer.borderWidth(), UIColor(layer.borderColor()),
              layer.maskedCorners());
}

// Runs `draw` with the opacity applied to everything it draws as a group.
template <class F>
void withOpacity(const CGContextRef& c, CGFloat opacity, F&& draw) {
    if (opacity >= 1) {
        draw();
        return;
    }
    CGContextSaveGState(c);
    CGContextSetAlpha(c, opacity);
    CGContextBeginTransparencyLayer(c);
    draw();
    CGContextEndTransparencyLayer(c);
    CGContextRestoreGState(c);
}

// Runs `draw` (everything the layer shows: its shadow, own content,
// sublayers and subviews, border) and keeps of it only what the layer's
// mask covers, by the mask's alpha. The mask is drawn as a layer of its
// own in the masked layer's coordinates: a shape layer masks with its
// path, a plain layer with its background box or contents; a mask that
// draws nothing hides everything.
template <class F>
void withMask(const CGContextRef& c, const CALayer& layer, F&& draw) {
    const std::shared_ptr<CALayer> mask = layer.mask();
    if (!mask) {
        draw();
        return;
    }
    CGContextSaveGState(c);
    CGContextBeginTransparencyLayer(c);
    draw();
    CGContextSaveGState(c);
    CGContextSetBlendMode(c, kCGBlendModeDestinationIn);
    CGContextBeginTransparencyLayer(c);
    drawLayerTree(c, *mask);
    CGContextEndTransparencyLayer(c);
    CGContextRestoreGState(c);
    CGContextEndTransparencyLayer(c);
    CGContextRestoreGState(c);
}

void drawSublayers(const CGContextRef& c, const CALayer& layer) {
    // A view's own layer is drawn with its view, in subview order.
    const auto drawFreeSublayers = [&] {
        for (const auto& sub : layer.sublayers())
            if (sub && !sub->delegate()) drawLayerTree(c, *sub);
    };
    const auto* replicator = dynamic_cast<const CAReplicatorLayer*>(&layer);
    if (!replicator) {
        drawFreeSublayers();
        return;
    }
    const long instances = replicator->instanceCount();
    const double outerDelay = CALayer::kvPresentationDelay();
    const CGRect b = layer.bounds();
    const CGPoint mid = CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b));
    const CGAffineTransform step = CATransform3DGetAffineTransform(replicator->instanceTransform());
    // Instance i is drawn through the instance transform applied i times,
    // about the layer's centre, and starts its animations i delays later.
    CGAffineTransform total = CGAffineTransformIdentity;
    for (long i = 0; i < instances; ++i) {
        CGContextSaveGState(c);
        if (i > 0) {
            total = CGAffineTransformConcat(total, step);
            CGContextTranslateCTM(c, mid.x, mid.y);
            CGContextConcatCTM(c, total);
            CGContextTranslateCTM(c, -mid.x, -mid.y);
            CALayer::kvSetPresentationDelay(outerDelay + replicator->instanceDelay() * static_cast<double>(i));
        }
        drawFreeSublayers();
        CALayer::kvSetPresentationDelay(outerDelay);
        CGContextRestoreGState(c);
    }
}

// A free-standing layer, in its superlayer's coordinates, as it shows now
// (running animations applied).
void drawLayerTree(const CGContextRef& c, const CALayer& layer) {
    const float opacity = layer.kvPresentationOpacity();
    if (layer.isHidden() || opacity <= 0) return;
    CGContextSaveGState(c);
    applyGeometry(c, layer.kvPresentationPosition(), layer.bounds(), layer.kvPresentationAffineTransform());
    withOpacity(c, opacity, [&] {
        withMask(c, layer, [&] {
            drawLayerShadow(c, layer);
            drawLayerBackground(c, layer);
            CGContextSaveGState(c);
            if (layer.masksToBounds())
                KVClipToRoundedRect(c, layer.bounds(), layer.cornerRadius(), layer.maskedCorners());
            drawSublayers(c, layer);
            CGContextRestoreGState(c);
            drawLayerBorder(c, layer);
        });
    });
    CGContextRestoreGState(c);
}

void drawTextField(const CGContextRef& c, const UITextField& field) {
    const CGRect b = field.bounds();
    switch (field.borderStyle()) {
    case UITextBorderStyle::Line:
        KVDrawBox(c, b, 0, std::nullopt, 1, UIColor::blackColor());
        break;
    case UITextBorderStyle::Bezel:
        KVDrawBox(c, b, 0, std::nullopt, 1, UIColor::grayColor());
        break;
    case UITextBorderStyle::RoundedRect:
        KVDrawBox(c, b, 5, UIColor::whiteColor(), 0.5, UIColor::colorWithWhite(0.8, 1));
        break;
    case UITextBorderStyle::None:
        break;
    }
    const NSAttributedString shown = field.kvDisplayText();
    if (shown.length() == 0) return;
    const CGRect rect = field.text().empty() ? field.placeholderRectForBounds(b) : field.textRectForBounds(b);
    CGContextSaveGState(c);
    CGContextClipToRect(c, rect);
    KVDrawLabelText(c, shown, rect, 1, NSLineBreakByClipping);
    CGContextRestoreGState(c);
}

// A text view's text, top-aligned inside its text container insets, in
// content coordinates (so it scrolls with the content offset).
void drawTextView(const CGContextRef& c, const UITextView& textView) {
    const NSAttributedString text = textView.kvDisplayText();
    if (text.length() == 0) return;
    const UIEdgeInsets inset = textView.textContainerInset();
    const CGFloat width = textView.bounds().size.width - inset.left - inset.right;
    if (width <= 0) return;
    KVTextLayoutOptions options;
    options.size = CGSizeMake(width, 0);
    KVTextLayout(text, options).drawInContext(c, CGPointMake(inset.left, inset.top));
}

void drawImageView(const CGContextRef& c, const UIImageView& imageView) {
    const auto image = imageView.kvDisplayedImage();
    if (!image || !image->CGImage()) return;
    const auto mode = static_cast<KVContentMode>(imageView.contentMode());
    if (image->kvIsResizable()) {
        // Caps keep their size wherever the content mode puts the image.
        KVDrawImageWithCapInsets(c, KVImageCreateOriented(image->CGImage(), image->imageOrientation()), image->scale(),
                                 image->capInsets(), image->resizingMode() == UIImageResizingModeTile,
                                 KVContentRect(image->size(), imageView.bounds(), mode));
        return;
    }
    KVDrawImageInRect(c, image->CGImage(), image->imageOrientation(), image->size(), imageView.bounds(), mode);
}

// What a view of a known kind draws over its background.
void drawViewContent(const CGContextRef& c, UIView& view) {
    if (auto* label = dynamic_cast<UILabel*>(&view)) {
        // Through the label's own drawTextInRect, which subclasses move.
        CGContextSaveGState(c);
        UIGraphicsPushContext(c);
        label->drawTextInRect(label->bounds());
        UIGraphicsPopContext();
        CGContextRestoreGState(c);
    } else if (auto* imageView = dynamic_cast<UIImageView*>(&view)) {
        drawImageView(c, *imageView);
    } else if (auto* field = dynamic_cast<UITextField*>(&view)) {
        drawTextField(c, *field);
    } else if (auto* textView = dynamic_cast<UITextView*>(&view)) {
        drawTextView(c, *textView);
    }
    // Custom drawing: the view draws into the current context.
    CGContextSaveGState(c);
    UIGraphicsPushContext(c);
    view.drawRect(view.bounds());
    UIGraphicsPopContext();
    CGContextRestoreGState(c);
}

void drawViewBody(const CGContextRef& c, UIView& view) {
    const CALayer& layer = *view.layer();
    withOpacity(c, layer.kvPresentationOpacity(), [&] {
        withMask(c, layer, [&] {
            drawLayerShadow(c, layer);
            CGContextSaveGState(c);
            if (view.clipsToBounds())
                KVClipToRoundedRect(c, view.bounds(), layer.cornerRadius(), layer.maskedCorners());
            drawLayerBackground(c, layer);
            drawViewContent(c, view);
            drawSublayers(c, layer);
            for (const auto& sub : view.subviews()) {
                if (!sub || sub->isHidden() || sub->layer()->kvPresentationOpacity() <= 0) continue;
                const CALayer& subLayer = *sub->layer();
                CGContextSaveGState(c);
                applyGeometry(c, subLayer.kvPresentationPosition(), sub->bounds(),
                              subLayer.kvPresentationAffineTransform());
                drawViewBody(c, *sub);
                CGContextRestoreGState(c);
            }
            CGContextRestoreGState(c);
            drawLayerBorder(c, layer);
        });
    });
}

}  // namespace

void KVDrawViewInContext(const CGContextRef& context, const std::shared_ptr<UIView>& view) {
    if (!context || !view || view->isHidden() || view->layer()->kvPresentationOpacity() <= 0) return;
    CGContextSaveGState(context);
    drawViewBody(context, *view);
    CGContextRestoreGState(context);
}

CGContextRef KVRenderViewToContext(const std::shared_ptr<UIView>& view, double scale) {
    if (!view) return nullptr;
    if (scale <= 0) scale = KVGraphicsScreenScale();
    view->layoutIfNeeded();
    const CGRect b = view->bounds();
    const double w = std::ceil(b.size.width * scale), h = std::ceil(b.size.height * scale);
    if (!(w >= 1 && h >= 1)) return nullptr;
    auto context = CGContext::create(static_cast<size_t>(w), static_cast<size_t>(h), scale);
    if (!context) return nullptr;
    CGContextTranslateCTM(context, -b.origin.x, -b.origin.y);
    KVDrawViewInContext(context, view);
    return context;
}

CGImageRef KVRenderView(const std::shared_ptr<UIView>& view, double scale) {
    const auto context = KVRenderViewToContext(view, scale);
    return context ? CGBitmapContextCreateImage(context) : CGImageRef{};
}

bool KVRenderViewToPNG(const std::shared_ptr<UIView>& view, const std::string& path, double scale) {
    const auto context = KVRenderViewToContext(view, scale);
    return context && KVWritePNGFile(context, path);
}

CGContextRef KVRenderScreenToContext(double scale) {
    if (scale <= 0) scale = KVGraphicsScreenScale();
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const double w = std::ceil(screen.size.width * scale), h = std::ceil(screen.size.height * scale);
    if (!(w >= 1 && h >= 1)) return nullptr;
    auto context = CGContext::create(static_cast<size_t>(w), static_cast<size_t>(h), scale);
    if (!context) return nullptr;
    CGContextSetFillColorWithColor(context, UIColor::blackColor().CGColor());
    CGContextFillRect(context, screen);
    for (const auto& window : UIWindow::kvVisibleWindows()) {
        window->layoutIfNeeded();
        CGContextSaveGState(context);
        applyGeometry(context, window->layer()->kvPresentationPosition(), window->bounds(),
                      window->layer()->kvPresentationAffineTransform());
        KVDrawViewInContext(context, window);
        CGContextRestoreGState(context);
    }
    return context;
}

bool KVRenderScreenToPNG(const std::string& path, double scale) {
    const auto context = KVRenderScreenToContext(scale);
    return context && KVWritePNGFile(context, path);
}
