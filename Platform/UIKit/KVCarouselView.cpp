/*
 * Turns one number, the scroll offset, into a row of placed item views, and moves that number by
 * finger, by timer or by direct call. Drags, jumps and animation steps set the offset and then run
 * offsetChanged, which loads and places views before it tells the delegate. A layout pass
 * refreshes the count and item size first, then places views without those messages. Views
 * circulate between the containers and a reuse queue. While wrapping, the offset may run past
 * either end during a scroll, and normaliseOffset brings it back afterwards. Data source and
 * delegate are held weakly, so someone else must keep them alive.
 */
#include "UIKit/KVCarouselView.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Dispatch/KVClock.h"

OBJC_REGISTER(KVCarouselView, [](objc::Class* c) {
    c->addMethod("currentItemIndex", &KVCarouselView::currentItemIndex);
    c->addMethod("currentItemView", &KVCarouselView::currentItemView);
});

namespace {

// A release faster than this (points per second) moves on a page even when
// the finger travelled less than half an item.
constexpr CGFloat kFlickVelocity = 300;
// How long the carousel takes to settle after the finger lifts.
constexpr double kSettleDuration = 0.3;
constexpr double kFrameInterval = 1.0 / 60.0;

// Quadratic ease over t in [0, 1]: 0.25 gives 0.125, 0.5 gives 0.5 from either branch, and 1 gives
// 1, so the motion neither jumps in the middle nor misses its end.
double easeInOut(double t) { return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t; }

}  // namespace

// One running scroll. `from` and `to` are offsets in items, `start` is a KVClock time, and
// `deceleration` picks which end message finishScroll sends.
struct KVCarouselView::Animation {
    double from;
    double to;
    double start;
    double duration;
    bool deceleration;
};

KVCarouselView::KVCarouselView(CGRect frame) : UIView(frame) {
    contentView_ = std::make_shared<UIScrollView>(bounds());
    contentView_->setScrollEnabled(false);
    contentView_->setShowsHorizontalScrollIndicator(false);
    contentView_->setShowsVerticalScrollIndicator(false);
    // placeItem computes frames from the plain bounds, so an automatic safe-area inset would shift
    // the items.
    contentView_->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::Never);
    addSubview(contentView_);
    pan_ = std::make_shared<UIPanGestureRecognizer>();
    // The recogniser lives as long as the view, so the block may keep `this`.
    pan_->addActionBlock([this](UIGestureRecognizer& r) { handlePan(static_cast<UIPanGestureRecognizer&>(r)); });
    addGestureRecognizer(pan_);
}

KVCarouselView::~KVCarouselView() {
    // The timer repeats until it is invalidated; its block holds the view weakly and so would not
    // end it.
    if (animationTimer_) animationTimer_->invalidate();
}

void KVCarouselView::setDataSource(const std::shared_ptr<KVCarouselDataSource>& dataSource) {
    dataSource_ = dataSource;
    // A null source does not clear the view at once: the shown items stay until a layout pass
    // reads a count of 0.
    if (dataSource) reloadData();
}

void KVCarouselView::setDelegate(const std::shared_ptr<KVCarouselDelegate>& delegate) {
    delegate_ = delegate;
    // The delegate may supply the item size, so sizes and places have to be worked out again.
    setNeedsLayout();
}

void KVCarouselView::setWrapEnabled(bool wrap) {
    wrapEnabled_ = wrap;
    // When wrapping goes off, the layout pass also clamps an offset that lies outside the items.
    setNeedsLayout();
}

void KVCarouselView::setCenterItemWhenSelected(bool centre) {
    centerItem_ = centre;
    setNeedsLayout();
}

// ------------------------------------------------------------ positions

long KVCarouselView::wrapped(long index) const {
    if (numberOfItems_ <= 0) return 0;
    // The check above matters here too: with no items the upper bound would be -1, below the lower
    // one, which std::clamp does not allow.
    if (!wrapEnabled_) return std::clamp(index, 0L, numberOfItems_ - 1);
    const long n = numberOfItems_;
    // C++ keeps the sign of the dividend in %, hence the second step: with 5 items, -1 gives -1,
    // then 4, then 4.
    return ((index % n) + n) % n;
}

