/*
 * Covers its area with a half-transparent mask and keeps a 150 x 100 card in the centre, with a
 * spinner above a fixed caption. The constructor builds the tree and starts the spinner; layout
 * recentres the card for the current bounds, and removal from the superview stops the spinner.
 */
#include "JQUI/Feedback/JQControllerImageUploadingView.h"

#include "JQStyle/JQStylePaletteColor.h"
#include "LWCommonUtility/UIView+LWFrame.h"

OBJC_REGISTER(JQControllerImageUploadingView);

JQControllerImageUploadingView::JQControllerImageUploadingView(CGRect frame) : UIView(frame) {
    setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::blackmask).colorWithAlphaComponent(0.5));

    indicatorContainerView_ = std::make_shared<UIView>(CGRectMake(0, 0, 150, 100));
    indicatorContainerView_->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::white));
    indicatorContainerView_->layer()->setCornerRadius(2);
    addSubview(indicatorContainerView_);

    activityIndicator_ = std::make_shared<OVKSNBActivityIndicatorView>(CGRectMake(0, 0, 18, 18));
    activityIndicator_->setColor(JQStylePaletteColor(&JQStyleConfiguration::brand));
    activityIndicator_->setLineWidth(1.5);
    indicatorContainerView_->addSubview(activityIndicator_);

    tipLabel_ = std::make_shared<UILabel>();
    tipLabel_->setTextColor(JQStylePaletteColor(&JQStyleConfiguration::gray1));
    tipLabel_->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::white));
    indicatorContainerView_->addSubview(tipLabel_);

    activityIndicator_->startAnimating();
}

void JQControllerImageUploadingView::layoutSubviews() {
    UIView::layoutSubviews();
    lw_setSize(*indicatorContainerView_, CGSizeMake(150, 100));
    indicatorContainerView_->setCenter(CGPointMake(lw_width(*this) / 2, lw_height(*this) / 2));
    // 75 is half the card's width: spinner and label are placed in the card's coordinates, not the
    // overlay's.
    lw_setMiddleX(*activityIndicator_, 75);
    lw_setY(*activityIndicator_, 20);
    tipLabel_->setText("正在上传");
    tipLabel_->sizeToFit();
    lw_setMiddleX(*tipLabel_, 75);
    const CGFloat spinnerBottom = lw_bottom(*activityIndicator_);
    // Centres the label in the space under the spinner. With the spinner ending at 38 and a label
    // 20 high, y is (100 - 38 - 20) / 2 + 38 = 59.
    lw_setY(*tipLabel_, (lw_height(*indicatorContainerView_) - spinnerBottom - lw_height(*tipLabel_)) / 2 + spinnerBottom);
}

void JQControllerImageUploadingView::willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) {
    UIView::willMoveToSuperview(newSuperview);
    // A null superview means removal. Adding the view again doesn't restart the spinner here.
    if (!newSuperview) activityIndicator_->stopAnimating();
}
