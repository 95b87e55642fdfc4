/*
 * Builds one thumbnail cell from an image view and a delete badge, both placed by fixed frames in
 * layoutSubviews. A tap on the badge runs deleteBtnTapped, which hands the cell itself to the
 * weakly held delegate, so the receiver has to work out which item the cell stands for. Selection
 * is drawn only as a border on the image layer.
 */
#include "JQUI/Capture/JQPhotoCapturedCell.h"

#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(JQPhotoCapturedCell, [](objc::Class* c) {
    c->addMethod("deleteBtnTapped:", &JQPhotoCapturedCell::deleteBtnTapped);
});

JQPhotoCapturedCell::JQPhotoCapturedCell(CGRect frame) : UICollectionViewCell(frame) {
    setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::clear));
    imageView_ = std::make_shared<UIImageView>();
    imageView_->setUserInteractionEnabled(false);
    imageView_->setClipsToBounds(true);
    imageView_->setContentMode(UIViewContentMode::ScaleAspectFill);
    // The division turns pixels into points: 2 points at a screen scale of 2.
    imageView_->layer()->setCornerRadius(4 / UIScreen::mainScreen()->scale());
    contentView()->addSubview(imageView_);

    auto badge = UIImage_jq_imageNamed("common_smallclose_ic", "JQUI");
    deleteBtn_ = JQButton::jq_buttonWithImage(badge, badge);
    // The badge lives inside the cell, so the cell outlives its action.
    deleteBtn_->addActionForControlEvents([this](UIControl& button) { deleteBtnTapped(button.shared_from_this()); },
                                          UIControlEventTouchUpInside);
    contentView()->addSubview(deleteBtn_);
}

void JQPhotoCapturedCell::setSelected(bool selected) {
    UICollectionViewCell::setSelected(selected);
    if (selected) {
        imageView_->layer()->setBorderWidth(4 / UIScreen::mainScreen()->scale());
        imageView_->layer()->setBorderColor(JQStylePaletteColor("brand").CGColor());
    } else {
        // A reused cell would otherwise keep the frame of the photo it showed before.
        imageView_->layer()->setBorderWidth(0);
        imageView_->layer()->setBorderColor(std::nullopt);
    }
}

void JQPhotoCapturedCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    imageView_->setFrame(CGRectMake(0, 8, 48, 48));
    // The badge spans x 39 to 57, centred on the photo's right edge at 48.
    deleteBtn_->setFrame(CGRectMake(48 - 9, 0, 18, 18));
}

void JQPhotoCapturedCell::deleteBtnTapped(const id& sender) {
    if (auto d = delegate()) d->photoCapturedCellDeleteBtnTapped(*this, std::dynamic_pointer_cast<UIButton>(sender));
}