long KVCarouselView::currentItemIndex() const {
    if (numberOfItems_ <= 0) return 0;
    // Rounding can reach one past the last item while wrapping: with 5 items, offset 4.6 rounds to
    // 5, which wraps to 0.
    return wrapped(std::lround(scrollOffset_));
}

void KVCarouselView::setCurrentItemIndex(long index) { setScrollOffset(static_cast<double>(wrapped(index))); }

// The largest offset without wrapping. With 10 items and 3 per page it is 7 when the final page is
// truncated, otherwise 9.
double KVCarouselView::maximumOffset() const {
    if (numberOfItems_ <= 0) return 0;
    if (!truncateFinalPage_ || itemsPerPage_ <= 1) return static_cast<double>(numberOfItems_ - 1);
    return static_cast<double>(std::max(0L, numberOfItems_ - itemsPerPage_));
}

double KVCarouselView::clampedOffset(double offset) const {
    if (wrapEnabled_) return offset;
    return std::clamp(offset, 0.0, maximumOffset());
}

// Where item `index` stands relative to the offset, in items; with wrapping
// the nearest of its copies.
double KVCarouselView::slotFor(long index) const {
    double d = static_cast<double>(index) - scrollOffset_;
    if (wrapEnabled_ && numberOfItems_ > 0) {
        const double n = static_cast<double>(numberOfItems_);
        // Shifts d by whole turns into [-n/2, n/2). With 5 items and offset 4, item 0 has d = -4;
        // the floor gives -1, so d becomes 1, one place to the right.
        d -= n * std::floor(d / n + 0.5);
    }
    return d;
}

void KVCarouselView::setScrollOffset(double offset) {
    scrollOffset_ = clampedOffset(offset);
    offsetChanged();
}

void KVCarouselView::normaliseOffset() {
    if (wrapEnabled_ && numberOfItems_ > 0) {
        const double n = static_cast<double>(numberOfItems_);
        // Removes whole turns: with 5 items, 6 becomes 1 and -1 becomes 4. The items on screen do
        // not move, because slotFor ignores whole turns.
        scrollOffset_ -= n * std::floor(scrollOffset_ / n);
        // A tiny negative offset can round to exactly n in the subtraction, which would fall
        // outside the range.
        if (scrollOffset_ >= n) scrollOffset_ = 0;
    }
}

void KVCarouselView::offsetChanged() {
    loadVisibleItems();
    auto delegate = delegate_.lock();
    if (delegate) delegate->carouselDidScroll(*this);
    const long index = currentItemIndex();
    if (index != previousIndex_) {
        // Stored before the message goes out, so an offset change made inside the callback
        // compares with the new index. The delegate is locked again because carouselDidScroll may
        // have replaced it.
        previousIndex_ = index;
        if ((delegate = delegate_.lock())) delegate->carouselCurrentItemIndexDidChange(*this);
    }
}

// ------------------------------------------------------------ items

std::shared_ptr<UIView> KVCarouselView::dequeueItemView() {
    if (queue_.empty()) return nullptr;
    auto view = queue_.back();
    queue_.pop_back();
    return view;
}

void KVCarouselView::enqueueItemView(const std::shared_ptr<UIView>& view) {
    if (!view) return;
    view->removeFromSuperview();
    queue_.push_back(view);
}

std::shared_ptr<UIView> KVCarouselView::itemViewAtIndex(long index) const {
    const auto it = containers_.find(index);
    if (it == containers_.end() || it->second->subviews().empty()) return nullptr;
    return it->second->subviews().front();
}

// Climbs from the view through its superviews until one is a container, so any depth inside an
// item works. A null view gives -1.
long KVCarouselView::indexOfItemViewOrSubview(const UIView* view) const {
    for (; view; view = view->superview().get()) {
        for (const auto& [index, container] : containers_) {
            if (container.get() == view) return index;
        }
    }
    return -1;
}

// An item for which the data source gave no view is skipped here but still listed by
// indexesForVisibleItems, so the two results need not match by position.
std::vector<std::shared_ptr<UIView>> KVCarouselView::visibleItemViews() const {
    std::vector<std::shared_ptr<UIView>> views;
    for (const auto& [index, container] : containers_) {
        if (auto view = itemViewAtIndex(index)) views.push_back(view);
    }
    return views;
}

