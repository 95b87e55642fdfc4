/*
 * Drives a load-more footer as a small state machine fed by key-value observation of its scroll
 * view. Offset changes go through scrollViewDidScroll to setState, which swaps the visible view
 * and runs the handler on the step from Triggered to Loading; size changes move the footer to the
 * new content end. The free functions create the footer, find it through an associated object and
 * switch it on or off. Switching on starts the observation and adds the footer's height to the
 * bottom inset, and switching off undoes both. The list of observation tokens doubles as the
 * record of whether the footer is on.
 */
#include "JQFoundation/UIScrollView+PVInfiniteScrolling.h"

#include <cmath>

OBJC_REGISTER(PVInfiniteScrollingView);

namespace {
// Only the address serves as the association key; the value is never read.
const char kInfiniteScrollingViewKey = 0;
}

PVInfiniteScrollingView::PVInfiniteScrollingView(CGRect frame) : UIView(frame) {
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // This call also creates the indicator, whose initial White style gives way to Gray here.
    setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle::Gray);
}

PVInfiniteScrollingView::~PVInfiniteScrollingView() { stopObserving(); }

std::shared_ptr<UIActivityIndicatorView> PVInfiniteScrollingView::activityIndicatorView() {
    if (!indicator_) {
        indicator_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::White);
        // In the Stopped state the indicator is thus invisible without being removed.
        indicator_->setHidesWhenStopped(true);
        addSubview(indicator_);
    }
    return indicator_;
}

void PVInfiniteScrollingView::centre(const std::shared_ptr<UIView>& view) {
    CGRect f = view->frame();
    // Whole-point origins avoid blurred edges: a 20-point view in a width of 375 gives 177.5,
    // rounded to 178.
    f.origin.x = std::round(static_cast<float>((bounds().size.width - f.size.width) / 2));
    f.origin.y = std::round(static_cast<float>((bounds().size.height - f.size.height) / 2));
    view->setFrame(f);
}

void PVInfiniteScrollingView::layoutSubviews() {
    UIView::layoutSubviews();
    centre(activityIndicatorView());
}

void PVInfiniteScrollingView::setState(unsigned long newState) {
    // Setting the current state again does nothing, so repeated offset reports can't run the
    // handler twice for one load.
    if (newState == state_) return;
    const unsigned long previous = state_;
    state_ = newState;
    // All entries are taken off, since one view may stand for several states.
    for (const auto& custom : viewForState_) {
        if (custom) custom->removeFromSuperview();
    }
    const std::shared_ptr<UIView> custom = newState < viewForState_.size() ? viewForState_[newState] : nullptr;
    if (custom) {
        addSubview(custom);
        centre(custom);
    } else {
        auto indicator = activityIndicatorView();
        centre(indicator);
        if (newState == PVInfiniteScrollingStateStopped) {
            indicator->stopAnimating();
        } else {
            indicator->startAnimating();
        }
    }
    // Entering Loading straight from Stopped, as startAnimating may do, shows the indicator
    // without calling the handler. The call comes last, with state_ already updated, so a handler
    // may itself call stopAnimating.
    if (previous == PVInfiniteScrollingStateTriggered && newState == PVInfiniteScrollingStateLoading &&
        infiniteScrollingHandler && enabled_) {
        infiniteScrollingHandler();
    }
}

// Passing through Triggered is what makes setState run the handler. A call during Loading runs it
// again.
void PVInfiniteScrollingView::triggerRefresh() {
    setState(PVInfiniteScrollingStateTriggered);
    setState(PVInfiniteScrollingStateLoading);
}

// Only the table changes here; setState shows the view when it next enters that state.
void PVInfiniteScrollingView::setCustomViewForState(const std::shared_ptr<UIView>& view, unsigned long state) {
    if (state == PVInfiniteScrollingStateAll) {
        for (auto& entry : viewForState_) entry = view;
    } else if (state < viewForState_.size()) {
        viewForState_[state] = view;
    }
    // Other values name no state and change nothing.
}

