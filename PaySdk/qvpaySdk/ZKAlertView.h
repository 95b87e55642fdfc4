// An overlay on the key window that dims the screen and shows a card: a
// bottom sheet (type 1) sliding up, or a pop-up in the centre.
#pragma once

#include <memory>

#include "UIKit/UIView.h"
#include "qvpaySdk/QVPayExport.h"

class QVPAY_EXPORT ZKAlertView : public UIView {
    OBJC_CLASS(ZKAlertView, UIView)
public:
    ZKAlertView();

    unsigned long type = 0;
    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    void setContentView(const std::shared_ptr<UIView>& contentView);
    bool hiddenWhenTapBG() const { return hiddenWhenTapBG_; }
    void setHiddenWhenTapBG(bool hidden);
    const std::shared_ptr<UIView>& bgView();

    void show();
    void hide();
    // The alert on screen, if any (the cashier shows one at a time).
    static std::shared_ptr<ZKAlertView> kvShown();

    // The background's tap: hides the alert when hiddenWhenTapBG is set.
    void tapBackground(const id& sender);

private:
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UIView> bgView_;
    bool hiddenWhenTapBG_ = false;
};
