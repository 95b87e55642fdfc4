/*
 * Creates its logo and title in the constructor, so both can be filled in before the button has a
 * size, and places them at layout.
 */
#include "QVShare/Classes/Wechat/QVShareItemButton.h"

OBJC_REGISTER(QVShareItemButton, [](objc::Class*) {});

namespace {
constexpr CGFloat kLogoSide = 60;
constexpr CGFloat kTitleHeight = 16;
}  // namespace

QVShareItemButton::QVShareItemButton() {
    logoIV_ = std::make_shared<UIImageView>();
    addSubview(logoIV_);
    titleL_ = std::make_shared<UILabel>();
    titleL_->setFont(UIFont::systemFontOfSize(13));
    titleL_->setTextColor(UIColor::whiteColor());
    titleL_->setTextAlignment(NSTextAlignmentCenter);
    addSubview(titleL_);
}

void QVShareItemButton::layoutSubviews() {
    UIButton::layoutSubviews();
    const CGSize size = bounds().size;
    // The logo hangs from the top and the title sits on the bottom edge: at 67 by 82 the logo
    // starts at x 3.5 and a gap of 6 points remains between them.
    logoIV_->setFrame(CGRectMake((size.width - kLogoSide) / 2, 0, kLogoSide, kLogoSide));
    titleL_->setFrame(CGRectMake(0, size.height - kTitleHeight, size.width, kTitleHeight));
}
