#include "JQUI/Feedback/JQLoadMoreView.h"

OBJC_REGISTER(JQLoadMoreView);

namespace {
constexpr CGFloat kFooterHeight = 49;
constexpr CGFloat kSpinnerTop = 15;
}  // namespace

void JQLoadMoreView::loadSubViews() {
    // Made without a frame, the footer takes the scroll view's width (a
    // side panel its height) so that the spinner sits in the middle.
    if (CGRectIsEmpty(frame())) {
        if (auto scrollView = this->scrollView()) {
            const CGSize size = scrollView->bounds().size;
            setFrame(refreshDirection() == MSRefreshDirectionRight ? CGRectMake(0, 0, kFooterHeight, size.height)
                                                                    : CGRectMake(0, 0, size.width, kFooterHeight));
        }
    }
    containerView_ = std::make_shared<UIView>();
    addSubview(containerView_);
    // Brand colour, line width 1.5, 18 x 18 (not scaled); still until state 2.
    activityIndicator_ = OVKSNBActivityIndicatorView::jq_indicator();
    containerView_->addSubview(activityIndicator_);
}

void JQLoadMoreView::layoutSubviews() {
    LWBottomRightRefreshView::layoutSubviews();
    if (!activityIndicator_) return;
    const CGSize spinner = activityIndicator_->frame().size;
    activityIndicator_->setFrame(CGRectMake(0, 0, spinner.width, spinner.height));
    const CGRect b = bounds();
    containerView_->setFrame(
        CGRectMake(CGRectGetMidX(b) - spinner.width / 2, b.origin.y + kSpinnerTop, spinner.width, spinner.height));
}

void JQLoadMoreView::refreshStateChanged(long state) {
    if (!activityIndicator_) return;
    if (state == LWRefreshStateRefreshing) activityIndicator_->startAnimating();
    else if (state == LWRefreshStateEnded) activityIndicator_->stopAnimating();
}
