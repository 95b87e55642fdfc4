/*
 * Supplies the tab bar's images, trying a ready-made picture first and drawing a simple shape when
 * there is none. Callers therefore get an image of a known size even when a resource is absent.
 */
#include "QVTabBar/QVTabBarIcons.h"

#include "JQFoundation/JQImageContext.h"
#include "JQStyle/JQStyleSpec.h"

namespace {
constexpr CGFloat kIconSide = 28;
}  // namespace

std::shared_ptr<UIImage> QVTabBarIconNamed(const std::string& name, bool selected) {
    if (auto image = UIImage::imageNamed(name)) return image;
    return jqf::drawnImage(CGSizeMake(kIconSide, kIconSide), [selected](const CGContextRef& c) {
        // The 4-point margin leaves a 20 x 20 circle inside the 28-point icon. The 2-point outline
        // is centred on the circle's edge and reaches only 1 point further, so it is not cut off.
        const CGRect box = CGRectMake(4, 4, kIconSide - 8, kIconSide - 8);
        if (selected) {
            CGContextSetRGBFillColor(c, 0.92, 0.2, 0.2, 1);
            CGContextFillEllipseInRect(c, box);
        } else {
            CGContextSetRGBStrokeColor(c, 0.6, 0.6, 0.6, 1);
            CGContextSetLineWidth(c, 2);
            CGContextStrokeEllipseInRect(c, box);
        }
    });
}

std::shared_ptr<UIImage> QVTabBarArrowImage() {
    if (auto image = JQStyleSpec::getImageWithName("home_unios")) return image;
    // The triangle points down, with its tip at (6.5, 15), and has the same colour and opacity as
    // the bubble's label.
    return jqf::drawnImage(CGSizeMake(13, 15), [](const CGContextRef& c) {
        CGContextSetRGBFillColor(c, 1.0, 0.792156862745098, 0.33725490196078434, 0.7);
        CGContextBeginPath(c);
        CGContextMoveToPoint(c, 0, 0);
        CGContextAddLineToPoint(c, 13, 0);
        CGContextAddLineToPoint(c, 6.5, 15);
        CGContextClosePath(c);
        CGContextFillPath(c);
    });
}
