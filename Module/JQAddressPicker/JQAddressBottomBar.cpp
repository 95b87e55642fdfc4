/*
 * Creates the strip and both buttons once in the constructor and places them in layoutSubviews
 * from the current width. A tap looks up its handler at that moment, so handlers can be set or
 * replaced after construction, and a tap without one does nothing.
 */
#include "JQAddressPicker/JQAddressBottomBar.h"

#include "Graphics/UIFont.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQFoundation/UIImage+JQColor.h"

OBJC_REGISTER(JQAddressBottomBar);

JQAddressBottomBar::JQAddressBottomBar() {
    setBackgroundColor(UIColor::whiteColor());
    strip_ = std::make_shared<UIView>();
    strip_->setBackgroundColor(UIColor_colorWithHexString("F5F5F5", 1));
    addSubview(strip_);
    cancelButton_ = makeButton("取消");
    cancelButton_->addActionForControlEvents([this](UIControl&) { if (cancelHandler_) cancelHandler_(); },
                                             UIControlEventTouchUpInside);
    confirmButton_ = makeButton("确定");
    confirmButton_->addActionForControlEvents([this](UIControl&) { if (confirmHandler_) confirmHandler_(); },
                                              UIControlEventTouchUpInside);
}

std::shared_ptr<UIButton> JQAddressBottomBar::makeButton(const char* title) {
    auto button = std::make_shared<UIButton>();
    button->setTitle(title, UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(18));
    button->setTitleColor(UIColor_colorWithHexString("022047", 1), UIControlStateNormal);
    // The pressed look needs images made from plain colours, because a view's background colour
    // has no value per control state.
    button->setBackgroundImage(UIImage_imageWithColor(UIColor_colorWithHexString("FFFFFF", 1)), UIControlStateNormal);
    button->setBackgroundImage(UIImage_imageWithColor(UIColor_colorWithHexString("F8F9FB", 1)), UIControlStateHighlighted);
    addSubview(button);
    return button;
}

void JQAddressBottomBar::swithConfirmButtonStatus(bool enabled) { confirmButton_->setEnabled(enabled); }

void JQAddressBottomBar::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat width = bounds().size.width;
    strip_->setFrame(CGRectMake(0, 0, width, 10));
    cancelButton_->setFrame(CGRectMake(0, 10, width / 2, 50));
    // The right button takes what the left one leaves: at width 375 both are 187.5 wide. The row
    // ends at 10 + 50 = 60, which is the height the bar needs.
    confirmButton_->setFrame(CGRectMake(width / 2, 10, width - width / 2, 50));
}