std::vector<long> KVCarouselView::indexesForVisibleItems() const {
    std::vector<long> indexes;
    for (const auto& entry : containers_) indexes.push_back(entry.first);
    return indexes;
}

void KVCarouselView::updateItemSizeAndCount() {
    auto dataSource = dataSource_.lock();
    numberOfItems_ = dataSource ? std::max(0L, dataSource->numberOfItemsInCarousel(*this)) : 0;
    auto delegate = delegate_.lock();
    CGSize size = delegate ? delegate->carouselItemSize(*this) : CGSizeZero;
    // Without a usable size from the delegate, item 0 sets the size for every item. If it is not
    // loaded, the data source makes it just to be measured, and it then waits in the queue for
    // reuse. Since layout runs this too, the data source can be asked for item 0 while that item
    // is out of sight.
    if ((size.width == 0 || size.height == 0) && numberOfItems_ > 0 && dataSource) {
        std::shared_ptr<UIView> view = itemViewAtIndex(0);
        if (!view) {
            view = dataSource->carouselViewForItemAtIndex(*this, 0, dequeueItemView());
            enqueueItemView(view);
        }
        if (view) size = view->frame().size;
    }
    itemSize_ = size;
}

// Slot 0 is the resting place. With bounds 320 wide and items 200 wide, centring gives a base of
// 60, so slot 1 starts at 260 and slot -1 at -140. The item view keeps its own size and is centred
// in its container.
void KVCarouselView::placeItem(long index, const std::shared_ptr<UIView>& container, double slot) {
    const CGRect b = bounds();
    const CGFloat base = centerItem_ ? (b.size.width - itemSize_.width) / 2 : 0;
    container->setFrame(CGRectMake(base + slot * itemSize_.width, (b.size.height - itemSize_.height) / 2,
                                   itemSize_.width, itemSize_.height));
    if (auto view = itemViewAtIndex(index)) {
        const CGSize size = view->frame().size;
        view->setFrame(CGRectMake((itemSize_.width - size.width) / 2, (itemSize_.height - size.height) / 2,
                                  size.width, size.height));
    }
}

std::shared_ptr<UIView> KVCarouselView::loadItemAtIndex(long index, const std::shared_ptr<UIView>& container) {
    auto dataSource = dataSource_.lock();
    if (!dataSource) return nullptr;
    std::shared_ptr<UIView> reuse;
    if (!container->subviews().empty()) {
        reuse = container->subviews().front();
    } else {
        reuse = dequeueItemView();
    }
    auto view = dataSource->carouselViewForItemAtIndex(*this, index, reuse);
    // The data source may ignore the view it was offered; that view then returns to the queue
    // instead of being lost.
    if (reuse && reuse != view) {
        reuse->removeFromSuperview();
        queue_.push_back(reuse);
    }
    if (view && view->superview().get() != container.get()) {
        view->removeFromSuperview();
        container->addSubview(view);
    }
    return view;
}

void KVCarouselView::loadVisibleItems() {
    const CGRect b = bounds();
    std::set<long> wanted;
    // The positive width also protects the divisions below.
    if (numberOfItems_ > 0 && itemSize_.width > 0 && dataSource_.lock()) {
        const CGFloat base = centerItem_ ? (b.size.width - itemSize_.width) / 2 : 0;
        // Slots whose item would overlap the bounds.
        const long first = static_cast<long>(std::floor(scrollOffset_ + (-base - itemSize_.width) / itemSize_.width)) + 1;
        // Items that merely touch an edge are left out. With offset 0, bounds 320, width 200 and
        // base 60, first is floor(-1.3) + 1 = -1 and last is ceil(1.3) - 1 = 1. Wrapping over 5
        // items then wants 4, 0 and 1; without wrapping, -1 is skipped.
        const long last = static_cast<long>(std::ceil(scrollOffset_ + (b.size.width - base) / itemSize_.width)) - 1;
        // An item has one container and cannot appear twice, so the loop stops once every item is
        // wanted, even if wrapped items leave room.
        for (long p = first; p <= last && static_cast<long>(wanted.size()) < numberOfItems_; ++p) {
            if (!wrapEnabled_ && (p < 0 || p >= numberOfItems_)) continue;
            wanted.insert(wrapped(p));
        }
    }
    // Items that left the view go to the queue.
    for (auto it = containers_.begin(); it != containers_.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        // Iterates over a copy, because removeFromSuperview changes the container's list of
        // subviews.
        for (const auto& view : std::vector<std::shared_ptr<UIView>>(it->second->subviews())) {
            view->removeFromSuperview();
            queue_.push_back(view);
        }
        it->second->removeFromSuperview();
        it = containers_.erase(it);
    }
    // Runs after the departed items were queued, so their views can serve the new ones in the same
    // pass.
    for (long index : wanted) {
        auto& container = containers_[index];
        if (!container) {
            container = std::make_shared<UIView>(CGRectMake(0, 0, itemSize_.width, itemSize_.height));
            contentView_->addSubview(container);
            // The data source is asked only when a container is created; later passes just move
            // it. Changed content for a shown item therefore needs reloadData.
            loadItemAtIndex(index, container);
        }
        placeItem(index, container, slotFor(index));
    }
}

