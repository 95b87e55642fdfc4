// A label that draws its text inside insets.
#pragma once

#include "UILabel.h"

class JQCustomLabel : public UILabel {
    OBJC_CLASS(JQCustomLabel, UILabel)
public:
    using UILabel::UILabel;
    UIEdgeInsets textInsets() const { return textInsets_; }
    void setTextInsets(UIEdgeInsets insets) { textInsets_ = insets; setNeedsDisplay(); }
    // The rectangle the text is drawn in: the bounds inset by textInsets.
    CGRect kvTextDrawingRect(CGRect rect) const;
    CGRect textRectForBounds(CGRect bounds, size_t numberOfLines) const override;

private:
    UIEdgeInsets textInsets_{};
};
