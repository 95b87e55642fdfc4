// A label whose fitted and intrinsic width is widened by a fixed amount.
#pragma once

#include "UIKit/UILabel.h"

class JQExtraPaddingLabel : public UILabel {
    OBJC_CLASS(JQExtraPaddingLabel, UILabel)
public:
    using UILabel::UILabel;
    double extraPaddingWidth() const { return extraPaddingWidth_; }
    void setExtraPaddingWidth(double w) { extraPaddingWidth_ = w; invalidateIntrinsicContentSize(); }
    CGSize intrinsicContentSize() const override;
    CGSize sizeThatFits(CGSize size) const override;

private:
    double extraPaddingWidth_ = 0;
};
