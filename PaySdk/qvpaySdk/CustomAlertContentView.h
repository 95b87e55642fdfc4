// The card of the cashier's alerts: a message and one or two buttons. Built
// plain, it is the card saying WeChat is missing, with "确定".
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UIKit/UIView.h"
#include "qvpaySdk/QVPayExport.h"

class UIButton;
class UILabel;

class QVPAY_EXPORT CustomAlertContentView : public UIView {
    OBJC_CLASS(CustomAlertContentView, UIView)
public:
    struct Button {
        std::string title;
        std::function<void()> action;  // after the alert is hidden
    };

    explicit CustomAlertContentView(CGRect frame);
    CustomAlertContentView(CGRect frame, std::string title, std::string message, std::vector<Button> buttons);

    const std::shared_ptr<UILabel>& messageLabel() const { return messageLabel_; }
    const std::vector<std::shared_ptr<UIButton>>& buttons() const { return buttonViews_; }
    // A button's action: hides the alert the card is in, then runs it.
    void botBtnClick(const id& sender);
    void didMoveToSuperview() override;

private:
    void build(const std::string& title, const std::string& message);
    std::shared_ptr<UILabel> messageLabel_;
    std::vector<Button> buttons_;
    std::vector<std::shared_ptr<UIButton>> buttonViews_;
    bool targetsAdded_ = false;
};
