/*
 * Keeps the dash settings in the view and copies them into one shape layer at each layout pass.
 * The constructors only store the values and attach the layer, so the layer has no path until
 * layoutSubviews has run. The setters ask for a new layout because that is the one place where the
 * values reach the layer.
 */
#include "JQUI/Views/JQDashedLineView.h"

#include "JQStyle/JQStylePaletteColor.h"
#include "JQUI/Support/JQUIDrawing.h"

OBJC_REGISTER(JQDashedLineView);

JQDashedLineView::JQDashedLineView(CGRect frame) : JQDashedLineView(frame, 0, 0, std::nullopt) {}

JQDashedLineView::JQDashedLineView(CGRect frame, double segmentLength, double spaceLength, std::optional<UIColor> color)
    : UIView(frame), segmentLength_(segmentLength), spaceLength_(spaceLength), dashColor_(std::move(color)) {
    setBackgroundColor(UIColor::clearColor());
    setClipsToBounds(true);
    dashedLineLayer_ = CAShapeLayer::layer();
    layer()->addSublayer(dashedLineLayer_);
}

std::shared_ptr<JQDashedLineView> JQDashedLineView::jq_dashedLine() {
    const CGFloat pixel = jqui::hairline();
    return std::make_shared<JQDashedLineView>(CGRectMake(0, 0, pixel, pixel), 2.5, 1.5,
                                              JQStylePaletteColor(&JQStyleConfiguration::separatorLine));
}

std::shared_ptr<JQDashedLineView> JQDashedLineView::jq_whiteDashedLine() {
    const CGFloat pixel = jqui::hairline();
    return std::make_shared<JQDashedLineView>(
        CGRectMake(0, 0, pixel, pixel), 4, 2,
        JQStylePaletteColor(&JQStyleConfiguration::white).colorWithAlphaComponent(0.5));
}

void JQDashedLineView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    dashedLineLayer_->setFrame(b);
    CGPath path;
    path.moveTo(CGPointMake(0, 0));
    path.lineTo(CGPointMake(0, b.size.height));
    dashedLineLayer_->path = path;
    // The stroke is centred on x = 0 and so covers -0.5 to 0.5; clipping to the bounds leaves at
    // most half a point visible.
    dashedLineLayer_->lineWidth = 1;
    dashedLineLayer_->lineDashPattern = {segmentLength_, spaceLength_};
    // Without a colour the layer has no stroke, so no line shows.
    dashedLineLayer_->strokeColor = dashColor_ ? std::optional<CGColor>(dashColor_->CGColor()) : std::nullopt;
    dashedLineLayer_->fillColor = std::nullopt;
}
