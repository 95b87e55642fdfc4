/*
 * Lays the button out by hand as one row: image, gap, title. The size methods and the two rect
 * methods measure the same current image, and the same title against the screen size, so the width
 * asked for matches where the pieces are placed. A change to the gap or the measuring in one must
 * be made in the others too.
 */
#include "JQUI/Views/JQCheckButton.h"

#include "JQStyle/JQStyleSpec.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(JQCheckButton);

namespace {
constexpr CGFloat kTitleGap = 15;
}

JQCheckButton::JQCheckButton(CGRect frame) : UIButton(frame) {
    setImage(JQStyleSpec::getImageWithName("address_default_nor"), UIControlStateNormal);
    setImage(JQStyleSpec::getImageWithName("cart_radiobtn_selected"), UIControlStateSelected);
}

CGSize JQCheckButton::sizeThatFits(CGSize) const {
    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    const CGSize title = titleLabel()->sizeThatFits(screen);
    const auto image = currentImage();
    const CGSize imageSize = image ? image->size() : CGSizeZero;
    // A 20 by 20 image and a title 60 wide give 95 by 20. Without an image the height is 0, but
    // the gap still counts.
    return CGSizeMake(title.width + imageSize.width + kTitleGap, imageSize.height);
}

CGSize JQCheckButton::intrinsicContentSize() const { return sizeThatFits(UIScreen::mainScreen()->bounds().size); }

CGRect JQCheckButton::imageRectForContentRect(CGRect contentRect) const {
    const auto image = currentImage();
    const CGSize size = image ? image->size() : CGSizeZero;
    return CGRectMake(0, contentRect.origin.y + (contentRect.size.height - size.height) / 2, size.width, size.height);
}

CGRect JQCheckButton::titleRectForContentRect(CGRect contentRect) const {
    const auto image = currentImage();
    const CGFloat imageWidth = image ? image->size().width : 0;
    const CGSize title = titleLabel()->sizeThatFits(UIScreen::mainScreen()->bounds().size);
    return CGRectMake(contentRect.origin.x + imageWidth + kTitleGap,
                      contentRect.origin.y + (contentRect.size.height - title.height) / 2, title.width, title.height);
}
