// A vertical dashed line down the view's left edge, drawn by a shape layer.
#pragma once

#include <memory>

#include "UIKit/CALayer.h"
#include "UIKit/CAShapeLayer.h"
#include "UIKit/UIView.h"

class JQDashedLineView : public UIView {
    OBJC_CLASS(JQDashedLineView, UIView)
public:
    JQDashedLineView() : JQDashedLineView(CGRectZero) {}
    explicit JQDashedLineView(CGRect frame);
    JQDashedLineView(CGRect frame, double segmentLength, double spaceLength, std::optional<UIColor> color);

    // One pixel wide; 2.5 on, 1.5 off in the separator colour.
    static std::shared_ptr<JQDashedLineView> jq_dashedLine();
    // One pixel wide; 4 on, 2 off in white at alpha 0.5.
    static std::shared_ptr<JQDashedLineView> jq_whiteDashedLine();

    const std::shared_ptr<CAShapeLayer>& dashedLineLayer() const { return dashedLineLayer_; }
    double segmentLength() const { return segmentLength_; }
    void setSegmentLength(double v) { segmentLength_ = v; setNeedsLayout(); }
    double spaceLength() const { return spaceLength_; }
    void setSpaceLength(double v) { spaceLength_ = v; setNeedsLayout(); }
    const std::optional<UIColor>& dashColor() const { return dashColor_; }
    void setDashColor(std::optional<UIColor> c) { dashColor_ = std::move(c); setNeedsLayout(); }

    void layoutSubviews() override;

private:
    std::shared_ptr<CAShapeLayer> dashedLineLayer_;
    double segmentLength_ = 0;
    double spaceLength_ = 0;
    std::optional<UIColor> dashColor_;
};
