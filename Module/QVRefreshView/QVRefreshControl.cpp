/*
 * Turns a scroll view's offset and size changes into refresh states. attachToScrollView observes
 * both values and hands each change to scrollViewContentChanged, where the header or footer picks
 * the next state; setState then updates the text and, for refreshing, runs the block. The header
 * makes room through the top inset during a refresh, the footer through the bottom inset when it
 * is shown or hidden. Neither leaves the refreshing state by itself, so the owner has to end each
 * refresh.
 */
#include "QVRefreshView/QVRefreshControl.h"

#include <algorithm>

#include "Graphics/NSStringDrawing.h"

OBJC_REGISTER(QVRefreshComponent);
OBJC_REGISTER(QVRefreshStateHeader);
OBJC_REGISTER(QVRefreshAutoStateFooter);

QVRefreshComponent::QVRefreshComponent() { setBackgroundColor(UIColor::clearColor()); }

// The scroll view is held weakly and may be gone first; the tokens are given back only if it still
// exists.
QVRefreshComponent::~QVRefreshComponent() {
    if (auto scroll = scrollView_.lock(); scroll && observing_) {
        scroll->removeObserver(offsetToken_);
        scroll->removeObserver(sizeToken_);
    }
}

void QVRefreshComponent::attachToScrollView(const std::shared_ptr<UIScrollView>& scrollView) {
    if (!scrollView) return;
    detachFromScrollView();  // one set of observers, on one scroll view
    scrollView_ = scrollView;
    scrollView->addSubview(self_as<UIView>());
    // shared_from_this needs a shared_ptr that already owns the control, so attaching cannot be
    // done in a constructor. The observers capture it weakly and do not keep it alive.
    std::weak_ptr<QVRefreshComponent> weak = std::static_pointer_cast<QVRefreshComponent>(shared_from_this());
    auto changed = [weak](NSObject& object, const objc::KeyValueChange&) {
        if (auto self = weak.lock()) self->scrollViewContentChanged(dynamic_cast<UIScrollView&>(object));
    };
    offsetToken_ = scrollView->addObserverForKeyPath("contentOffset", changed);
    sizeToken_ = scrollView->addObserverForKeyPath("contentSize", changed);
    observing_ = true;
    // Takes in the offset and size the scroll view already has, since the observers are there for
    // later changes.
    scrollViewContentChanged(*scrollView);
    setNeedsLayout();
}

void QVRefreshComponent::detachFromScrollView() {
    if (auto scroll = scrollView_.lock(); scroll && observing_) {
        scroll->removeObserver(offsetToken_);
        scroll->removeObserver(sizeToken_);
    }
    // Cleared so that neither a second detach nor the destructor removes the same tokens again.
    observing_ = false;
    removeFromSuperview();
}

// A state without a title keeps the text shown before. There is no check for an unchanged state
// here: setting refreshing twice would run the block twice, which the subclasses prevent by
// returning early.
void QVRefreshComponent::setState(QVRefreshState state) {
    state_ = state;
    auto it = titles_.find(state);
    if (it != titles_.end()) stateLabel()->setText(it->second);
    if (state == QVRefreshStateRefreshing) executeRefreshing();
    setNeedsLayout();
}

void QVRefreshComponent::executeRefreshing() {
    if (refreshingBlock_) {
        // Called through a copy, so a block that sets a new refreshing block does not destroy
        // itself while it runs.
        auto block = refreshingBlock_;
        block();
    }
}

const std::shared_ptr<UILabel>& QVRefreshComponent::stateLabel() {
    if (!stateLabel_) {
        stateLabel_ = std::make_shared<UILabel>();
        stateLabel_->setFont(UIFont::boldSystemFontOfSize(14));
        stateLabel_->setTextColor(UIColor::colorWithRed(0.4, 0.4, 0.4, 1));
        stateLabel_->setTextAlignment(NSTextAlignmentCenter);
        addSubview(stateLabel_);
    }
    return stateLabel_;
}

void QVRefreshComponent::setTitleForState(const std::string& title, QVRefreshState state) {
    titles_[state] = title;
    // The other states' titles wait in titles_ until setState reaches them.
    if (state == state_) stateLabel()->setText(title);
}

CGFloat QVRefreshComponent::textWidth(const std::shared_ptr<UILabel>& label) {
    if (!label || label->text().empty()) return 0;
    // The limit is wide enough to measure a short state text without wrapping.
    return label->sizeThatFits(CGSizeMake(10000, 1000)).width;
}

void QVRefreshComponent::layoutSubviews() {
    UIView::layoutSubviews();
    placeSubviews();
}

void QVRefreshComponent::placeSubviews() {}

QVRefreshStateHeader::QVRefreshStateHeader() {
    // The width stays 0 until placeSubviews takes it from the scroll view.
    setFrame(CGRectMake(0, -kHeight, 0, kHeight));
    setTitleForState("下拉可以刷新", QVRefreshStateIdle);
    setTitleForState("松开立即刷新", QVRefreshStatePulling);
    setTitleForState("正在刷新数据中...", QVRefreshStateRefreshing);
}

const std::shared_ptr<UILabel>& QVRefreshStateHeader::lastUpdatedTimeLabel() {
    if (!lastUpdatedTimeLabel_) {
        lastUpdatedTimeLabel_ = std::make_shared<UILabel>();
        lastUpdatedTimeLabel_->setFont(UIFont::boldSystemFontOfSize(14));
        lastUpdatedTimeLabel_->setTextColor(UIColor::colorWithRed(0.4, 0.4, 0.4, 1));
        lastUpdatedTimeLabel_->setTextAlignment(NSTextAlignmentCenter);
        addSubview(lastUpdatedTimeLabel_);
    }
    return lastUpdatedTimeLabel_;
}

