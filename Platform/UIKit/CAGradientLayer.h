// Layers that draw a colour gradient over their bounds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "UIKit/CALayer.h"

inline const char* const kCAGradientLayerAxial = "axial";
inline const char* const kCAGradientLayerRadial = "radial";

class CAGradientLayer : public CALayer {
    OBJC_CLASS(CAGradientLayer, CALayer)
public:
    static std::shared_ptr<CAGradientLayer> layer() { return std::make_shared<CAGradientLayer>(); }
    std::vector<CGColor> colors;
    // Stops in 0...1, one per colour; empty: evenly spread.
    std::vector<CGFloat> locations;
    // In the unit square of the layer's bounds.
    CGPoint startPoint{0.5, 0};
    CGPoint endPoint{0.5, 1};
    std::string type = kCAGradientLayerAxial;
};
