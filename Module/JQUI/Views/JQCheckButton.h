// A check box: "address_default_nor" / "cart_radiobtn_selected" images with
// the title 15 pt to their right.
#pragma once

#include "UIKit/UIButton.h"

class JQCheckButton : public UIButton {
    OBJC_CLASS(JQCheckButton, UIButton)
public:
    JQCheckButton() : JQCheckButton(CGRectZero) {}
    explicit JQCheckButton(CGRect frame);

    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;
    CGRect imageRectForContentRect(CGRect contentRect) const override;
    CGRect titleRectForContentRect(CGRect contentRect) const override;
};
