// The UI library's text field: its clear button sits a little further left.
#pragma once

#include "UIKit/UITextField.h"

class JQTextField : public UITextField {
    OBJC_CLASS(JQTextField, UITextField)
public:
    using UITextField::UITextField;
    // The platform's rect moved left by JQScaledSize(3.5).
    CGRect clearButtonRectForBounds(CGRect bounds) const override;
};
