// A plain view whose own layer is a gradient layer, so the gradient fills
// the view and follows its size. It is coloured through setStartColor and
// setColors (UIView+JQUtil.h).
#pragma once

#include <memory>

#include "UIKit/CAGradientLayer.h"
#include "UIKit/CALayer.h"
#include "UIKit/UIView.h"

class JQGradientView : public UIView {
    OBJC_CLASS(JQGradientView, UIView)
public:
    JQGradientView();
    explicit JQGradientView(CGRect frame);
    // The view's own layer as the gradient layer it is.
    std::shared_ptr<CAGradientLayer> gradientLayer() const;
};
