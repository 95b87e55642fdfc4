/*
 * Keeps one shape layer in the view and rebuilds its path from the bounds at each layout pass, so
 * the triangle follows the view's size. The fill colour is set once, in the constructor.
 */
#include "JQUI/Views/JQTriangleView.h"

OBJC_REGISTER(JQTriangleView);

JQTriangleView::JQTriangleView(CGRect frame) : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    triangleLayer_ = CAShapeLayer::layer();
    triangleLayer_->fillColor = UIColor::whiteColor().CGColor();
    layer()->addSublayer(triangleLayer_);
}

void JQTriangleView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    triangleLayer_->setFrame(b);
    CGPath path;
    path.moveTo(CGPointMake(0, b.size.height));
    path.lineTo(CGPointMake(b.size.width / 2, 0));
    path.lineTo(CGPointMake(b.size.width, b.size.height));
    path.close();
    triangleLayer_->path = path;
}
