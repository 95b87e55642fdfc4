// The picker's send button, 96 x 26: an inner red-or-grey pill titled "发送",
// or "发送(n)" with the number of selected photos. Off (grey, disabled) at
// first; the grid and the browser switch it on exactly while something is
// selected.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "UIKit/UIButton.h"
#include "UIKit/UIView.h"

class QVSendButton : public UIView {
    OBJC_CLASS(QVSendButton, UIView)
public:
    // The frame's size is always 96 x 26 at its origin.
    explicit QVSendButton(CGRect frame = CGRectZero);

    // At most 0: "发送", 58 wide at x 18; else "发送(<text>)", 76 wide at x 0.
    void setBadgeValue(const std::string& text);
    void toggle(bool on);
    void addTaget(std::function<void()> action);

    const std::shared_ptr<UIButton>& sendButton() const { return sendButton_; }

private:
    std::shared_ptr<UIButton> sendButton_;
};
