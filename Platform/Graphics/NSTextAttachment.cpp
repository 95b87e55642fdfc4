/*
 * Holds an inline picture, works out the room it takes on a line and draws it stretched into the
 * rectangle it is given.
 */
#include "Graphics/NSTextAttachment.h"

#include <cmath>

#include "Graphics/NSAttributedString.h"

void NSTextAttachment::setImage(CGImageRef image, CGFloat scale) {
    image_ = std::move(image);
    // A scale that is NaN, infinite, negative or nearly zero becomes 1, which keeps the divisions
    // in imageSize finite.
    imageScale_ = std::isfinite(scale) && scale > 1e-6 ? scale : 1;
}

CGSize NSTextAttachment::imageSize() const {
    if (!image_) return CGSizeZero;
    return CGSizeMake(static_cast<CGFloat>(CGImageGetWidth(image_)) / imageScale_,
                      static_cast<CGFloat>(CGImageGetHeight(image_)) / imageScale_);
}

CGRect NSTextAttachment::attachmentBoundsForTextContainer(const NSTextContainer*, CGRect, CGPoint, size_t) const {
    // One nonzero dimension is enough for the set bounds to win, even if the other is 0.
    if (bounds_.size.width != 0 || bounds_.size.height != 0) return bounds_;
    const CGSize size = imageSize();
    return CGRectMake(0, 0, size.width, size.height);
}

void NSTextAttachment::drawInRect(const CGContextRef& context, CGRect rect) const {
    if (!context || !image_ || CGRectIsEmpty(rect)) return;
    CGContextDrawImage(context, rect, image_);
}

NSAttributedString NSTextAttachment::attributedStringWithAttachment(const std::shared_ptr<NSTextAttachment>& attachment) {
    NSAttributes attributes;
    attributes.attachment = attachment;
    // These three UTF-8 bytes are U+FFFC, a single UTF-16 unit.
    return NSAttributedString("\xEF\xBF\xBC", attributes);
}
