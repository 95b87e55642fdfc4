// A label that draws its text inside insets.
#pragma once

#include "UIKit/UILabel.h"

class JQCustomLabel : public UILabel {
    OBJC_CLASS(JQCustomLabel, UILabel)
public:
    using UILabel::UILabel;
    UIEdgeInsets textInsets() const { return textInsets_; }
    void setTextInsets(UIEdgeInsets insets) { textInsets_ = insets; setNeedsDisplay(); }
    // The rectangle the text is drawn in: the bounds inset by textInsets.
    CGRect kvTextDrawingRect(CGRect rect) const;
    // Only the drawing moves: the fitting size stays the platform's.
    void drawTextInRect(CGRect rect) override;

private:
    UIEdgeInsets textInsets_{};
};
