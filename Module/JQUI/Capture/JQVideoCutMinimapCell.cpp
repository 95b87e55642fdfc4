/*
 * Shows one picture that fills the cell and fades in whenever one is set.
 */
#include "JQUI/Capture/JQVideoCutMinimapCell.h"

#include "UIKit/CABasicAnimation.h"
#include "UIKit/CAMediaTimingFunction.h"

JQVideoCutMinimapCell::JQVideoCutMinimapCell(CGRect frame) : UICollectionViewCell(frame) {
    imageView_ = std::make_shared<UIImageView>();
    contentView()->addSubview(imageView_);
}

void JQVideoCutMinimapCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    // Follows the content view's current size, so a changed item size reaches the picture.
    imageView_->setFrame(CGRectMake(0, 0, contentView()->bounds().size.width, contentView()->bounds().size.height));
}

void JQVideoCutMinimapCell::setImage(std::shared_ptr<UIImage> image) {
    image_ = image;
    imageView_->setImage(std::move(image));
    // A short cross-fade from nothing to the new picture.
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    // Only the animation starts at zero; the layer's own opacity is untouched, so the picture
    // stays visible afterwards.
    fade->setFromValue(CAValue(0.0));
    fade->setToValue(CAValue(1.0));
    fade->setDuration(kFadeSeconds);
    fade->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
    // The fixed key makes a new fade replace a running one.
    imageView_->layer()->addAnimation(fade, "transition");
}