void QVRefreshStateHeader::placeSubviews() {
    auto scroll = scrollView();
    if (scroll) setFrame(CGRectMake(0, -kHeight, scroll->bounds().size.width, kHeight));
    const CGRect b = bounds();
    // Tests the field, not the getter, which would create the label. Without a visible time label
    // the state text gets all 54 points; otherwise each label gets 27.
    if (!lastUpdatedTimeLabel_ || lastUpdatedTimeLabel_->isHidden()) {
        stateLabel()->setFrame(b);
    } else {
        stateLabel()->setFrame(CGRectMake(0, 0, b.size.width, b.size.height / 2));
        lastUpdatedTimeLabel_->setFrame(CGRectMake(0, b.size.height / 2, b.size.width, b.size.height / 2));
    }
}

void QVRefreshStateHeader::setState(QVRefreshState state) {
    const QVRefreshState old = state_;
    if (state == old) return;
    auto scroll = scrollView();
    // Moving the list below reports the new offset back here at once; the
    // state must already be the new one, or a release would start refreshing
    // again and again.
    state_ = state;
    if (state == QVRefreshStateRefreshing && scroll) {
        UIEdgeInsets inset = scroll->contentInset();
        // Saved for the end of the refresh. With a top inset of 20, 20 is kept, the inset becomes
        // 74 and the offset moves to -74, which brings the header's 54 points into view.
        insetTopBefore_ = inset.top;
        inset.top += kHeight;
        scroll->setContentInset(inset);
        scroll->setContentOffset(CGPointMake(scroll->contentOffset().x, -inset.top));
    } else if (old == QVRefreshStateRefreshing && scroll) {
        // The inset is read afresh and only its top restored, so a bottom inset the footer changed
        // during the refresh survives.
        UIEdgeInsets inset = scroll->contentInset();
        inset.top = insetTopBefore_;
        scroll->setContentInset(inset);
    }
    QVRefreshComponent::setState(state);
}

void QVRefreshStateHeader::scrollViewContentChanged(UIScrollView& scroll) {
    if (state_ == QVRefreshStateRefreshing) return;
    // The distance pulled beyond the resting position: with a top inset of 20 and an offset of -80
    // it is 60, more than 54, so a dragged header goes to pulling. Exactly 54 is not enough.
    // Refreshing starts at the first change reported after the finger is lifted while still in the
    // pulling state.
    const CGFloat pulled = -(scroll.contentOffset().y + scroll.contentInset().top);
    if (scroll.isDragging()) {
        if (state_ == QVRefreshStateIdle && pulled > kHeight) setState(QVRefreshStatePulling);
        else if (state_ == QVRefreshStatePulling && pulled <= kHeight) setState(QVRefreshStateIdle);
    } else if (state_ == QVRefreshStatePulling) {
        setState(QVRefreshStateRefreshing);
    }
}

QVRefreshAutoStateFooter::QVRefreshAutoStateFooter() {
    setFrame(CGRectMake(0, 0, 0, kHeight));
    setTitleForState("点击或上拉加载更多", QVRefreshStateIdle);
    setTitleForState("正在加载更多的数据...", QVRefreshStateRefreshing);
    setTitleForState("已经全部加载完毕", QVRefreshStateNoMoreData);
}

void QVRefreshAutoStateFooter::placeSubviews() {
    if (auto scroll = scrollView())
        setFrame(CGRectMake(0, scroll->contentSize().height, scroll->bounds().size.width, kHeight));
    stateLabel()->setFrame(bounds());
}

void QVRefreshAutoStateFooter::setHidden(bool hidden) {
    const bool was = isHidden();
    QVRefreshComponent::setHidden(hidden);
    auto scroll = scrollView();
    // Only a real change of visibility touches the inset, or repeated calls would add 44 points
    // each time.
    if (!scroll || was == hidden) return;
    // A shown footer takes room below the content so it can come into view.
    UIEdgeInsets inset = scroll->contentInset();
    // Never goes below zero: hiding with a bottom inset of 30 gives 0, not -14.
    inset.bottom = std::max<CGFloat>(0, inset.bottom + (hidden ? -kHeight : kHeight));
    scroll->setContentInset(inset);
}

void QVRefreshAutoStateFooter::setState(QVRefreshState state) {
    if (state == state_) return;
    QVRefreshComponent::setState(state);
}

void QVRefreshAutoStateFooter::scrollViewContentChanged(UIScrollView& scroll) {
    // Comes before the early returns because the footer must follow the end of the content in
    // whatever state it is.
    setNeedsLayout();
    // Loading starts from idle alone, so a running load is not started twice and no-more-data
    // blocks it until resetNoMoreData.
    if (isHidden() || state_ != QVRefreshStateIdle) return;
    const CGFloat contentHeight = scroll.contentSize().height;
    if (contentHeight <= 0) return;
    const CGFloat visibleBottom = scroll.contentOffset().y + scroll.bounds().size.height;
    // Half the footer, 22 points, must be in view: with 1000 points of content in a 600-point
    // view, loading starts at offset 422. The second test keeps content shorter than the view from
    // loading while it rests at the top.
    if (visibleBottom >= contentHeight + kHeight * 0.5 && scroll.contentOffset().y > -scroll.contentInset().top) {
        setState(QVRefreshStateRefreshing);
    }
}
