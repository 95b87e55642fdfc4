// A label whose own layer is a gradient layer: the gradient fills the label
// behind its text and follows its size. It is coloured through
// setStartColor (UIView+JQUtil.h).
#pragma once

#include <memory>

#include "UIKit/CAGradientLayer.h"
#include "UIKit/CALayer.h"
#include "UIKit/UILabel.h"

class JQGradientLabel : public UILabel {
    OBJC_CLASS(JQGradientLabel, UILabel)
public:
    JQGradientLabel();
    explicit JQGradientLabel(CGRect frame);
    // The label's own layer as the gradient layer it is.
    std::shared_ptr<CAGradientLayer> gradientLayer() const;
};
