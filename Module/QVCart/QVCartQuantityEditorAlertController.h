// Holds the quantity panel over a dimmed screen (black at 60 %), centred,
// its top at the navigation bar's height + 128. "取消" runs cancelBlock,
// "确定" runs confirmBlock with the number, carried as a 32-bit integer
// (held to that range rather than wrapped).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "QVCart/QVCartQuantityEditorAlertView.h"
#include "UIKit/UIViewController.h"

class QVCartQuantityEditorAlertController : public UIViewController, public QVCartQuantityEditorAlertViewDelegate {
    OBJC_CLASS(QVCartQuantityEditorAlertController, UIViewController)
public:
    static std::shared_ptr<QVCartQuantityEditorAlertController> initWithNumber(int64_t number);

    int64_t number = 0;
    std::function<void()> cancelBlock;
    std::function<void(int32_t number)> confirmBlock;
    const std::shared_ptr<QVCartQuantityEditorAlertView>& quantityEditorAlertView() const { return alertView_; }

    void didClickCancelBtn() override;
    void didClickConfirmBtn(int64_t number) override;

private:
    std::shared_ptr<QVCartQuantityEditorAlertView> alertView_;
};
