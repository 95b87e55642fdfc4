/*
 * Builds a ripple effect entirely from layers and animations, with no timer or drawing code. The
 * constructor places one wave layer inside a replicator and lays the disc over it. Positions are
 * computed once from the initial bounds, and no later layout moves them.
 */
#include "JQUI/Capture/JQVideoCapturingButtonView.h"

#include <cstdio>

#include "Graphics/CGPath.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "UIKit/CAAnimationGroup.h"
#include "UIKit/CABasicAnimation.h"
#include "UIKit/CAMediaTimingFunction.h"

OBJC_REGISTER(JQVideoCapturingButtonView);

JQVideoCapturingButtonView::JQVideoCapturingButtonView(CGRect frame) : UIView(frame) {
    const CGRect b = bounds();
    replicatorLayer_ = CAReplicatorLayer::layer();
    replicatorLayer_->setFrame(b);
    replicatorLayer_->setBackgroundColor(JQStylePaletteColor("clear").CGColor());
    replicatorLayer_->setInstanceCount(20);
    // Copies start at 0, 1, 2 and so on up to 19 seconds, so rings are still starting throughout a
    // 10 s recording.
    replicatorLayer_->setInstanceDelay(1.0);
    auto wave = waveLayer();
    wave->setPosition(
        CGPointMake(CGRectGetMidX(replicatorLayer_->bounds()), CGRectGetMidY(replicatorLayer_->bounds())));
    replicatorLayer_->addSublayer(wave);
    layer()->addSublayer(replicatorLayer_);

    circleLayer_ = std::make_shared<CALayer>();
    circleLayer_->setBackgroundColor(JQStylePaletteColor("white").CGColor());
    circleLayer_->setBounds(CGRectMake(0, 0, 50, 50));
    circleLayer_->setCornerRadius(25);
    circleLayer_->setPosition(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)));
    // Added after the replicator so that the disc covers the resting rings.
    layer()->addSublayer(circleLayer_);
}

JQVideoCapturingButtonView::~JQVideoCapturingButtonView() {
    // The system console, outside the logging framework.
    std::fprintf(stderr, "%s:%s: dealloced.\n", className().c_str(), "dealloc");
}

std::shared_ptr<CAShapeLayer> JQVideoCapturingButtonView::waveLayer() const {
    const CGRect outer = CGRectMake(0, 0, 79, 79);
    // 19 points off each side: 79 - 38 = 41.
    const CGRect inner = CGRectInset(outer, 19, 19);
    auto wave = std::make_shared<CAShapeLayer>();
    // The bounds start at (19, 19), not at zero, so they share the centre (39.5, 39.5) with both
    // ellipses; the ring therefore grows evenly around the layer's position.
    wave->setBounds(inner);
    wave->lineWidth = 6;
    wave->strokeColor = JQStylePaletteColor("white").colorWithAlphaComponent(0.3).CGColor();
    wave->fillColor = JQStylePaletteColor("clear").CGColor();
    wave->path = CGPathCreateWithEllipseInRect(inner, nullptr);

    auto grow = CABasicAnimation::animationWithKeyPath("path");
    grow->setFromValue(CGPathCreateWithEllipseInRect(inner, nullptr));
    grow->setToValue(CGPathCreateWithEllipseInRect(outer, nullptr));
    grow->setDuration(2.4);
    auto opacity = CABasicAnimation::animationWithKeyPath("opacity");
    opacity->setFromValue(1.0);
    opacity->setToValue(0.0);
    // Counted from the start of the group: 1.6 + 0.8 = 2.4, so the fade ends together with the
    // growth.
    opacity->setBeginTime(1.6);
    opacity->setDuration(0.8);
    auto group = std::make_shared<CAAnimationGroup>();
    group->setAnimations({grow, opacity});
    // Longer than the 2.4 s its animations need; for the rest the layer shows its own path and
    // opacity again.
    group->setDuration(12.4);
    group->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseOut));
    group->setRepeatCount(1);
    wave->addAnimation(group, kWaveAimationKey);
    return wave;
}
