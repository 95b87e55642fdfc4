// An overlay on the key window that dims the screen and shows a card: a
// bottom sheet (type 1) sliding up from below the screen, or a pop-up in the
// centre that pops in (scales 0.9, 1.1, 1.0 over 0.3 s). Hiding fades the
// overlay out over 0.25 s and then takes it off the window.
#pragma once

#include <memory>

#include "UIKit/UIView.h"
#include "qvpaySdk/QVPayExport.h"

class QVPAY_EXPORT ZKAlertView : public UIView {
    OBJC_CLASS(ZKAlertView, UIView)
public:
    ZKAlertView();

    unsigned long type() const { return type_; }
    // With content present, type 1 places it as a sheet at once.
    void setType(unsigned long type);
    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    void setContentView(const std::shared_ptr<UIView>& contentView);
    bool hiddenWhenTapBG() const { return hiddenWhenTapBG_; }
    void setHiddenWhenTapBG(bool hidden);
    const std::shared_ptr<UIView>& bgView();

    // The overlay joins the key window here (a view knows itself by
    // reference only once it is owned, not while it is being made).
    void show();
    void hide();
    // The alert on the window, if any (the cashier shows one at a time),
    // until its hiding has finished.
    static std::shared_ptr<ZKAlertView> kvShown();

    // The background's tap: hides the alert when hiddenWhenTapBG is set.
    void tapBackground(const id& sender);

private:
    void placeAsSheet();
    unsigned long type_ = 0;
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UIView> bgView_;
    bool hiddenWhenTapBG_ = false;
};
