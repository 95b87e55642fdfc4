/*
 * Draws a ring of spokes once and lets a layer animation turn the picture, so spinning needs no
 * redraw per step. Starting shows the view and adds the animation under a fixed key; stopping
 * removes it by that key and hides the view if so configured. Style and colour feed the drawing,
 * and the style alone decides the natural size.
 */
#include "UIKit/UIActivityIndicatorView.h"

#include <cmath>

#include "Graphics/CGContext.h"
#include "UIKit/CAKeyframeAnimation.h"

namespace {
const char* const kSpinKey = "kv.activityIndicator.spin";
}

OBJC_REGISTER(UIActivityIndicatorView);

UIActivityIndicatorView::UIActivityIndicatorView() : UIActivityIndicatorView(UIActivityIndicatorViewStyle::White) {}

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style) : style_(style) {
    // The style is already set by the initializer list, which sizeThatFits relies on; it ignores
    // the size passed in.
    const CGSize s = sizeThatFits(CGSizeZero);
    setFrame(CGRectMake(0, 0, s.width, s.height));
    setHidden(true);
}

UIActivityIndicatorView::UIActivityIndicatorView(CGRect frame) : UIView(frame) { setHidden(true); }

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style) {
    style_ = style;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // While the indicator spins it stays visible, and the new setting takes effect when
    // stopAnimating reads it.
    if (!animating_) setHidden(hides);
}

void UIActivityIndicatorView::startAnimating() {
    if (animating_) return;
    animating_ = true;
    setHidden(false);
    // One turn a second, in twelve steps, for as long as it runs.
    auto spin = CAKeyframeAnimation::animationWithKeyPath("transform.rotation.z");
    std::vector<CAValue> angles;
    // Step 3 gives a quarter turn, and the last value, a full turn, looks the same as the first.
    for (int i = 0; i <= 12; ++i) angles.emplace_back(2 * M_PI * i / 12.0);
    spin->setValues(std::move(angles));
    spin->setCalculationMode(kCAAnimationDiscrete);
    spin->setDuration(1);
    spin->setRepeatCount(HUGE_VALF);
    layer()->addAnimation(spin, kSpinKey);
    setNeedsDisplay();
}

void UIActivityIndicatorView::stopAnimating() {
    if (animating_) layer()->removeAnimationForKey(kSpinKey);
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
    setNeedsDisplay();
}

void UIActivityIndicatorView::drawRect(CGRect rect) {
    auto c = UIGraphicsGetCurrentContext();
    if (!c) return;
    const CGRect b = bounds();
    const bool light = style_ == UIActivityIndicatorViewStyle::White || style_ == UIActivityIndicatorViewStyle::WhiteLarge;
    // A colour set explicitly wins over the one the style implies.
    const UIColor base = color_.value_or(light ? UIColor::whiteColor() : UIColor::grayColor());
    const CGFloat cx = CGRectGetMidX(b), cy = CGRectGetMidY(b);
    const CGFloat outer = std::min(b.size.width, b.size.height) / 2;
    // At 20 x 20 the spokes run from 4.5 to 10 points off the centre and are 1.8 wide.
    const CGFloat inner = outer * 0.45;
    CGContextSetLineWidth(c, std::max<CGFloat>(1.5, outer * 0.18));
    CGContextSetLineCap(c, kCGLineCapRound);
    // Twelve spokes, fading behind the leading one.
    for (int i = 0; i < 12; ++i) {
        // Spoke 0 points straight up and spoke 3 to the right, since y grows downwards. Opacity
        // climbs from 0.25 at spoke 0 to 1 at spoke 11.
        const double angle = -M_PI / 2 + 2 * M_PI * i / 12.0;
        CGContextSetStrokeColorWithColor(c, base.colorWithAlphaComponent(0.25 + 0.75 * i / 11.0).CGColor());
        CGContextBeginPath(c);
        CGContextMoveToPoint(c, cx + inner * std::cos(angle), cy + inner * std::sin(angle));
        CGContextAddLineToPoint(c, cx + outer * std::cos(angle), cy + outer * std::sin(angle));
        CGContextStrokePath(c);
    }
}

CGSize UIActivityIndicatorView::sizeThatFits(CGSize) const {
    const bool large = style_ == UIActivityIndicatorViewStyle::WhiteLarge || style_ == UIActivityIndicatorViewStyle::Large;
    return large ? CGSizeMake(37, 37) : CGSizeMake(20, 20);
}
