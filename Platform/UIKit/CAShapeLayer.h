// Layers that draw a path: filled, stroked, dashed, partly stroked.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Graphics/CGPath.h"
#include "UIKit/CALayer.h"

inline const char* const kCAFillRuleNonZero = "non-zero";
inline const char* const kCAFillRuleEvenOdd = "even-odd";
inline const char* const kCALineCapButt = "butt";
inline const char* const kCALineCapRound = "round";
inline const char* const kCALineCapSquare = "square";
inline const char* const kCALineJoinMiter = "miter";
inline const char* const kCALineJoinRound = "round";
inline const char* const kCALineJoinBevel = "bevel";

class CAShapeLayer : public CALayer {
    OBJC_CLASS(CAShapeLayer, CALayer)
public:
    // Hides CALayer::layer(), so calling it on this class makes a shape layer rather than a plain
    // one.
    static std::shared_ptr<CAShapeLayer> layer() { return std::make_shared<CAShapeLayer>(); }
    // These are plain fields, so writing one only stores the value and starts no implicit action.
    std::optional<CGPath> path;
    // The fill starts black, while the stroke starts with no colour at all.
    std::optional<CGColor> fillColor = UIColor::blackColor().CGColor();
    std::optional<CGColor> strokeColor;
    CGFloat lineWidth = 1;
    std::string fillRule = kCAFillRuleNonZero;
    std::string lineCap = kCALineCapButt;
    std::string lineJoin = kCALineJoinMiter;
    std::vector<CGFloat> lineDashPattern;
    // The defaults 0 and 1 span the whole path; nothing here clamps or orders the two.
    CGFloat strokeStart = 0;
    CGFloat strokeEnd = 1;
};
