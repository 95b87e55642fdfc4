// The card of the cashier's alerts. Built from a frame alone it is the card
// saying WeChat is missing (the cashier's is 330 × 124): the message in the
// top 72 points, and below a grey area showing as a line, one white button
// "确定" (tag 11) filling the bottom 49 points. The bank page builds one with
// a title, a message and buttons of its own side by side.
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
