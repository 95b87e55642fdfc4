// A text view that never becomes first responder: tapping it never opens the
// keyboard.
#pragma once

#include "UIKit/UITextView.h"

class JQReadOnlyTextView : public UITextView {
    OBJC_CLASS(JQReadOnlyTextView, UITextView)
public:
    using UITextView::UITextView;
    bool canBecomeFirstResponder() const override { return false; }
};
