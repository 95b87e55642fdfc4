// A text field whose text starts 10 points further right.
#pragma once

#include "JQUI/Views/JQTextField.h"

class JQShiftTextField : public JQTextField {
    OBJC_CLASS(JQShiftTextField, JQTextField)
public:
    using JQTextField::JQTextField;
    // Both: the platform's editing rect moved 10 points right and made 10
    // points narrower.
    CGRect textRectForBounds(CGRect bounds) const override;
    CGRect editingRectForBounds(CGRect bounds) const override;
};
