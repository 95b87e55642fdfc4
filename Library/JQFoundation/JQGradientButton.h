// A (custom) button whose own layer is a gradient layer: the gradient fills
// the button behind its title and image and follows its size. It is
// coloured through setStartColor (UIView+JQUtil.h).
#pragma once

#include <memory>

#include "UIKit/CAGradientLayer.h"
#include "UIKit/CALayer.h"
#include "UIKit/UIButton.h"

class JQGradientButton : public UIButton {
    OBJC_CLASS(JQGradientButton, UIButton)
public:
    JQGradientButton();
    explicit JQGradientButton(CGRect frame);
    // The button's own layer as the gradient layer it is.
    std::shared_ptr<CAGradientLayer> gradientLayer() const;
};
