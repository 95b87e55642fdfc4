// A white triangle pointing up, filling the view.
#pragma once

#include <memory>

#include "UIKit/CALayer.h"
#include "UIKit/CAShapeLayer.h"
#include "UIKit/UIView.h"

// Holds the shape layer that carries the triangle. The constructor creates it and layoutSubviews
// gives it its path, so nothing is filled before the first layout.
class JQTriangleView : public UIView {
    OBJC_CLASS(JQTriangleView, UIView)
public:
    JQTriangleView() : JQTriangleView(CGRectZero) {}
    explicit JQTriangleView(CGRect frame);
    void layoutSubviews() override;
    const std::shared_ptr<CAShapeLayer>& triangleLayer() const { return triangleLayer_; }

private:
    std::shared_ptr<CAShapeLayer> triangleLayer_;
};
