/*
 * Lets a carousel page by itself and works out the size of its items. The setters store a value
 * and ask for layout; layoutSubviews then brings the timer in line with the switch, so starting
 * and stopping must both be harmless when repeated. The timer's block checks the view's current
 * state before each step. Separately, updateItemSizeAndCount stores the item count first, because
 * the fallback for a missing size depends on it.
 */
#include "JQUI/Carousel/JQSwipeView.h"

#include "JQLog/JQLog.h"

OBJC_REGISTER(JQSwipeView);

JQSwipeView::JQSwipeView(CGRect frame) : KVCarouselView(frame) {}

JQSwipeView::~JQSwipeView() {
    jq_endAutoScroll();
    JQLogDebug("JQSwipeView dealloc");
}

void JQSwipeView::setAutoScrollByPage(bool on) {
    autoScrollByPage_ = on;
    setNeedsLayout();
}

void JQSwipeView::setAutoScrollByPageTimeInterval(double seconds) {
    autoScrollByPageTimeInterval_ = seconds;
    setNeedsLayout();
}

void JQSwipeView::layoutSubviews() {
    KVCarouselView::layoutSubviews();
    if (autoScrollByPage_) {
        jq_startAutoScroll();
    } else {
        jq_endAutoScroll();
    }
}

void JQSwipeView::jq_startAutoScroll() {
    // Layout passes can come often; keeping the running timer stops each pass from restarting the
    // countdown.
    if (timer_) return;
    // A strong capture would let the view and its timer keep each other alive, and the destructor
    // that stops the timer would not run.
    std::weak_ptr<JQSwipeView> weak = std::static_pointer_cast<JQSwipeView>(KVSharedFromRaw(this));
    timer_ = NSTimer::scheduledTimerWithTimeInterval(autoScrollByPageTimeInterval_, true,
                                                     [weak](const std::shared_ptr<NSTimer>&) {
                                                         auto self = weak.lock();
                                                         // As in the loop's default mode: no step while a finger drags.
                                                         if (!self || !self->superview() || !self->autoScrollByPage_ ||
                                                             self->isDragging())
                                                             return;
                                                         self->scrollByNumberOfItems(1, kAutoScrollStepDuration);
                                                     });
}

void JQSwipeView::jq_endAutoScroll() {
    if (!timer_) return;
    timer_->invalidate();
    timer_.reset();
}

void JQSwipeView::updateItemSizeAndCount() {
    auto dataSource = this->dataSource();
    setNumberOfItems(dataSource ? std::max(0L, dataSource->numberOfItemsInCarousel(*this)) : 0);
    auto delegate = this->delegate();
    CGSize size = delegate ? delegate->carouselItemSize(*this) : CGSizeZero;
    // One zero side is enough to discard the delegate's size: 0 x 120 is replaced on both sides by
    // the measured view's size, if there is one.
    if ((size.width == 0 || size.height == 0) && numberOfItems() > 0) {
        const auto visible = visibleItemViews();
        std::shared_ptr<UIView> view;
        if (visible.size() > 1) {
            view = currentItemView();
        } else if (visible.size() == 1) {
            view = visible.front();
        } else if (dataSource) {
            view = dataSource->carouselViewForItemAtIndex(*this, 0, dequeueItemView());
            // This view was made for measuring, so it is handed over for reuse instead of being
            // dropped.
            if (view) enqueueItemView(view);
        }
        if (view) size = view->frame().size;
    }
    if (size.width < 0.0001) size.width = 1;
    if (size.height < 0.0001) size.height = 1;
    setItemSize(size);
}
