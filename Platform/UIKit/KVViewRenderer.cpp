#include "KVViewRenderer.h"

#include <cmath>

#include "CALayer.h"
#include "KVDrawing.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UITextField.h"
#include "UIView.h"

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
    if (!s.path) return;
    if (s.fillColor) {
        CGContextBeginPath(c);
        CGContextAddPath(c, *s.path);
        CGContextSetFillColorWithColor(c, *s.fillColor);
        if (s.fillRule == kCAFillRuleEvenOdd)
            CGContextEOFillPath(c);
        else
            CGContextFillPath(c);
    }
    if (s.strokeColor && s.lineWidth > 0) {
        CGContextBeginPath(c);
        CGContextAddPath(c, *s.path);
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

void drawSublayers(const CGContextRef& c, const CALayer& layer) {
    for (const auto& sub : layer.sublayers()) {
        // A view's own layer is drawn with its view, in subview order.
        if (sub && !sub->delegate()) drawLayerTree(c, *sub);
    }
}

// A free-standing layer, in its superlayer's coordinates.
void drawLayerTree(const CGContextRef& c, const CALayer& layer) {
    if (layer.isHidden() || layer.opacity() <= 0) return;
    CGContextSaveGState(c);
    applyGeometry(c, layer.position(), layer.bounds(), layer.affineTransform());
    withOpacity(c, layer.opacity(), [&] {
        drawLayerBackground(c, layer);
        CGContextSaveGState(c);
        if (layer.masksToBounds())
            KVClipToRoundedRect(c, layer.bounds(), layer.cornerRadius(), layer.maskedCorners());
        drawSublayers(c, layer);
        CGContextRestoreGState(c);
        drawLayerBorder(c, layer);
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

// What a view of a known kind draws over its background.
void drawViewContent(const CGContextRef& c, UIView& view) {
    if (auto* label = dynamic_cast<UILabel*>(&view)) {
        const NSAttributedString text = label->kvDisplayText();
        if (text.length())
            KVDrawLabelText(c, text, label->bounds(), label->numberOfLines(), label->lineBreakMode());
    } else if (auto* imageView = dynamic_cast<UIImageView*>(&view)) {
        if (const auto image = imageView->kvDisplayedImage(); image && image->CGImage())
            KVDrawImageInRect(c, image->CGImage(), image->imageOrientation(), image->size(), imageView->bounds(),
                              static_cast<KVContentMode>(imageView->contentMode()));
    } else if (auto* field = dynamic_cast<UITextField*>(&view)) {
        drawTextField(c, *field);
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
    withOpacity(c, view.alpha(), [&] {
        CGContextSaveGState(c);
        if (view.clipsToBounds())
            KVClipToRoundedRect(c, view.bounds(), layer.cornerRadius(), layer.maskedCorners());
        drawLayerBackground(c, layer);
        drawViewContent(c, view);
        drawSublayers(c, layer);
        for (const auto& sub : view.subviews()) {
            if (!sub || sub->isHidden() || sub->alpha() <= 0) continue;
            CGContextSaveGState(c);
            applyGeometry(c, sub->center(), sub->bounds(), sub->transform());
            drawViewBody(c, *sub);
            CGContextRestoreGState(c);
        }
        CGContextRestoreGState(c);
        drawLayerBorder(c, layer);
    });
}

}  // namespace

void KVDrawViewInContext(const CGContextRef& context, const std::shared_ptr<UIView>& view) {
    if (!context || !view || view->isHidden() || view->alpha() <= 0) return;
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
