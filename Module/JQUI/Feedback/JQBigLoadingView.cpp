/*
 * Builds a card holding a spinner above a caption, and later refits it to the caption's text.
 * Construction creates the parts at their starting sizes; layoutCard has to run after the text or
 * the view's size changes, since nothing here calls it.
 */
#include "JQUI/Feedback/JQBigLoadingView.h"

#include <algorithm>

#include "JQUI/Feedback/JQFeedbackSupport.h"
#include "JQFoundation/JQLayout.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "LWCommonUtility/UIView+LWFrame.h"

OBJC_REGISTER(JQBigLoadingView, [](objc::Class* cls) { cls->addMethod("sizeToFit", &JQBigLoadingView::layoutCard); });

JQBigLoadingView::JQBigLoadingView(CGRect frame) : UIView(frame) {
    loadSubViews();
    setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::clear));
}

void JQBigLoadingView::loadSubViews() {
    containerView_ = jqfeedback::loadingCard(*this, CGSizeMake(JQScaledSize(162), JQScaledSize(116)));

    activityIndicator_ =
        std::make_shared<OVKSNBActivityIndicatorView>(CGRectMake(0, JQScaledSize(24), JQScaledSize(36), JQScaledSize(36)));
    lw_setMiddleX(*activityIndicator_, lw_width(*containerView_) / 2);
    activityIndicator_->setColor(JQStylePaletteColor(&JQStyleConfiguration::white));
    activityIndicator_->setLineWidth(4);
    containerView_->addSubview(activityIndicator_);

    // Height 0 is a placeholder until layoutCard measures the text.
    label_ = jqfeedback::loadingCaption(0);
    label_->setFrame(CGRectMake(JQScaledSize(10), lw_bottom(*activityIndicator_) + JQScaledSize(12),
                                lw_width(*containerView_) - JQScaledSize(20), 0));
    containerView_->addSubview(label_);
}

void JQBigLoadingView::layoutCard() {
    // The caption wraps at the card's inner width, whatever it fitted before.
    lw_setWidth(*label_, lw_width(*containerView_) - JQScaledSize(20));
    label_->UIView::sizeToFit();
    // Fitting may have narrowed the label, so it is centred again.
    lw_setMiddleX(*label_, lw_width(*containerView_) / 2);
    // The 24 covers the 12 gap above the caption and 12 below it. Unscaled, the spinner ends at
    // 60, so a caption of 50 gives 134, while one up to 32 keeps 116.
    lw_setHeight(*containerView_,
                 std::max(JQScaledSize(116), lw_bottom(*activityIndicator_) + lw_height(*label_) + JQScaledSize(24)));
    // Centred last, once the height is final.
    containerView_->setCenter(CGPointMake(lw_width(*this) / 2, lw_height(*this) / 2));
}
