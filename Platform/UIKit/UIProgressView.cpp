/*
 * Draws progress as a subview laid over the view's own background, which serves as the track.
 * Setters store the value and layoutSubviews derives the fill's width from it, so a change of
 * bounds keeps the proportion: 0.25 of 200 points is 50.
 */
#include "UIKit/UIProgressView.h"

#include <algorithm>
#include <cmath>

OBJC_REGISTER(UIProgressView);

UIProgressView::UIProgressView(CGRect frame) : UIView(frame), fill_(std::make_shared<UIView>()) {
    progressTint_ = UIColor::colorWithRed(0, 122 / 255.0, 1, 1);
    fill_->setBackgroundColor(progressTint_);
    addSubview(fill_);
    setNeedsLayout();
}

void UIProgressView::setProgressAnimated(float progress, bool animated) {
    // NaN is caught separately because clamp's comparisons are false for it and would let it
    // through.
    progress_ = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
    if (animated) {
        UIView::animateWithDuration(0.25, [this] { layoutSubviews(); });
    } else {
        layoutSubviews();
    }
}

void UIProgressView::setProgressTintColor(std::optional<UIColor> color) {
    progressTint_ = std::move(color);
    fill_->setBackgroundColor(progressTint_);
}

void UIProgressView::setTrackTintColor(std::optional<UIColor> color) {
    trackTint_ = std::move(color);
    setBackgroundColor(trackTint_);
}

void UIProgressView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    fill_->setFrame(CGRectMake(0, 0, b.size.width * progress_, b.size.height));
}
