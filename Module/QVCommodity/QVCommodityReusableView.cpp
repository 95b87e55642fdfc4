#include "QVCommodity/QVCommodityReusableView.h"

#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQStyle/UIButton+StyleSpec.h"
#include "JQStyle/UILabel+StyleSpec.h"

OBJC_REGISTER(QVCommodityReusableView);

QVCommodityReusableView::QVCommodityReusableView() {
    setBackgroundColor(JQStyleSpec::colorWithColorCode(JQStyleConfiguration::sharedInstance()->white())
                           .value_or(UIColor::whiteColor()));
    setClipsToBounds(true);
    titleLabel_ = std::make_shared<UILabel>();
    setStyleCodeText(titleLabel_, "16_black_regular", "为您推荐");
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    addSubview(titleLabel_);
    retryButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    retryButton_->setTitle(kRetryTitle, UIControlStateNormal);
    setStyleCode(retryButton_, "14_gray2_regular");
    retryButton_->setHidden(true);
    retryButton_->addActionForControlEvents([this](UIControl&) {
        if (auto retry = retry_) retry();
    }, UIControlEventTouchUpInside);
    addSubview(retryButton_);
}

void QVCommodityReusableView::setRetryAction(std::function<void()> retry) {
    retry_ = std::move(retry);
    retryButton_->setHidden(!retry_);
    titleLabel_->setHidden(static_cast<bool>(retry_));
}

void QVCommodityReusableView::layoutSubviews() {
    UICollectionReusableView::layoutSubviews();
    titleLabel_->setFrame(bounds());
    retryButton_->setFrame(bounds());
}
