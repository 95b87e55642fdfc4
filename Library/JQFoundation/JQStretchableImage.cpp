/*
 * Turns an image and two cap sizes into a resizable image. The factory turns away input without
 * pixels and makes the picture upright, then the constructor takes over the caps, insets and
 * resizing mode of the platform's own result.
 */
#include "JQFoundation/JQStretchableImage.h"

OBJC_REGISTER(JQStretchableImage);

JQStretchableImage::JQStretchableImage(const UIImage& image, long leftCapWidth, long topCapHeight)
    : UIImage(image.CGImage(), image.scale(), image.imageOrientation(), image.path()) {
    // The platform works out the clamped caps and the insets they mean.
    const auto platform = image.stretchableImageWithLeftCapWidth(leftCapWidth, topCapHeight);
    kvSetResizing(platform->capInsets(), platform->resizingMode(), platform->leftCapWidth(), platform->topCapHeight());
}

std::shared_ptr<JQStretchableImage> jq_stretchableImage(const std::shared_ptr<UIImage>& image, long leftCapWidth,
                                                        long topCapHeight) {
    if (!image || !image->CGImage()) return nullptr;
    // Left and top must refer to the picture as it is seen, so any stored orientation is resolved
    // before the caps are applied.
    const auto upright = image->uprightImage();
    if (!upright) return nullptr;
    return std::make_shared<JQStretchableImage>(*upright, leftCapWidth, topCapHeight);
}

void jq_drawImageInRect(const std::shared_ptr<UIImage>& image, CGRect rect) {
    if (image) image->drawInRect(rect);
}
