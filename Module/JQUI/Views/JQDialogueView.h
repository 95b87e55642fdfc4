// A speech bubble: a rounded body with a small right-angled arrow at the
// bottom centre, filled with bgColor, drawn by a shape layer.
#pragma once

#include <memory>

#include "UIKit/CALayer.h"
#include "Graphics/CGPath.h"
#include "UIKit/UIView.h"
#include "UIKit/CAShapeLayer.h"

class JQDialogueView : public UIView {
    OBJC_CLASS(JQDialogueView, UIView)
public:
    JQDialogueView() : JQDialogueView(CGRectZero) {}
    explicit JQDialogueView(CGRect frame);

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r);
    double arrowHeight() const { return arrowHeight_; }
    void setArrowHeight(double a);
    const UIColor& bgColor() const { return bgColor_; }
    void setBgColor(UIColor c);

    // The bubble's outline for the current bounds.
    CGPath bubblePath() const;
    const std::shared_ptr<CAShapeLayer>& bubbleLayer() const { return bubbleLayer_; }
    void layoutSubviews() override;

private:
    void redrawBubble();
    double cornerRadius_ = 4;
    double arrowHeight_ = 4;
    UIColor bgColor_;
    std::shared_ptr<CAShapeLayer> bubbleLayer_;
};
