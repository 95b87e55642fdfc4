#include "JQStretchableImage.h"

#include <algorithm>
#include <cmath>

OBJC_REGISTER(JQStretchableImage);

JQStretchableImage::JQStretchableImage(const UIImage& image, long leftCapWidth, long topCapHeight)
    : UIImage(image.CGImage(), image.scale(), image.imageOrientation(), image.path()),
      leftCapWidth_(leftCapWidth),
      topCapHeight_(topCapHeight) {}

std::shared_ptr<JQStretchableImage> jq_stretchableImage(const std::shared_ptr<UIImage>& image, long leftCapWidth,
                                                        long topCapHeight) {
    if (!image || !image->CGImage()) return nullptr;
    const auto upright = image->uprightImage();
    if (!upright) return nullptr;
    const CGSize size = upright->size();
    const long maxLeft = std::max(0L, static_cast<long>(std::floor(size.width)) - 1);
    const long maxTop = std::max(0L, static_cast<long>(std::floor(size.height)) - 1);
    return std::make_shared<JQStretchableImage>(*upright, std::clamp(leftCapWidth, 0L, maxLeft),
                                                std::clamp(topCapHeight, 0L, maxTop));
}

namespace {

// Source and destination spans along one axis: the cap before the
// stretched unit, the unit, the cap after it. A cap of 0 stretches all.
struct Span {
    CGFloat from, length;
};
struct Slices {
    std::vector<std::pair<Span, Span>> spans;  // source (points), destination
};

Slices slicesFor(CGFloat own, CGFloat target, long cap) {
    Slices s;
    if (cap <= 0 || own <= cap + 1) {
        s.spans.push_back({{0, own}, {0, target}});
        return s;
    }
    const CGFloat before = static_cast<CGFloat>(cap);
    const CGFloat after = own - before - 1;
    const CGFloat stretched = std::max<CGFloat>(0, target - before - after);
    s.spans.push_back({{0, before}, {0, before}});
    s.spans.push_back({{before, 1}, {before, stretched}});
    s.spans.push_back({{before + 1, after}, {before + stretched, after}});
    return s;
}

}  // namespace

void jq_drawImageInRect(const std::shared_ptr<UIImage>& image, CGRect rect) {
    if (!image) return;
    const auto stretchable = std::dynamic_pointer_cast<JQStretchableImage>(image);
    const CGContextRef context = UIGraphicsGetCurrentContext();
    if (!stretchable || !context) {
        image->drawInRect(rect);
        return;
    }
    const CGSize own = stretchable->size();
    const double scale = stretchable->scale();
    const Slices columns = slicesFor(own.width, rect.size.width, stretchable->leftCapWidth());
    const Slices rows = slicesFor(own.height, rect.size.height, stretchable->topCapHeight());
    for (const auto& [srcY, dstY] : rows.spans) {
        for (const auto& [srcX, dstX] : columns.spans) {
            if (dstX.length <= 0 || dstY.length <= 0) continue;
            const CGRect source =
                CGRectMake(srcX.from * scale, srcY.from * scale, srcX.length * scale, srcY.length * scale);
            const CGImageRef piece = CGImageCreateWithImageInRect(stretchable->CGImage(), source);
            if (!piece) continue;
            CGContextDrawImage(context,
                               CGRectMake(rect.origin.x + dstX.from, rect.origin.y + dstY.from, dstX.length,
                                          dstY.length),
                               piece);
        }
    }
}
