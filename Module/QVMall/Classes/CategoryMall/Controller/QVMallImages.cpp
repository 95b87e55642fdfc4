/*
 * Supplies the mall's pictures by name, drawing them in code when the style has none.
 * QVMallImageNamed asks the style first, then a process-wide map guarded by a mutex, and fills an
 * empty entry from the local drawnImage. Names known to neither come back as null.
 */
#include "QVMall/Classes/CategoryMall/Controller/QVMallImages.h"

#include <functional>
#include <map>
#include <mutex>

#include "Graphics/CGContext.h"
#include "JQFoundation/JQImageContext.h"
#include "JQStyle/JQStyleSpec.h"

namespace {

// A light picture frame with a mountain and a sun: the placeholder of a
// picture that has not arrived.
std::shared_ptr<UIImage> placeholder(CGSize size) {
    return jqf::drawnImage(size, [size](const CGContextRef& c) {
        CGContextSetRGBFillColor(c, 0.96, 0.96, 0.97, 1);
        CGContextFillRect(c, CGRectMake(0, 0, size.width, size.height));
        // All shapes scale with a quarter of the shorter side and sit in a centred box 2s wide and
        // 1.4s high. For 345 × 250, s is 62.5 and the box starts at x = 110, y = 81.25.
        const CGFloat s = std::min(size.width, size.height) / 4;
        const CGFloat x = (size.width - 2 * s) / 2, y = (size.height - 1.4 * s) / 2;
        CGContextSetRGBFillColor(c, 0.85, 0.85, 0.87, 1);
        CGContextMoveToPoint(c, x, y + 1.4 * s);
        CGContextAddLineToPoint(c, x + 0.7 * s, y + 0.5 * s);
        CGContextAddLineToPoint(c, x + 1.2 * s, y + 1.0 * s);
        CGContextAddLineToPoint(c, x + 1.5 * s, y + 0.7 * s);
        CGContextAddLineToPoint(c, x + 2 * s, y + 1.4 * s);
        CGContextClosePath(c);
        CGContextFillPath(c);
        // Ends at 1.8s across and 0.35s down, so it stays inside the box and clear of the right
        // peak at 0.7s.
        CGContextFillEllipseInRect(c, CGRectMake(x + 1.45 * s, y, 0.35 * s, 0.35 * s));
    });
}

// Picks a drawing by name; the jqf function of the same name does the rendering, hence its
// qualified calls.
std::shared_ptr<UIImage> drawnImage(const std::string& name) {
    if (name == "mall_shop_cart_ic")
        return jqf::drawnImage(CGSizeMake(27, 27), [](const CGContextRef& c) {
            CGContextSetRGBStrokeColor(c, 0.2, 0.2, 0.2, 1);
            CGContextSetLineWidth(c, 1.8);
            CGContextMoveToPoint(c, 3, 5);
            CGContextAddLineToPoint(c, 6.5, 5);
            CGContextAddLineToPoint(c, 9, 17);
            CGContextAddLineToPoint(c, 21, 17);
            CGContextAddLineToPoint(c, 23.5, 8.5);
            CGContextAddLineToPoint(c, 7.5, 8.5);
            CGContextStrokePath(c);
            CGContextSetRGBFillColor(c, 0.2, 0.2, 0.2, 1);
            CGContextFillEllipseInRect(c, CGRectMake(9, 19.5, 3.5, 3.5));
            CGContextFillEllipseInRect(c, CGRectMake(18, 19.5, 3.5, 3.5));
        });
    if (name == "mall_jump_arrow_ic")
        return jqf::drawnImage(CGSizeMake(40, 40), [](const CGContextRef& c) {
            CGContextSetRGBStrokeColor(c, 1, 1, 1, 1);
            CGContextSetLineWidth(c, 1.5);
            // Inset by 1 so that the 1.5-wide stroke, which reaches 0.75 outwards, is not cut at
            // the image edge.
            CGContextStrokeEllipseInRect(c, CGRectMake(1, 1, 38, 38));
            CGContextSetLineWidth(c, 2);
            CGContextMoveToPoint(c, 17, 12);
            CGContextAddLineToPoint(c, 25, 20);
            CGContextAddLineToPoint(c, 17, 28);
            CGContextStrokePath(c);
        });
    if (name == "mall_banner_placeholder_ic") return placeholder(CGSizeMake(345, 250));
    if (name == "mall_commodity_placeholder_ic") return placeholder(CGSizeMake(345, 400));
    return nullptr;
}

}  // namespace

std::shared_ptr<UIImage> QVMallImageNamed(const std::string& name) {
    // Asked on each call and not cached here, so an image the style gains later takes over from
    // the drawing.
    if (auto image = JQStyleSpec::getImageWithName(name)) return image;
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<UIImage>> cache;
    // Held while drawing too, so two threads asking for the same name do not both draw it.
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = cache[name];
    // An unknown name leaves its entry null, so it is tried again on the next call.
    if (!slot) slot = drawnImage(name);
    return slot;
}
