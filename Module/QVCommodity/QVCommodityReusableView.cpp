/*
 * Sets up the feed header's single centred title and stretches it over the whole view at each
 * layout pass.
 */
#include "QVCommodity/QVCommodityReusableView.h"

#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQStyle/UILabel+StyleSpec.h"

OBJC_REGISTER(QVCommodityReusableView);

QVCommodityReusableView::QVCommodityReusableView() {
    // Falls back to plain white when the configured colour code yields no colour.
    setBackgroundColor(JQStyleSpec::colorWithColorCode(JQStyleConfiguration::sharedInstance()->white())
                           .value_or(UIColor::whiteColor()));
    setClipsToBounds(true);
    titleLabel_ = std::make_shared<UILabel>();
    setStyleCodeText(titleLabel_, "16_black_regular", "为您推荐");
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    addSubview(titleLabel_);
}

void QVCommodityReusableView::layoutSubviews() {
    UICollectionReusableView::layoutSubviews();
    // Follows the current bounds, as the header's height changes once goods arrive.
    titleLabel_->setFrame(bounds());
}
