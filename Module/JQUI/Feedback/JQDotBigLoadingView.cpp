/*
 * Shows a card whose height follows its caption, with a picture above and animated dots below. The
 * constructor creates the parts and starts the dots, but the caption has no height and the dots no
 * final place until layoutCard runs, so it has to run after the caption's text is set or changed.
 */
#include "JQUI/Feedback/JQDotBigLoadingView.h"

#include <algorithm>

#include "JQUI/Feedback/JQFeedbackSupport.h"
#include "JQFoundation/JQLayout.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "LWCommonUtility/UIView+LWFrame.h"

// Puts layoutCard under the "sizeToFit" selector, so sending that message to the view arranges the
// card rather than resizing the view.
OBJC_REGISTER(JQDotBigLoadingView,
              [](objc::Class* cls) { cls->addMethod("sizeToFit", &JQDotBigLoadingView::layoutCard); });

JQDotBigLoadingView::JQDotBigLoadingView(CGRect frame) : UIView(frame) {
    containerView_ = jqfeedback::loadingCard(*this, CGSizeMake(JQScaledSize(120), JQScaledSize(116)));

    loading_ = std::make_shared<UIImageView>(CGRectMake(0, JQScaledSize(13), JQScaledSize(30), JQScaledSize(30)));
    loading_->setImage(UIImage_jq_imageNamed("commodityorder_pay_ic", "JQUI"));
    lw_setMiddleX(*loading_, lw_width(*containerView_) / 2);
    containerView_->addSubview(loading_);

    label_ = jqfeedback::loadingCaption(0);
    label_->setFrame(CGRectMake(JQScaledSize(10), lw_bottom(*loading_) + JQScaledSize(4),
                                lw_width(*containerView_) - JQScaledSize(20), 0));
    containerView_->addSubview(label_);

    dotImgeView_ = std::make_shared<JQAnimatedImageView>(CGRectMake(0, 0, JQScaledSize(24), JQScaledSize(4)));
    containerView_->addSubview(dotImgeView_);
    dotImgeView_->jq_StartAnimatingWithNameTemplate("commodityorder_loading_00%d", 4, false, true, 0.4f);

    setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::clear));
}

JQDotBigLoadingView::~JQDotBigLoadingView() {
    if (dotImgeView_) dotImgeView_->jq_StopAnimating();
}

void JQDotBigLoadingView::layoutCard() {
    lw_setWidth(*label_, lw_width(*containerView_) - JQScaledSize(20));
    // The width is set first because the fitted height depends on where the text wraps.
    label_->UIView::sizeToFit();
    lw_setMiddleX(*label_, lw_width(*containerView_) / 2);
    lw_setY(*dotImgeView_, lw_bottom(*label_) + JQScaledSize(4));
    lw_setMiddleX(*dotImgeView_, lw_width(*containerView_) / 2);
    // Caption, dots and card height each build on the one before, and centring comes last because
    // it needs the final height. With a scale factor of 1 and a caption from 47 to 67, the dots
    // span 71 to 75 and the card is max(84, 85) = 85 high.
    lw_setHeight(*containerView_, std::max(JQScaledSize(84), lw_bottom(*dotImgeView_) + JQScaledSize(10)));
    containerView_->setCenter(CGPointMake(lw_width(*this) / 2, lw_height(*this) / 2));
}

void JQDotBigLoadingView::startAnimating() { dotImgeView_->restartAnimation(); }

void JQDotBigLoadingView::stopAnimating() { dotImgeView_->jq_StopAnimating(); }
