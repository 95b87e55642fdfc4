/*
 * Ties the scroll view's pull and refresh states to the box animation. While pulling,
 * refreshPercentChanged turns the offset into the opening progress; on refreshing,
 * refreshStateChanged notes the time and starts the loop. endRefresh reads that time to decide
 * whether the end may go through at once or has to wait.
 */
#include "JQUI/Feedback/JQRefreshView.h"

#include <algorithm>

#include "Dispatch/Dispatch.h"
#include "Dispatch/KVClock.h"

OBJC_REGISTER(JQRefreshView);
OBJC_REGISTER(JQSkinRefreshView);

void JQRefreshView::loadSubViews() {
    animationView_ = std::make_shared<JQBoxRefreshAnimationView>(0, CGRectZero);
    addSubview(animationView_);
}

void JQSkinRefreshView::loadSubViews() {
    // Replaces the base version without calling it, since that would add a second animation view.
    // The first argument is the sole difference between the two.
    animationView_ = std::make_shared<JQBoxRefreshAnimationView>(1, CGRectZero);
    addSubview(animationView_);
}

void JQRefreshView::layoutSubviews() {
    const auto scroller = scrollView();
    // The bounds are set first because the next line centres the 96-point artwork on their width.
    setBounds(CGRectMake(0, 0, scroller ? scroller->frame().size.width : bounds().size.width, kHeight));
    animationView_->setFrame(CGRectMake(bounds().size.width / 2 - 48, 92 - 80, 96, 80));
    LWTopLeftRefreshView::layoutSubviews();
}

void JQRefreshView::refreshStateChanged(long state) {
    if (state == LWRefreshStateRefreshing) {
        startAnimationTime_ = KVClock::wallNow();
        animationView_->startLoadingAnimation();
    } else if (state == LWRefreshStateEnded) {
        animationView_->endLoadingAnimation();
    }
}

void JQRefreshView::refreshPercentChanged(double, CGFloat offset, long) {
    const auto scroller = scrollView();
    if (!scroller) return;
    const CGFloat top = scroller->contentInset().top;
    if (offset > top) return;
    // The lids start to open 30 points past the top inset and are fully open
    // at the refreshable inset (30 + 73).
    const CGFloat start = -30 - top;
    // With a top inset of 88, start is -118: an offset of -154.5 gives 36.5 / 73 = 0.5, and
    // anything from -191 down is held at 1.
    const double progress = offset > start ? 0 : std::min((start - offset) / 73.0, 1.0);
    animationView_->setProgress(progress);
}

void JQRefreshView::endRefresh(bool animated) {
    const double elapsed = KVClock::wallNow() - startAnimationTime_;
    // Before the first refresh the start time is 0, so the elapsed time is huge and the end is
    // immediate.
    if (elapsed > kMinimumLoadingTime) {
        LWTopLeftRefreshView::endRefresh(animated);
        return;
    }
    auto self = std::static_pointer_cast<JQRefreshView>(shared_from_this());  // held until the end runs
    // An end asked for after 0.3 s is delayed by the remaining 0.6 s. The base method is called
    // directly, so the time is not checked again.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>((kMinimumLoadingTime - elapsed) * 1e9)),
                   dispatch_get_main_queue(), [self, animated] { self->LWTopLeftRefreshView::endRefresh(animated); });
}