void PVInfiniteScrollingView::setScrollViewContentInset(UIEdgeInsets insets) {
    auto scroll = scrollView();
    if (!scroll) return;
    // The animation block holds the scroll view weakly, so it doesn't prolong its life.
    std::weak_ptr<UIScrollView> weak = scroll;
    UIView::animateWithDuration(
        0.3, 0, UIViewAnimationOptionAllowUserInteraction | UIViewAnimationOptionBeginFromCurrentState,
        [weak, insets] {
            if (auto s = weak.lock()) s->setContentInset(insets);
        },
        nullptr);
}

void PVInfiniteScrollingView::setScrollViewContentInsetForInfiniteScrolling() {
    auto scroll = scrollView();
    if (!scroll) return;
    UIEdgeInsets insets = scroll->contentInset();
    // Built from the recorded inset, not the current one, so repeated calls don't add up: 34
    // becomes 94 each time, and resetting gives 34 again.
    insets.bottom = originalBottomInset + PVInfiniteScrollingViewHeight;
    setScrollViewContentInset(insets);
}

void PVInfiniteScrollingView::resetScrollViewContentInset() {
    auto scroll = scrollView();
    if (!scroll) return;
    UIEdgeInsets insets = scroll->contentInset();
    insets.bottom = originalBottomInset;
    setScrollViewContentInset(insets);
}

void PVInfiniteScrollingView::placeAtContentEnd(CGFloat contentHeight) {
    layoutIfNeeded();
    setFrame(CGRectMake(0, contentHeight, bounds().size.width, PVInfiniteScrollingViewHeight));
}

// The scroll view must be set before this, and the footer must already be held by a shared_ptr.
// The callbacks hold it weakly, so observing doesn't keep it alive. std::any_cast throws unless
// the new values are exactly a CGPoint and a CGSize.
void PVInfiniteScrollingView::startObserving() {
    auto scroll = scrollView();
    if (!scroll || isObserving()) return;
    std::weak_ptr<PVInfiniteScrollingView> weak = self_as<PVInfiniteScrollingView>();
    observations_.push_back(scroll->addObserverForKeyPath("contentOffset", [weak](NSObject&, const objc::KeyValueChange& c) {
        if (auto self = weak.lock()) self->scrollViewDidScroll(std::any_cast<CGPoint>(c.newValue));
    }));
    observations_.push_back(scroll->addObserverForKeyPath("contentSize", [weak](NSObject&, const objc::KeyValueChange& c) {
        if (auto self = weak.lock()) self->placeAtContentEnd(std::any_cast<CGSize>(c.newValue).height);
    }));
}

void PVInfiniteScrollingView::stopObserving() {
    if (auto scroll = scrollView()) {
        for (auto token : observations_) scroll->removeObserver(token);
    }
    // The tokens are dropped even when the scroll view is already gone, so isObserving turns false
    // either way.
    observations_.clear();
}

void PVInfiniteScrollingView::scrollViewDidScroll(CGPoint contentOffset) {
    auto scroll = scrollView();
    if (!scroll || contentOffset.y < 0 || !enabled_) return;
    const CGFloat contentHeight = scroll->contentSize().height;
    const CGFloat visibleHeight = scroll->bounds().size.height;
    const CGFloat y = contentOffset.y;
    if (prefetchThreshold <= 0) {
        // With content 1200 and a visible height of 600 the limit is 600. Dragging to 610 sets
        // Triggered, and the first offset report after the finger lifts sets Loading. Dragging
        // back below 600 before release returns to Stopped. Offsets are ignored during Loading, so
        // scrolling can't end it.
        const CGFloat limit = contentHeight - visibleHeight;
        if (state_ == PVInfiniteScrollingStateLoading) return;
        if (!scroll->isDragging() && state_ == PVInfiniteScrollingStateTriggered) {
            setState(PVInfiniteScrollingStateLoading);
        } else if (y > limit && state_ == PVInfiniteScrollingStateStopped && scroll->isDragging()) {
            setState(PVInfiniteScrollingStateTriggered);
        } else if (y < limit && state_ != PVInfiniteScrollingStateStopped) {
            setState(PVInfiniteScrollingStateStopped);
        }
        return;
    }
    // With the same sizes and a threshold of 200 the limit is 400. One report beyond it sets
    // Triggered and the next sets Loading, dragging or not. Here scrolling back below the limit
    // also ends Loading.
    const CGFloat limit = contentHeight - visibleHeight - prefetchThreshold;
    if (state_ == PVInfiniteScrollingStateTriggered) {
        setState(PVInfiniteScrollingStateLoading);
    } else if (y > limit && state_ == PVInfiniteScrollingStateStopped) {
        setState(PVInfiniteScrollingStateTriggered);
    } else if (y < limit && state_ != PVInfiniteScrollingStateStopped) {
        setState(PVInfiniteScrollingStateStopped);
    }
}

