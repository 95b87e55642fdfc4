/*
 * Adds a spinner to the state header and footer. In setState the base class changes the state
 * first and the spinner is started or stopped afterwards; in placeSubviews the base sets the
 * frames first, because the spinner's place is worked out from the bounds and text widths.
 * loadingView() builds the spinner on first read, so resetting the field is enough to have it
 * replaced.
 */
#include "QVRefreshView/QVRefreshView.h"

#include <algorithm>

OBJC_REGISTER(QVRefreshView);
OBJC_REGISTER(QVRefreshFooterView);

namespace {

std::shared_ptr<OVKSNBActivityIndicatorView> makeSpinner(UIView& host) {
    auto spinner = std::make_shared<OVKSNBActivityIndicatorView>(CGRectMake(0, 0, 15, 15));
    spinner->setHidesWhenStopped(true);
    spinner->setColor(UIColor::colorWithRed(207 / 255.0, 45 / 255.0, 38 / 255.0, 1));
    host.addSubview(spinner);
    return spinner;
}

// Left of the visible text, one label inset before its start; centred when
// the text is hidden. A spinner placed by constraints is left alone.
void placeSpinner(UIView& host, OVKSNBActivityIndicatorView& spinner, bool textShown, CGFloat textWidth, CGFloat inset) {
    if (!spinner.kvConstraints().empty()) return;
    CGFloat x = host.bounds().size.width / 2;
    // The label is centred, so its text starts half its width left of the middle. In a 375-point
    // host with 100 points of text and an inset of 25, the spinner's centre is at 187.5 - 75 =
    // 112.5.
    if (textShown) x -= inset + textWidth / 2;
    spinner.setCenter(CGPointMake(x, host.bounds().size.height / 2));
}

}  // namespace

std::shared_ptr<QVRefreshView> QVRefreshView::headerWithRefreshingBlock(std::function<void()> block) {
    auto header = std::make_shared<QVRefreshView>();
    header->setRefreshingBlock(std::move(block));
    return header;
}

const std::shared_ptr<OVKSNBActivityIndicatorView>& QVRefreshView::loadingView() {
    if (!loadingView_) loadingView_ = makeSpinner(*this);
    return loadingView_;
}

void QVRefreshView::setActivityIndicatorViewStyle(long) {
    if (loadingView_) loadingView_->removeFromSuperview();
    loadingView_.reset();
    // The layout pass reads loadingView(), which builds and places the new spinner.
    setNeedsLayout();
}

void QVRefreshView::placeSubviews() {
    QVRefreshStateHeader::placeSubviews();
    const bool textShown = !stateLabel()->isHidden();
    CGFloat width = textWidth(stateLabel());
    // The wider of the two texts decides, so the spinner clears both. Reading
    // lastUpdatedTimeLabel() also creates that label, so this header has one from its first layout
    // with the state text shown.
    if (textShown && !lastUpdatedTimeLabel()->isHidden()) width = std::max(width, textWidth(lastUpdatedTimeLabel()));
    placeSpinner(*this, *loadingView(), textShown, width, labelLeftInset());
}

void QVRefreshView::setState(QVRefreshState state) {
    const QVRefreshState old = this->state();
    // Needed here although the base checks too: a repeated idle would otherwise take the branch
    // that stops the spinner at once and cut its fade short.
    if (state == old) return;
    QVRefreshStateHeader::setState(state);
    auto spinner = loadingView();
    if (state == QVRefreshStateIdle) {
        if (old == QVRefreshStateRefreshing) {
            // The completion runs after the 0.4-second fade and must not keep the header alive;
            // the spinner itself is held until then.
            std::weak_ptr<QVRefreshView> weak = std::static_pointer_cast<QVRefreshView>(shared_from_this());
            UIView::animateWithDuration(kSlowAnimationDuration, [spinner] { spinner->setAlpha(0); },
                                        [weak, spinner](bool) {
                                            auto self = weak.lock();
                                            // A refresh that started again during the fade keeps its spinner.
                                            if (!self || self->state() != QVRefreshStateIdle) return;
                                            // Made opaque again for its next use; stopping is what
                                            // hides it now, through hidesWhenStopped.
                                            spinner->setAlpha(1);
                                            spinner->stopAnimating();
                                        });
        } else {
            spinner->stopAnimating();
        }
    } else if (state == QVRefreshStatePulling) {
        spinner->stopAnimating();
    } else if (state == QVRefreshStateRefreshing) {
        // Undoes the transparency of a fade that was still under way when this refresh began.
        spinner->setAlpha(1);
        spinner->startAnimating();
    }
}

std::shared_ptr<QVRefreshFooterView> QVRefreshFooterView::footerWithRefreshingBlock(std::function<void()> block) {
    auto footer = std::make_shared<QVRefreshFooterView>();
    footer->setRefreshingBlock(std::move(block));
    return footer;
}

const std::shared_ptr<OVKSNBActivityIndicatorView>& QVRefreshFooterView::loadingView() {
    if (!loadingView_) loadingView_ = makeSpinner(*this);
    return loadingView_;
}

void QVRefreshFooterView::setActivityIndicatorViewStyle(long) {
    if (loadingView_) loadingView_->removeFromSuperview();
    loadingView_.reset();
    setNeedsLayout();
}

void QVRefreshFooterView::placeSubviews() {
    QVRefreshAutoStateFooter::placeSubviews();
    placeSpinner(*this, *loadingView(), !stateLabel()->isHidden(), textWidth(stateLabel()), labelLeftInset());
}

// Unlike the header, the footer stops its spinner without a fade. The early return keeps a
// repeated state from restarting it.
void QVRefreshFooterView::setState(QVRefreshState state) {
    if (state == this->state()) return;
    QVRefreshAutoStateFooter::setState(state);
    if (state == QVRefreshStateRefreshing) loadingView()->startAnimating();
    else if (state == QVRefreshStateIdle || state == QVRefreshStateNoMoreData) loadingView()->stopAnimating();
}
