/*
 * Lays out a button with its image flush with the right edge of the content and its title starting
 * at the left inset.
 */
#include "JQAddressPicker/JQButtonWithImage.h"

OBJC_REGISTER(JQButtonWithImage);

CGRect JQButtonWithImage::imageRectForContentRect(CGRect contentRect) const {
    CGRect rect = UIButton::imageRectForContentRect(contentRect);
    rect.origin.x = CGRectGetMaxX(contentRect) - rect.size.width;
    return rect;
}

CGRect JQButtonWithImage::titleRectForContentRect(CGRect contentRect) const {
    CGRect rect = UIButton::titleRectForContentRect(contentRect);
    // For a content width of 100 and an image 20 wide, the title gets 100 - 20 + 2 = 82.
    const CGFloat imageWidth = UIButton::imageRectForContentRect(contentRect).size.width;
    rect.origin.x = contentEdgeInsets().left;
    // The platform's own layout widens by the margin rather than narrowing.
    rect.size.width = contentRect.size.width - imageWidth + kImageMargin;
    return rect;
}
