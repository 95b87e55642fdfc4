// A button whose image sits at the right end of its content with the title
// before it.
#pragma once

#include "UIKit/UIButton.h"

class JQButtonWithImage : public UIButton {
    OBJC_CLASS(JQButtonWithImage, UIButton)
public:
    static constexpr CGFloat kImageMargin = 2;
    using UIButton::UIButton;

    CGRect titleRectForContentRect(CGRect contentRect) const override;
    CGRect imageRectForContentRect(CGRect contentRect) const override;
};
