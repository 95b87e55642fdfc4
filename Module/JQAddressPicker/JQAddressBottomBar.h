// A bar with a cancel and a confirm button side by side under a thin grey
// strip, for sheets that confirm a choice explicitly.
#pragma once

#include <functional>
#include <memory>

#include "UIKit/UIButton.h"
#include "UIKit/UIView.h"

class JQAddressBottomBar : public UIView {
    OBJC_CLASS(JQAddressBottomBar, UIView)
public:
    JQAddressBottomBar();

    const std::shared_ptr<UIButton>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<UIButton>& confirmButton() const { return confirmButton_; }
    void setCancelHandler(std::function<void()> h) { cancelHandler_ = std::move(h); }
    void setConfirmHandler(std::function<void()> h) { confirmHandler_ = std::move(h); }
    const std::function<void()>& cancelHandler() const { return cancelHandler_; }
    const std::function<void()>& confirmHandler() const { return confirmHandler_; }

    void swithConfirmButtonStatus(bool enabled);
    void layoutSubviews() override;

private:
    std::shared_ptr<UIButton> makeButton(const char* title);

    std::shared_ptr<UIView> strip_;
    std::shared_ptr<UIButton> cancelButton_, confirmButton_;
    std::function<void()> cancelHandler_, confirmHandler_;
};
