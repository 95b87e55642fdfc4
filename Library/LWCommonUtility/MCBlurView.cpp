/*
 * Wraps one blur effect view, hands tint colours through to it and resizes it, along with a mask
 * if one is set, at each layout pass.
 */
#include "LWCommonUtility/MCBlurView.h"

OBJC_REGISTER(MCBlurView);

MCBlurView::MCBlurView(uint64_t style, CGRect frame)
    : UIView(frame),
      style_(style),
      bgView_(std::make_shared<LWBlurEffectView>(style == 1 ? LWBlurEffectView::Style::Dark
                                                            : LWBlurEffectView::Style::ExtraLight)) {
    // Kept clear so that the view's own background does not cover what lies behind it.
    setBackgroundColor(UIColor::clearColor());
    bgView_->setClipsToBounds(true);
    bgView_->setFrame(bounds());
    addSubview(bgView_);
}

std::optional<UIColor> MCBlurView::blurTintColor() const { return bgView_->effectTintColor(); }

void MCBlurView::setBlurTintColor(std::optional<UIColor> color) { bgView_->setEffectTintColor(std::move(color)); }

void MCBlurView::layoutSubviews() {
    UIView::layoutSubviews();
    bgView_->setFrame(bounds());
    if (maskView_) maskView_->setFrame(bounds());
}