void KVCarouselView::reloadData() {
    stopAnimation();
    for (const auto& [index, container] : containers_) {
        for (const auto& view : std::vector<std::shared_ptr<UIView>>(container->subviews())) {
            view->removeFromSuperview();
            queue_.push_back(view);
        }
        container->removeFromSuperview();
    }
    // Must precede the size update, or item 0 would be measured from its old view.
    containers_.clear();
    updateItemSizeAndCount();
    if (numberOfItems_ <= 0) {
        scrollOffset_ = 0;
    } else {
        // Settles on a whole item that still exists. If the count falls from 10 to 3 at offset 7,
        // the result is 2 without wrapping and 1 with it.
        scrollOffset_ = static_cast<double>(wrapped(std::lround(scrollOffset_)));
    }
    offsetChanged();
}

void KVCarouselView::layoutSubviews() {
    UIView::layoutSubviews();
    contentView_->setFrame(bounds());
    updateItemSizeAndCount();
    if (!wrapEnabled_) scrollOffset_ = clampedOffset(scrollOffset_);
    loadVisibleItems();
}

// ------------------------------------------------------------ scrolling

void KVCarouselView::scrollToOffset(double offset, double duration) {
    offset = clampedOffset(offset);
    // Written as a negation so that a NaN duration also takes the immediate path. This path sends
    // no carouselDidEndScrollingAnimation.
    if (!(duration > 0)) {
        stopAnimation();
        setScrollOffset(offset);
        normaliseOffset();
        loadVisibleItems();
        return;
    }
    startAnimation(offset, duration, false);
}

void KVCarouselView::scrollByNumberOfItems(long items, double duration) {
    // Counting from the running target lets quick calls add up: two calls by 1 starting at item 0
    // end at 2, wherever the first animation has got to.
    const double from = animation_ ? animation_->to : std::round(scrollOffset_);
    scrollToOffset(from + static_cast<double>(items), duration);
}

void KVCarouselView::scrollToItemAtIndex(long index, double duration) {
    if (numberOfItems_ <= 0) return;
    index = wrapped(index);
    double target = static_cast<double>(index);
    // With 5 items at offset 4, item 0 gets target 5, one step forward instead of four back;
    // normaliseOffset later turns 5 into 0.
    if (wrapEnabled_) target = scrollOffset_ + slotFor(index);  // the nearer way round
    scrollToOffset(target, duration);
}

void KVCarouselView::startAnimation(double target, double duration, bool deceleration) {
    stopAnimation();
    animation_ = std::make_unique<Animation>(Animation{scrollOffset_, target, KVClock::monotonicNow(), duration, deceleration});
    // The timer must not keep the carousel alive, so its block holds a weak pointer.
    std::weak_ptr<KVCarouselView> weak = std::static_pointer_cast<KVCarouselView>(KVSharedFromRaw(this));
    animationTimer_ = NSTimer::scheduledTimerWithTimeInterval(kFrameInterval, true, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto self = weak.lock()) self->stepAnimation();
    });
}

