/*
 * Wraps one button in a view of fixed size. The count and the on state are set apart from each
 * other: setBadgeValue changes title and frame, toggle changes colour and whether taps count, so a
 * caller whose selection changes has to call both.
 */
#include "QVImagePicker/Controls/QVSendButton.h"

#include <cstdlib>

#include "Graphics/UIFont.h"
#include "QVImagePicker/Helpers/UIColor+QVImagePicker.h"
#include "UIKit/CALayer.h"
#include "UIKit/UILabel.h"

OBJC_REGISTER(QVSendButton);

QVSendButton::QVSendButton(CGRect frame) : UIView(CGRectMake(frame.origin.x, frame.origin.y, 96, 26)) {
    sendButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    sendButton_->setFrame(CGRectMake(18, 0, 58, 26));
    sendButton_->setTitle("发送", UIControlStateNormal);
    sendButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    sendButton_->setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    sendButton_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    sendButton_->setBackgroundColor(zq_hexStringToColor("CCCCCC"));
    sendButton_->setEnabled(false);
    // Half the height of 26, so the ends are half circles.
    sendButton_->layer()->setCornerRadius(13);
    sendButton_->setClipsToBounds(true);
    addSubview(sendButton_);
    setBadgeValue("0");
}

void QVSendButton::setBadgeValue(const std::string& text) {
    // Both frames end at x 76 (18 + 58 and 0 + 76), so the pill grows to the left and its right
    // edge stays put.
    if (std::atol(text.c_str()) <= 0) {
        sendButton_->setTitle("发送", UIControlStateNormal);
        sendButton_->setFrame(CGRectMake(18, 0, 58, 26));
    } else {
        sendButton_->setTitle("发送(" + text + ")", UIControlStateNormal);
        sendButton_->setFrame(CGRectMake(0, 0, 76, 26));
    }
}

void QVSendButton::toggle(bool on) {
    // A disabled button sends no touch events, so the added action runs only while this is on.
    sendButton_->setEnabled(on);
    sendButton_->setBackgroundColor(zq_hexStringToColor(on ? "CF2D26" : "CCCCCC"));
}

void QVSendButton::addTaget(std::function<void()> action) {
    if (!action) return;
    sendButton_->addActionForControlEvents([action = std::move(action)](UIControl&) { action(); },
                                           UIControlEventTouchUpInside);
}
