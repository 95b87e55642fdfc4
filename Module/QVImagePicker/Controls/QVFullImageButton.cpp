/*
 * Puts a check-image button, a size label and a spinner in one row and switches between label and
 * spinner. The selected flag governs both: selecting shows the label beside the button, and only
 * then can shouldAnimating swap it for the spinner and back. The button's width is measured from
 * its title, and the other two are placed by it.
 */
#include "QVImagePicker/Controls/QVFullImageButton.h"

#include <cfloat>

#include "Graphics/NSStringDrawing.h"
#include "Graphics/UIFont.h"
#include "QVImagePicker/QVImagePickerHelper.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVFullImageButton);

CGFloat QVFullImageButton::fullImageButtonWidth() {
    NSAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(13);
    return NSStringBoundingRectWithSize("原图", CGSizeMake(FLT_MAX, 20), NSStringDrawingTruncatesLastVisibleLine,
                                        attributes)
               .size.width +
           26;
}

// Only the origin of the given frame counts. On a screen 320 wide the control is 320 / 2 - 20 =
// 140 wide.
QVFullImageButton::QVFullImageButton(CGRect frame)
    : UIView(CGRectMake(frame.origin.x, frame.origin.y, UIScreen::mainScreen()->bounds().size.width / 2 - 20, 28)) {
    setBackgroundColor(UIColor::clearColor());
    const CGFloat width = fullImageButtonWidth();
    fullImageButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    fullImageButton_->setFrame(CGRectMake(0, 0, width, 28));
    fullImageButton_->setBackgroundColor(UIColor::clearColor());
    fullImageButton_->setTitle("原图", UIControlStateNormal);
    fullImageButton_->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    fullImageButton_->setTitleColor(UIColor::lightGrayColor(), UIControlStateNormal);
    fullImageButton_->setTitleColor(UIColor::whiteColor(), UIControlStateSelected);
    fullImageButton_->setImage(QVImagePickerHelper::imageWithName("photo_full_image_unselected"), UIControlStateNormal);
    fullImageButton_->setImage(QVImagePickerHelper::imageWithName("photo_full_image_selected"), UIControlStateSelected);
    fullImageButton_->setContentVerticalAlignment(UIControlContentVerticalAlignment::Bottom);
    fullImageButton_->setTitleEdgeInsets(UIEdgeInsetsMake(0, -6, 6, 0));
    // In a height of 28, insets of 6 above and below leave 16, and width - 16 on the right leaves
    // 16 at the left edge: a 16 by 16 area for the check image.
    fullImageButton_->setImageEdgeInsets(UIEdgeInsetsMake(6, 0, 6, width - 16));
    fullImageButton_->setHidden(true);
    addSubview(fullImageButton_);

    // The x of 100 is provisional; the first change of the selected state moves the label to the
    // button's right edge.
    imageSizeLabel_ = std::make_shared<UILabel>(CGRectMake(100, 4, bounds().size.width - 100, 20));
    imageSizeLabel_->setBackgroundColor(UIColor::clearColor());
    imageSizeLabel_->setFont(UIFont::systemFontOfSize(14));
    imageSizeLabel_->setTextAlignment(NSTextAlignmentLeft);
    imageSizeLabel_->setTextColor(UIColor::whiteColor());
    addSubview(imageSizeLabel_);

    // The spinner starts at the button's right edge, where the label also starts once selected, so
    // one takes the other's place.
    indicatorView_ = std::make_shared<UIActivityIndicatorView>(CGRectMake(width, 2, 26, 26));
    // With this set, starting and stopping the spinner also shows and hides it.
    indicatorView_->setHidesWhenStopped(true);
    indicatorView_->stopAnimating();
    addSubview(indicatorView_);
}

void QVFullImageButton::addTarget(std::function<void()> action) {
    // Calling an empty std::function throws, so none is registered.
    if (!action) return;
    fullImageButton_->addActionForControlEvents([action = std::move(action)](UIControl&) { action(); },
                                                UIControlEventTouchUpInside);
}

void QVFullImageButton::setSelected(bool selected) {
    // Setting the same state again must not go on: it would show the label while the spinner
    // stands in for it.
    if (selected == selected_) return;
    selected_ = selected;
    fullImageButton_->setSelected(selected);
    // Title and font do not depend on the state, so the button gets its first measurements again.
    // The label is what moves: with a button 52 wide in a control 140 wide, it goes to x 52 and is
    // 88 wide.
    const CGFloat width = fullImageButtonWidth();
    CGRect frame = fullImageButton_->frame();
    frame.size.width = width;
    fullImageButton_->setFrame(frame);
    fullImageButton_->setTitleEdgeInsets(UIEdgeInsetsMake(0, -6, 6, 0));
    fullImageButton_->setImageEdgeInsets(UIEdgeInsetsMake(6, 0, 6, width - 16));
    imageSizeLabel_->setFrame(CGRectMake(width, imageSizeLabel_->frame().origin.y, bounds().size.width - width,
                                         imageSizeLabel_->frame().size.height));
    imageSizeLabel_->setHidden(!selected);
}

void QVFullImageButton::setText(const std::string& text) { imageSizeLabel_->setText(text); }

void QVFullImageButton::shouldAnimating(bool animating) {
    // Deselecting hid the label; without this return, a call with false would bring it back.
    if (!selected_) return;
    imageSizeLabel_->setHidden(animating);
    if (animating) {
        indicatorView_->startAnimating();
    } else {
        indicatorView_->stopAnimating();
    }
}
