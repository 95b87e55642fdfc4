/*
 * Draws a count badge from a label over two images and keeps the three centred on one point. Text
 * and font changes both pass through adjustWidths, which fits the label, may widen the images and
 * centres everything again. The padding setters compute widths from the current frames, so set the
 * text first, then the text padding, then the inner padding.
 */
#include "LWUI/Badge/LWBadgeTextView.h"

#include "Foundation/NSString.h"

OBJC_REGISTER(LWBadgeTextView);

namespace {

void setWidth(UIView& view, CGFloat width) {
    CGRect f = view.frame();
    f.size.width = width;
    view.setFrame(f);
}

}  // namespace

LWBadgeTextView::LWBadgeTextView(CGRect frame) : UIView(frame) { loadSubViews(); }

void LWBadgeTextView::loadSubViews() {
    outerImageView_ = std::make_shared<UIImageView>();
    // The order of adding is the stacking order: outer image, inner image, then text on top.
    addSubview(outerImageView_);
    innerImageView_ = std::make_shared<UIImageView>();
    addSubview(innerImageView_);
    textLabel_ = std::make_shared<UILabel>();
    textLabel_->setBackgroundColor(UIColor::clearColor());
    textLabel_->setTextColor(UIColor::whiteColor());
    textLabel_->setFont(UIFont::boldSystemFontOfSize(12));
    textLabel_->setTextAlignment(NSTextAlignmentCenter);
    addSubview(textLabel_);
}

void LWBadgeTextView::setText(const std::string& text) {
    // The old length must be read before the label takes the new text.
    previousLength_ = NSStringToUTF16(textLabel_->text()).size();
    currentLength_ = NSStringToUTF16(text).size();
    textLabel_->setText(text);
    adjustWidths();
}

void LWBadgeTextView::setTextFontSize(const UIFont& font) {
    textLabel_->setFont(font);
    adjustWidths();
}

void LWBadgeTextView::adjustWidths() {
    textLabel_->sizeToFit();
    // With an increment of 6, going from "9" to "10" adds 6 to both images, and "100" to "5" takes
    // away 12.
    if (needWidthIncrement_ && previousLength_ >= 1) {
        const CGFloat change =
            incrementWidth_ * (static_cast<CGFloat>(currentLength_) - static_cast<CGFloat>(previousLength_));
        setWidth(*innerImageView_, innerImageView_->frame().size.width + change);
        setWidth(*outerImageView_, outerImageView_->frame().size.width + change);
    }
    centreSubviews();
}

void LWBadgeTextView::setTextPadding(CGFloat padding) {
    textPadding_ = padding;
    // A label 14 wide with padding 4 gives 14 + 8 = 22.
    setWidth(*outerImageView_, textLabel_->frame().size.width + 2 * padding);
    setWidth(*this, outerImageView_->frame().size.width);
}

void LWBadgeTextView::setInnerImageViewPadding(CGFloat padding) {
    innerImageViewPadding_ = padding;
    setWidth(*innerImageView_, outerImageView_->frame().size.width - 2 * padding);
    centreSubviews();
}

void LWBadgeTextView::setCount(unsigned long count) {
    setText(std::to_string(count));
    setHidden(false);
}

void LWBadgeTextView::layoutSubviews() {
    UIView::layoutSubviews();
    centreSubviews();
}

void LWBadgeTextView::centreSubviews() {
    // Uses bounds, not frame, because subview centres are in the badge's own coordinates.
    const CGPoint middle = CGPointMake(bounds().size.width / 2, bounds().size.height / 2);
    textLabel_->setCenter(middle);
    innerImageView_->setCenter(middle);
    outerImageView_->setCenter(middle);
}
