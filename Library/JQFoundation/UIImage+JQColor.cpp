/*
 * Makes solid images by filling a fresh bitmap at the main screen's scale; the one-point and
 * pixel-sized variants only work out a size in points and hand it to the point-sized one.
 */
#include "JQFoundation/UIImage+JQColor.h"

#include "Graphics/CGContext.h"
#include "JQFoundation/JQImageContext.h"
#include "UIKit/UIScreen.h"

std::shared_ptr<UIImage> UIImage_imageWithColor(const UIColor& color) {
    return UIImage_imageWithColorSize(color, CGSizeMake(1, 1));
}

std::shared_ptr<UIImage> UIImage_imageWithColorSize(const UIColor& color, CGSize size) {
    jqf::ImageContext canvas(size, false, UIScreen::mainScreen()->scale());
    if (!canvas) return nullptr;
    CGContextSetFillColorWithColor(canvas.context(), color.CGColor());
    CGContextFillRect(canvas.context(), CGRectMake(0, 0, size.width, size.height));
    return canvas.image();
}

std::shared_ptr<UIImage> UIImage_imageWithColorPixSize(const UIColor& color, CGSize pixSize) {
    const CGFloat scale = UIScreen::mainScreen()->scale();
    // At scale 3, 3 x 1 pixels become 1 x 1/3 points, which the canvas scales back up.
    return UIImage_imageWithColorSize(color, CGSizeMake(pixSize.width / scale, pixSize.height / scale));
}
