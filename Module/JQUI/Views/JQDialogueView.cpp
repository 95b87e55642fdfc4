/*
 * Draws the bubble with one shape layer whose outline is computed from the current bounds, corner
 * radius and arrow height. The constructor, the setters and the layout pass all end in
 * redrawBubble, so the layer's frame, path and fill are updated together. The layer must exist
 * before the first redraw, so the constructor creates it first.
 */
#include "JQUI/Views/JQDialogueView.h"

#include <numbers>

#include "JQStyle/JQStylePaletteColor.h"

OBJC_REGISTER(JQDialogueView);

JQDialogueView::JQDialogueView(CGRect frame)
    : UIView(frame), bgColor_(JQStylePaletteColor(&JQStyleConfiguration::gray2)) {
    setBackgroundColor(UIColor::clearColor());
    bubbleLayer_ = CAShapeLayer::layer();
    layer()->addSublayer(bubbleLayer_);
    redrawBubble();
}

void JQDialogueView::setCornerRadius(double r) {
    cornerRadius_ = r;
    redrawBubble();
}

void JQDialogueView::setArrowHeight(double a) {
    arrowHeight_ = a;
    redrawBubble();
}

void JQDialogueView::setBgColor(UIColor c) {
    bgColor_ = std::move(c);
    redrawBubble();
}

CGPath JQDialogueView::bubblePath() const {
    constexpr double pi = std::numbers::pi;
    const double w = bounds().size.width, h = bounds().size.height;
    const double r = cornerRadius_, a = arrowHeight_;
    CGPath path;
    // Starts at the arrow's tip and runs clockwise on screen. The body stops at h - a to leave
    // room for the arrow: at 100 by 40 with a = 4, the tip is (50, 40), and the arrow's base spans
    // x 46 to 54 at y 36.
    path.moveTo(CGPointMake(w / 2, h));
    path.lineTo(CGPointMake(w / 2 - a, h - a));
    path.lineTo(CGPointMake(r, h - a));
    path.arc(CGPointMake(r, h - a - r), r, pi / 2, pi, true);
    path.lineTo(CGPointMake(0, r));
    path.arc(CGPointMake(r, r), r, pi, 3 * pi / 2, true);
    path.lineTo(CGPointMake(w - r, 0));
    path.arc(CGPointMake(w - r, r), r, 3 * pi / 2, 2 * pi, true);
    path.lineTo(CGPointMake(w, h - a - r));
    path.arc(CGPointMake(w - r, h - a - r), r, 0, pi / 2, true);
    path.lineTo(CGPointMake(w / 2 + a, h - a));
    path.close();
    return path;
}

void JQDialogueView::redrawBubble() {
    bubbleLayer_->setFrame(bounds());
    bubbleLayer_->path = bubblePath();
    bubbleLayer_->fillColor = bgColor_.CGColor();
    bubbleLayer_->strokeColor = std::nullopt;
    setNeedsDisplay();
}

void JQDialogueView::layoutSubviews() {
    UIView::layoutSubviews();
    redrawBubble();
}
