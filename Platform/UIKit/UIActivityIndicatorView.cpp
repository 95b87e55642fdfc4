#include "UIActivityIndicatorView.h"

OBJC_REGISTER(UIActivityIndicatorView);

UIActivityIndicatorView::UIActivityIndicatorView() : UIActivityIndicatorView(UIActivityIndicatorViewStyle::White) {}

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style) : style_(style) {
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
    if (!animating_) setHidden(hides);
}

void UIActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
    setNeedsDisplay();
}

void UIActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
    setNeedsDisplay();
}

CGSize UIActivityIndicatorView::sizeThatFits(CGSize) const {
    const bool large = style_ == UIActivityIndicatorViewStyle::WhiteLarge || style_ == UIActivityIndicatorViewStyle::Large;
    return large ? CGSizeMake(37, 37) : CGSizeMake(20, 20);
}