void KVCarouselView::stepAnimation() {
    if (!animation_) return;
    // Progress comes from the clock and not from a count of ticks, so late ticks make the motion
    // coarser but not longer.
    const double t = (KVClock::monotonicNow() - animation_->start) / animation_->duration;
    if (t >= 1) {
        // stopAnimation frees the animation, so the flag and the target are read first. Stopping
        // before finishScroll also lets the delegate start a new scroll from the end message.
        const bool deceleration = animation_->deceleration;
        scrollOffset_ = animation_->to;
        stopAnimation();
        finishScroll(deceleration);
        return;
    }
    scrollOffset_ = animation_->from + (animation_->to - animation_->from) * easeInOut(t);
    // Comes last because the delegate may stop or replace the animation during this call.
    offsetChanged();
}

void KVCarouselView::stopAnimation() {
    animation_.reset();
    if (animationTimer_) {
        animationTimer_->invalidate();
        animationTimer_.reset();
    }
    decelerating_ = false;
}

void KVCarouselView::finishScroll(bool deceleration) {
    normaliseOffset();
    offsetChanged();
    if (auto delegate = delegate_.lock()) {
        if (deceleration) {
            delegate->carouselDidEndDecelerating(*this);
        } else {
            delegate->carouselDidEndScrollingAnimation(*this);
        }
    }
}

void KVCarouselView::handlePan(UIPanGestureRecognizer& pan) {
    const bool usable = scrollEnabled_ && numberOfItems_ > 0 && itemSize_.width > 0;
    switch (pan.state()) {
        case UIGestureRecognizerState::Began: {
            // dragging_ stays false here, so the later states of this gesture are ignored as well.
            if (!usable) return;
            stopAnimation();
            dragging_ = true;
            // The pan's translation counts from the start of the gesture, so each change is
            // applied to this fixed offset and not to the latest one.
            dragStartOffset_ = scrollOffset_;
            if (auto delegate = delegate_.lock()) delegate->carouselWillBeginDragging(*this);
            break;
        }
        case UIGestureRecognizerState::Changed: {
            if (!dragging_) return;
            // A finger moving left gives a negative x and a larger offset: -100 points over a
            // 200-point item adds 0.5.
            setScrollOffset(dragStartOffset_ - pan.translationInView(this).x / itemSize_.width);
            break;
        }
        case UIGestureRecognizerState::Ended:
        case UIGestureRecognizerState::Cancelled: {
            if (!dragging_) return;
            dragging_ = false;
            const CGFloat velocity = pan.velocityInView(this).x;
            const double moved = scrollOffset_ - dragStartOffset_;
            double target;
            if (pagingEnabled_) {
                // A drag that catches a running scroll can start between items, so paging counts
                // from the nearest whole one.
                const double start = std::round(dragStartOffset_);
                const double step = static_cast<double>(itemsPerPage_);
                // A flick's direction beats the distance. From item 2 with one item per page, a
                // slow drag of 0.6 goes to 3, but the same drag ending in a flick to the right at
                // 400 goes to 1.
                if (velocity < -kFlickVelocity || (std::fabs(velocity) <= kFlickVelocity && moved > 0.5)) {
                    target = start + step;
                } else if (velocity > kFlickVelocity || (std::fabs(velocity) <= kFlickVelocity && moved < -0.5)) {
                    target = start - step;
                } else {
                    target = start;
                }
            } else {
                // Projects the release speed over the settle time. At offset 2.2, a velocity of
                // -400 with 200-point items adds 0.6, and 2.8 rounds to 3.
                target = std::round(scrollOffset_ - velocity / itemSize_.width * kSettleDuration);
            }
            target = clampedOffset(target);
            // The tolerance absorbs rounding error. A carousel already on its target gets no
            // animation and sends no carouselDidEndDecelerating.
            const bool decelerate = std::fabs(target - scrollOffset_) > 1e-9;
            if (auto delegate = delegate_.lock()) delegate->carouselDidEndDragging(*this, decelerate);
            if (decelerate) {
                startAnimation(target, kSettleDuration, true);
                // Set after startAnimation, whose call to stopAnimation clears this flag.
                decelerating_ = true;
            } else {
                normaliseOffset();
                offsetChanged();
            }
            break;
        }
        default:
            break;
    }
}