void PVInfiniteScrollingView::willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) {
    UIView::willMoveToSuperview(newSuperview);
    auto scroll = scrollView();
    // A present superview and a missing new one mean removal, not insertion; the observers go
    // while the scroll view can still be reached.
    if (superview() && !newSuperview && scroll && showsInfiniteScrolling(scroll) && isObserving()) stopObserving();
}

std::shared_ptr<PVInfiniteScrollingView> infiniteScrollingView(const std::shared_ptr<UIScrollView>& scrollView) {
    if (!scrollView) return nullptr;
    std::any value = scrollView->associatedObject(&kInfiniteScrollingViewKey);
    // The pointer form of any_cast gives null for an empty value, so a scroll view without a
    // footer yields nullptr.
    if (auto* obj = std::any_cast<id>(&value)) return std::dynamic_pointer_cast<PVInfiniteScrollingView>(*obj);
    return nullptr;
}

void setInfiniteScrollingView(const std::shared_ptr<UIScrollView>& scrollView,
                              const std::shared_ptr<PVInfiniteScrollingView>& view) {
    if (!scrollView) return;
    // Read before the association is overwritten, because the change notice needs the old value.
    std::shared_ptr<PVInfiniteScrollingView> old = infiniteScrollingView(scrollView);
    // The footer is owned as a subview; the scroll view only refers to it.
    scrollView->setAssociatedObject(&kInfiniteScrollingViewKey, view ? std::any(id(view)) : std::any(),
                                    objc::AssociationPolicy::Assign);
    scrollView->didChangeValueForKey(UIScrollViewInfiniteScrollingViewKey, old, view);
}

void addInfiniteScrollingWithActionHandler(const std::shared_ptr<UIScrollView>& scrollView,
                                           std::function<void()> handler) {
    // A scroll view gets one footer; a second call keeps the first one and its handler.
    if (!scrollView || infiniteScrollingView(scrollView)) return;
    auto footer = std::make_shared<PVInfiniteScrollingView>(CGRectMake(
        0, scrollView->contentSize().height, scrollView->bounds().size.width, PVInfiniteScrollingViewHeight));
    footer->infiniteScrollingHandler = std::move(handler);
    footer->setScrollView(scrollView);
    scrollView->addSubview(footer);
    // The inset is recorded before setShowsInfiniteScrolling enlarges it. That call also needs the
    // footer associated and its scroll view set, so it comes last.
    footer->originalBottomInset = scrollView->contentInset().bottom;
    setInfiniteScrollingView(scrollView, footer);
    setShowsInfiniteScrolling(scrollView, true);
}

void triggerInfiniteScrolling(const std::shared_ptr<UIScrollView>& scrollView) {
    if (auto footer = infiniteScrollingView(scrollView)) {
        footer->setState(PVInfiniteScrollingStateTriggered);
        footer->startAnimating();
    }
}

void setShowsInfiniteScrolling(const std::shared_ptr<UIScrollView>& scrollView, bool shows) {
    auto footer = infiniteScrollingView(scrollView);
    if (!footer) return;
    footer->setHidden(!shows);
    // Checking isObserving makes repeated calls with the same value leave observers and insets
    // alone.
    if (shows && !footer->isObserving()) {
        footer->startObserving();
        footer->setScrollViewContentInsetForInfiniteScrolling();
        footer->setNeedsLayout();
        footer->layoutIfNeeded();
        // The content may have changed size while nothing was observed, so the position is set
        // afresh.
        footer->setFrame(CGRectMake(0, scrollView->contentSize().height, footer->bounds().size.width,
                                    PVInfiniteScrollingViewHeight));
    } else if (!shows && footer->isObserving()) {
        footer->stopObserving();
        footer->resetScrollViewContentInset();
    }
}

bool showsInfiniteScrolling(const std::shared_ptr<UIScrollView>& scrollView) {
    auto footer = infiniteScrollingView(scrollView);
    return footer && !footer->isHidden();
}
