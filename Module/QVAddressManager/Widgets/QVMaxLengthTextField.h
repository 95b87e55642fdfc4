// A one-line field that cuts its text to a maximum length (UTF-16 units) on
// every editing event, and then shows its over-limit toast when it has one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "UIKit/UITextField.h"

class QVMaxLengthTextField : public UITextField {
    OBJC_CLASS(QVMaxLengthTextField, UITextField)
public:
    using UITextField::UITextField;

    int32_t maxLength() const { return maxLength_; }
    // 0 or less: no limit. Registers the field for its own editing events.
    void setMaxLength(int32_t maxLength);
    const std::string& exceedToast() const { return exceedToast_; }
    void setExceedToast(std::string toast) { exceedToast_ = std::move(toast); }
    std::shared_ptr<UIView> toShowToastView() const { return toShowToastView_.lock(); }
    void setToShowToastView(const std::shared_ptr<UIView>& view) { toShowToastView_ = view; }

    // The change check run on every editing event.
    void textFieldDidChange();

private:
    int32_t maxLength_ = 0;
    bool registered_ = false;
    std::string exceedToast_;
    std::weak_ptr<UIView> toShowToastView_;
};
