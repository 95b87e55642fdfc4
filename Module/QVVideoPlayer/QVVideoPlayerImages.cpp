/*
 * Supplies the player's pictures by name, preferring an image from the module's bundle and
 * otherwise drawing a replacement in code. A name found in neither place gives null.
 */
#include "QVVideoPlayer/QVVideoPlayerImages.h"

#include <cmath>

#include "Graphics/CGContext.h"
#include "JQFoundation/JQImageContext.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"

namespace {

// A heart inside a w x w square, outlined or filled.
void heart(const CGContextRef& c, CGFloat w, bool filled) {
    CGContextBeginPath(c);
    const int steps = 64;
    for (int i = 0; i <= steps; ++i) {
        const double t = 2 * M_PI * i / steps;
        const double x = 16 * std::pow(std::sin(t), 3);
        const double y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        // Scales the curve to the square: x spans -16 to 16, so at w = 32 the heart is 25.6 wide.
        // y is subtracted because image coordinates grow downwards, and w / 20 lifts the shape,
        // whose point reaches further from the centre than its top.
        const CGFloat px = w / 2 + x * w / 40, py = w / 2 - y * w / 40 - w / 20;
        if (i == 0) CGContextMoveToPoint(c, px, py);
        else CGContextAddLineToPoint(c, px, py);
    }
    CGContextClosePath(c);
    if (filled) {
        CGContextSetRGBFillColor(c, 0.98, 0.24, 0.32, 1);
        CGContextFillPath(c);
    } else {
        CGContextSetRGBStrokeColor(c, 1, 1, 1, 1);
        CGContextSetLineWidth(c, 2);
        CGContextStrokePath(c);
    }
}

std::shared_ptr<UIImage> drawn(const std::string& name) {
    if (name == "play_button")
        return jqf::drawnImage(CGSizeMake(48, 48), [](const CGContextRef& c) {
            CGContextSetRGBFillColor(c, 0, 0, 0, 0.35);
            CGContextFillEllipseInRect(c, CGRectMake(0, 0, 48, 48));
            CGContextSetRGBStrokeColor(c, 1, 1, 1, 0.9);
            CGContextSetLineWidth(c, 2);
            // Inset by 1 because a stroke of width 2 spreads 1 to each side, so the ring just
            // fills the 48-point picture without being clipped.
            CGContextStrokeEllipseInRect(c, CGRectMake(1, 1, 46, 46));
            CGContextSetRGBFillColor(c, 1, 1, 1, 0.95);
            CGContextBeginPath(c);
            // The triangle's corners average to about x = 24.3, y = 24, so it looks centred in the
            // circle although its box lies to the right.
            CGContextMoveToPoint(c, 19, 14);
            CGContextAddLineToPoint(c, 35, 24);
            CGContextAddLineToPoint(c, 19, 34);
            CGContextClosePath(c);
            CGContextFillPath(c);
        });
    if (name == "img_anniu")
        return jqf::drawnImage(CGSizeMake(14, 14), [](const CGContextRef& c) {
            CGContextSetRGBFillColor(c, 1, 1, 1, 1);
            CGContextFillEllipseInRect(c, CGRectMake(1, 1, 12, 12));
        });
    // Both names share one shape: the liked heart is filled red, the other is a white outline.
    if (name == "qv_video_unlike" || name == "qv_video_like")
        return jqf::drawnImage(CGSizeMake(32, 32), [liked = name == "qv_video_like"](const CGContextRef& c) {
            heart(c, 32, liked);
        });
    return nullptr;
}

}  // namespace

std::shared_ptr<UIImage> QVVideoPlayerImageNamed(const std::string& name) {
    if (auto image = UIImage_jq_imageNamed(name, kQVVideoPlayerBundleName)) return image;
    return drawn(name);
}
