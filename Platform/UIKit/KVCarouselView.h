// A horizontally paging carousel: asks a data source for the number of items
// and for a view per item index, keeps only the item views near the visible
// area (views that leave it are queued and offered back to the data source
// for reuse), can wrap around endlessly, follows the finger and settles on
// an item, and scrolls by a number of items over a given duration.
//
// The position is `scrollOffset`, counted in items: item i sits where the
// offset is i. Items are placed side by side in `itemWidth` steps, the
// current one centred (or at the left edge with centring off). The current
// item is the one nearest to the offset; with wrapping the offset is brought
// back into [0, number of items) whenever a scroll ends.
//
// The tree is carousel -> contentView (a scroll view that does not scroll by
// itself; the carousel moves its pages) -> one plain container per item ->
// the data source's item view. The carousel answers "currentItemIndex" and
// "currentItemView" through its method table so that code which must not
// link it (click statistics) can ask which item a page is.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Dispatch/NSTimer.h"
#include "UIKit/UIPanGestureRecognizer.h"
#include "UIKit/UIScrollView.h"

class KVCarouselView;

class KVCarouselDataSource {
public:
    virtual ~KVCarouselDataSource() = default;
    virtual long numberOfItemsInCarousel(KVCarouselView& carousel) = 0;
    // `view` is a queued view to reuse, or null: answer the view to show.
    virtual std::shared_ptr<UIView> carouselViewForItemAtIndex(KVCarouselView& carousel, long index,
                                                              const std::shared_ptr<UIView>& view) = 0;
};

// All optional.
class KVCarouselDelegate {
public:
    virtual ~KVCarouselDelegate() = default;
    // A non-zero size is the size of every item.
    virtual CGSize carouselItemSize(KVCarouselView& carousel) { return CGSizeZero; }
    virtual void carouselCurrentItemIndexDidChange(KVCarouselView& carousel) {}
    virtual void carouselDidScroll(KVCarouselView& carousel) {}
    virtual void carouselWillBeginDragging(KVCarouselView& carousel) {}
    virtual void carouselDidEndDragging(KVCarouselView& carousel, bool willDecelerate) {}
    // The carousel came to rest after the user let it go.
    virtual void carouselDidEndDecelerating(KVCarouselView& carousel) {}
    // A scroll asked for in code (scrollByNumberOfItems and the like) ended.
    virtual void carouselDidEndScrollingAnimation(KVCarouselView& carousel) {}
};

class KVCarouselView : public UIView {
    OBJC_CLASS(KVCarouselView, UIView)
public:
    KVCarouselView() : KVCarouselView(CGRectZero) {}
    explicit KVCarouselView(CGRect frame);
    ~KVCarouselView() override;

    std::shared_ptr<KVCarouselDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<KVCarouselDataSource>& dataSource);
    std::shared_ptr<KVCarouselDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KVCarouselDelegate>& delegate);

    bool isWrapEnabled() const { return wrapEnabled_; }
    void setWrapEnabled(bool wrap);
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool paging) { pagingEnabled_ = paging; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    // Centres the current item (on) or puts it at the left edge (off).
    bool centerItemWhenSelected() const { return centerItem_; }
    void setCenterItemWhenSelected(bool centre);
    // Items one drag moves by at most, when paging.
    long itemsPerPage() const { return itemsPerPage_; }
    void setItemsPerPage(long items) { itemsPerPage_ = items > 0 ? items : 1; }
    // Without wrapping: the last page stops with the last item in place
    // rather than a page's worth of empty room after it.
    bool truncateFinalPage() const { return truncateFinalPage_; }
    void setTruncateFinalPage(bool truncate) { truncateFinalPage_ = truncate; }

    long numberOfItems() const { return numberOfItems_; }
    CGSize itemSize() const { return itemSize_; }
    CGFloat itemWidth() const { return itemSize_.width; }

    double scrollOffset() const { return scrollOffset_; }
    void setScrollOffset(double offset);
    long currentItemIndex() const;
    void setCurrentItemIndex(long index);
    std::shared_ptr<UIView> currentItemView() const { return itemViewAtIndex(currentItemIndex()); }
    std::shared_ptr<UIView> itemViewAtIndex(long index) const;
    // The index of a loaded item view (or of a view inside one); -1 when none.
    long indexOfItemViewOrSubview(const UIView* view) const;
    // Loaded item views, in index order.
    std::vector<std::shared_ptr<UIView>> visibleItemViews() const;
    std::vector<long> indexesForVisibleItems() const;
    const std::shared_ptr<UIScrollView>& contentView() const { return contentView_; }

    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    bool isScrolling() const { return animation_ != nullptr; }

    // Moves by `items` (negative: backwards) over `duration` seconds, from
    // where a running scroll is headed; at once when duration <= 0.
    void scrollByNumberOfItems(long items, double duration);
    void scrollToItemAtIndex(long index, double duration);
    void scrollToOffset(double offset, double duration);

    // Forgets every item view and asks the data source again.
    void reloadData();

    void layoutSubviews() override;

protected:
    // Sets numberOfItems and itemSize; runs at each reload and layout pass.
    // The carousel's rule: the count from the data source; the delegate's
    // size when it gives one, else the size of the view for item 0.
    virtual void updateItemSizeAndCount();
    void setNumberOfItems(long count) { numberOfItems_ = count; }
    void setItemSize(CGSize size) { itemSize_ = size; }
    // A queued view, or null; the caller owns it from then on.
    std::shared_ptr<UIView> dequeueItemView();
    // Offers a view the carousel does not show for reuse.
    void enqueueItemView(const std::shared_ptr<UIView>& view);

private:
    struct Animation;
    void loadVisibleItems();
    std::shared_ptr<UIView> loadItemAtIndex(long index, const std::shared_ptr<UIView>& container);
    void placeItem(long index, const std::shared_ptr<UIView>& container, double slot);
    double slotFor(long index) const;
    long wrapped(long index) const;
    double clampedOffset(double offset) const;
    double maximumOffset() const;
    void offsetChanged();
    void handlePan(UIPanGestureRecognizer& pan);
    void startAnimation(double target, double duration, bool deceleration);
    void stepAnimation();
    void stopAnimation();
    void finishScroll(bool deceleration);
    void normaliseOffset();

    std::weak_ptr<KVCarouselDataSource> dataSource_;
    std::weak_ptr<KVCarouselDelegate> delegate_;
    std::shared_ptr<UIScrollView> contentView_;
    std::shared_ptr<UIPanGestureRecognizer> pan_;
    // Loaded items: index -> container (the item view is its one subview).
    std::map<long, std::shared_ptr<UIView>> containers_;
    std::vector<std::shared_ptr<UIView>> queue_;
    bool wrapEnabled_ = false;
    bool pagingEnabled_ = false;
    bool scrollEnabled_ = true;
    bool centerItem_ = true;
    long itemsPerPage_ = 1;
    bool truncateFinalPage_ = false;
    long numberOfItems_ = 0;
    CGSize itemSize_{};
    double scrollOffset_ = 0;
    long previousIndex_ = 0;
    bool dragging_ = false;
    bool decelerating_ = false;
    double dragStartOffset_ = 0;
    std::unique_ptr<Animation> animation_;
    std::shared_ptr<NSTimer> animationTimer_;
};
