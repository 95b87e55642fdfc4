#include "LWCommonUtility/LWBlurEffectView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Graphics/CGContext.h"

OBJC_REGISTER(LWBlurEffectView);

namespace {

// Premultiplied RGBA in floats, so colours do not bleed from transparent
// pixels.
struct Pixels {
    size_t width = 0, height = 0;
    std::vector<float> data;  // 4 floats a pixel
    float* at(size_t x, size_t y) { return &data[(y * width + x) * 4]; }
};

// One box blur pass of the given radius along x (horizontal) or y, edges
// extended.
void boxPass(Pixels& p, int radius, bool horizontal) {
    const size_t length = horizontal ? p.width : p.height;
    const size_t lines = horizontal ? p.height : p.width;
    std::vector<float> line(length * 4);
    const float window = static_cast<float>(2 * radius + 1);
    for (size_t l = 0; l < lines; ++l) {
        const auto px = [&](long i) -> float* {
            const size_t k = static_cast<size_t>(std::clamp<long>(i, 0, static_cast<long>(length) - 1));
            return horizontal ? p.at(k, l) : p.at(l, k);
        };
        float sum[4] = {0, 0, 0, 0};
        for (long i = -radius; i <= radius; ++i) {
            for (int c = 0; c < 4; ++c) sum[c] += px(i)[c];
        }
        for (size_t i = 0; i < length; ++i) {
            for (int c = 0; c < 4; ++c) line[i * 4 + c] = sum[c] / window;
            const long in = static_cast<long>(i) + radius + 1, out = static_cast<long>(i) - radius;
            for (int c = 0; c < 4; ++c) sum[c] += px(in)[c] - px(out)[c];
        }
        for (size_t i = 0; i < length; ++i) std::copy_n(&line[i * 4], 4, px(static_cast<long>(i)));
    }
}

// Three box passes each way: close to a Gaussian of that radius.
void blur(Pixels& p, int radius) {
    const int box = std::max(1, radius / 2);
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(p, box, true);
        boxPass(p, box, false);
    }
}

}  // namespace

LWBlurEffectView::LWBlurEffectView(Style style) : style_(style) { setOpaque(false); }

void LWBlurEffectView::setEffectTintColor(std::optional<UIColor> color) {
    tint_ = std::move(color);
    setNeedsDisplay();
}

void LWBlurEffectView::drawRect(CGRect rect) {
    const CGContextRef context = UIGraphicsGetCurrentContext();
    if (!context) return;
    // The pixels already drawn under the view: what lies behind it.
    const CGAffineTransform toPixels = CGContextGetCTM(context);
    const CGRect area = CGRectIntegral(CGRectApplyAffineTransform(bounds(), toPixels));
    const double left = std::max(0.0, area.origin.x), top = std::max(0.0, area.origin.y);
    const double right = std::min<double>(static_cast<double>(context->pixelWidth()), CGRectGetMaxX(area));
    const double bottom = std::min<double>(static_cast<double>(context->pixelHeight()), CGRectGetMaxY(area));
    if (right > left && bottom > top) {
        // The blur works on about one sample a point: a radius of ten
        // points leaves no detail that finer samples would keep, and a
        // screen at three pixels a point costs a ninth.
        const double pixelsPerPoint = std::hypot(toPixels.a, toPixels.b);
        const size_t step = std::max<size_t>(1, static_cast<size_t>(std::floor(pixelsPerPoint)));
        const size_t areaWidth = static_cast<size_t>(right - left), areaHeight = static_cast<size_t>(bottom - top);
        Pixels p;
        p.width = (areaWidth + step - 1) / step;
        p.height = (areaHeight + step - 1) / step;
        p.data.resize(p.width * p.height * 4);
        for (size_t y = 0; y < p.height; ++y) {
            const size_t sy = static_cast<size_t>(top) + std::min(areaHeight - 1, y * step + step / 2);
            for (size_t x = 0; x < p.width; ++x) {
                const size_t sx = static_cast<size_t>(left) + std::min(areaWidth - 1, x * step + step / 2);
                const KVRGBA c = context->pixelAt(sx, sy);
                const float a = c.a / 255.0f;
                float* out = p.at(x, y);
                out[0] = c.r / 255.0f * a;
                out[1] = c.g / 255.0f * a;
                out[2] = c.b / 255.0f * a;
                out[3] = a;
            }
        }
        blur(p, static_cast<int>(std::lround(kBlurRadius * pixelsPerPoint / static_cast<double>(step))));
        std::vector<uint8_t> rgba(p.width * p.height * 4);
        for (size_t i = 0; i < p.width * p.height; ++i) {
            const float a = p.data[i * 4 + 3];
            for (int c = 0; c < 3; ++c) {
                const float straight = a > 0 ? p.data[i * 4 + c] / a : 0;
                rgba[i * 4 + c] = static_cast<uint8_t>(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255));
            }
            rgba[i * 4 + 3] = static_cast<uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
        }
        if (const auto blurred = CGImage::createWithRGBA(p.width, p.height, rgba.data())) {
            CGContextSaveGState(context);
            // Back in pixel space, where the pixels were read, scaled up
            // smoothly to the area and no further.
            CGContextConcatCTM(context, CGAffineTransformInvert(toPixels));
            CGContextClipToRect(
                context, CGRectMake(left, top, static_cast<CGFloat>(areaWidth), static_cast<CGFloat>(areaHeight)));
            CGContextSetBlendMode(context, kCGBlendModeCopy);
            CGContextSetInterpolationQuality(context, kCGInterpolationHigh);
            CGContextDrawImage(
                context,
                CGRectMake(left, top, static_cast<CGFloat>(p.width * step), static_cast<CGFloat>(p.height * step)),
                blurred);
            CGContextRestoreGState(context);
        }
    }
    // The style's wash, then the tint.
    const UIColor wash = style_ == Style::Dark ? UIColor::colorWithWhite(0.1, 0.45) : UIColor::colorWithWhite(0.97, 0.6);
    CGContextSetFillColorWithColor(context, wash.CGColor());
    CGContextFillRect(context, rect);
    if (tint_) {
        CGContextSetFillColorWithColor(context, tint_->CGColor());
        CGContextFillRect(context, rect);
    }
}
