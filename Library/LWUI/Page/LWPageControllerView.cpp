/*
 * Shows a data source's view controllers as pages of a scroll view, building only those near the
 * current page. A new data source triggers reloadDataSource, which lays out placeholders for the
 * pages and then selects one; a finished drag selects the page at the offset. Both routes meet in
 * setSelectedIndex, which attaches a window of pages, detaches the rest and trims the cache.
 * controllers_ and placeHolderViews_ are keyed by page index, and a cached controller may be
 * detached, with its placeholder standing in. currentPageIndex_ is -1 while no page is selected.
 */
#include "LWUI/Page/LWPageControllerView.h"

#include <cmath>
#include <vector>

#include "Foundation/NSNotificationCenter.h"
#include "UIKit/KVSharedFromRaw.h"
#include "LWUI/Log/LWUIAdditionalLogger.h"
#include "Runtime/MessageSend.h"

OBJC_REGISTER(LWPageControllerView);

// A macro and not a function, so that __FILE__ and __LINE__ name the place that logs.
#define LW_PAGE_LOG(...) LWUIAdditionalLogger::logWithLevel(3, __FILE__, __LINE__, "LWUI", __VA_ARGS__)

namespace {

// Controllers whose jqTag equals this are told when to load through realLoadReq:, at once for the
// current page and after a delay for a neighbour.
constexpr const char* kWebPageTag = "jqwebview";

// One delay shared by every page view of the process: successive preloaded
// web pages start 0.7 s, 1.0 s, 0.7 s, ... after their page change.
double nextPreloadDelay() {
    static double delay = 0.7;
    const double taken = delay;
    // The exact comparison of doubles holds because delay is only ever assigned these two
    // literals, never a computed value.
    delay = delay == 0.7 ? 1.0 : 0.7;
    return taken;
}

std::string tagOf(UIViewController& controller) {
    // jqTag is optional. A controller without it gets an empty tag, which does not match
    // kWebPageTag, so it is handled as an ordinary page.
    if (!controller.respondsToSelector("jqTag")) return {};
    return objc::send<LWPageControllerTagSig>(&controller, "jqTag");
}

void sendRealLoad(UIViewController& controller, double delay) {
    if (controller.respondsToSelector("realLoadReq:"))
        objc::send<LWPageControllerRealLoadSig>(&controller, "realLoadReq:", delay);
}

}  // namespace

// The scroll view holds its delegate weakly and the page view cannot hand
// out a pointer to itself while it is being built, so it owns this small
// forwarder and makes it the delegate.
class LWPageControllerView::ScrollEvents : public UIScrollViewDelegate {
public:
    explicit ScrollEvents(LWPageControllerView* owner) : owner_(owner) {}
    void scrollViewDidScroll(UIScrollView* scrollView) override { owner_->scrollViewDidScroll(scrollView); }
    void scrollViewDidEndDragging(UIScrollView* scrollView, bool decelerate) override {
        owner_->scrollViewDidEndDragging(scrollView, decelerate);
    }
    void scrollViewDidEndDecelerating(UIScrollView* scrollView) override {
        owner_->scrollViewDidEndDecelerating(scrollView);
    }

private:
    // A plain pointer, since the page view owns this object; a shared_ptr back would be a cycle
    // that keeps both alive.
    LWPageControllerView* owner_;
};

LWPageControllerView::LWPageControllerView(CGRect frame) : UIScrollView(frame) {
    currentPageIndex_ = -1;
    vertical_ = false;
    setPagingEnabled(true);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    scrollEvents_ = std::make_shared<ScrollEvents>(this);
    setDelegate(scrollEvents_);
    // This callback and the memory warning one below capture a bare this, so both registrations
    // must be removed before the view is gone; the destructor does so.
    dataSourceObservation_ = addObserverForKeyPath("pageDataSource", [this](NSObject&, const objc::KeyValueChange&) {
        reloadDataSource();
    });
    memoryWarningObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        UIApplicationDidReceiveMemoryWarningNotification, nullptr, nullptr,
        [this](const NSNotification&) { removeCacheController(); });
}

LWPageControllerView::~LWPageControllerView() {
    removeObserver(dataSourceObservation_);
    NSNotificationCenter::defaultCenter()->removeObserver(memoryWarningObserver_);
}

void LWPageControllerView::setPageDataSource(const std::shared_ptr<LWPageControllerViewDataSource>& dataSource) {
    // The old source is locked before the member is overwritten, so the change can report both
    // values. The new one is stored before the report, because the observer's reload reads it
    // back. Only a weak reference is kept: the caller must keep the source alive.
    const auto old = dataSource_.lock();
    dataSource_ = dataSource;
    didChangeValueForKey("pageDataSource", old, dataSource);
}

size_t LWPageControllerView::pageCount() {
    auto source = pageDataSource();
    // Asked afresh on each call and never cached. It drops to 0 as soon as the source is gone, so
    // callers take one count and work with that.
    return source ? source->numberOfControllersInPageControllerView() : 0;
}

size_t LWPageControllerView::preLoadControllerCount() {
    auto source = pageDataSource();
    auto count = source ? source->preloadControllerCountInPageControllerView(this) : std::nullopt;
    // An empty optional means the source has no preference; an explicit 0 is passed on as 0.
    return count.value_or(kDefaultPreloadCount);
}

size_t LWPageControllerView::maxCachedControllerCount() {
    auto source = pageDataSource();
    auto count = source ? source->maxCachedControllerCountInpageControllerView(this) : std::nullopt;
    return count.value_or(kDefaultMaxCachedCount);
}

std::shared_ptr<UIViewController> LWPageControllerView::pageControllerView(size_t index) const {
    // Only looks in the cache. Pages are created in setSelectedIndex and nowhere else.
    auto it = controllers_.find(index);
    return it == controllers_.end() ? nullptr : it->second;
}

bool LWPageControllerView::isAttached(const std::shared_ptr<UIViewController>& controller) const {
    // Asks for the view only if it is loaded, so that a mere check does not force a view to be
    // built.
    auto view = controller->viewIfLoaded();
    return view && view->superview().get() == this;
}

void LWPageControllerView::frameView(UIView& view, size_t index) const {
    const CGSize size = frame().size;
    const auto k = static_cast<CGFloat>(index);
    // Page 2 at width 320 starts at x 640. The horizontal case takes its height from the content
    // size, so that must be set before pages are framed, as layoutSubviews does.
    view.setFrame(vertical_ ? CGRectMake(0, k * size.height, size.width, size.height)
                            : CGRectMake(k * size.width, 0, size.width, contentSize().height));
}

// ------------------------------------------------------------ page window

NSRange LWPageControllerView::rangeFromLocationCountWithinSize(size_t location, size_t count, size_t size) {
    // Nothing to widen: a count of 1 is the page itself and 0 is an empty range.
    if (count < 2) return NSMakeRange(location, count);
    // Signed, so that an empty page count cannot wrap round.
    long first = static_cast<long>(location), last = first;
    long remaining = static_cast<long>(count) - 1;
    const long lastPage = static_cast<long>(size) - 1;
    // Grows the range by one page at a time, first before and then after the location, until count
    // pages are covered or both ends are reached. With 5 pages and a count of 3, location 2 gives
    // pages 1 to 3 and location 0 gives 0 to 2, the unused share going to the other side. A count
    // of 2 at location 2 gives pages 1 and 2, since the earlier neighbour goes first.
    while (true) {
        if (first > 0) {
            --first;
            if (--remaining == 0) break;
        }
        if (last < lastPage) {
            ++last;
            if (--remaining == 0) break;
        }
        // Ends the walk when count exceeds the pages there are; otherwise remaining would never
        // reach 0.
        if (first <= 0 && last >= lastPage) break;
    }
    return NSMakeRange(static_cast<size_t>(first), static_cast<size_t>(last - first + 1));
}

NSRange LWPageControllerView::pageWindow() {
    // Needs a current page: an index of -1 would turn into a huge location in the cast.
    return rangeFromLocationCountWithinSize(static_cast<size_t>(currentPageIndex_), preLoadControllerCount(),
                                            pageCount());
}

// ------------------------------------------------------------ reload and page change

void LWPageControllerView::reloadDataSource() {
    // Holds the view for the whole reload, as the data source and delegate calls made on the way
    // may drop the last outside reference.
    auto keep = KVSharedFromRaw(this);
    removeAllViewControllers();
    removeAllplaceHolders();
    const size_t n = pageCount();
    long target;
    if (n == 0) {
        target = -1;
    } else if (currentPageIndex_ < 0) {
        target = 0;
    } else {
        // Keeps the reader's place where it can: page 2 stays when 5 pages come back, while page 7
        // becomes page 4, the new last one.
        target = static_cast<size_t>(currentPageIndex_) < n ? currentPageIndex_ : static_cast<long>(n) - 1;
    }
    loadAllPlaceHolders();
    setNeedsLayout();
    // Laid out now, not on a later pass, so that the content size matches the new page count
    // before the offset is moved below.
    layoutIfNeeded();
    // The cache is empty now: the page change must run even when the
    // current page stays, or the window would be left with placeholders.
    currentPageIndex_ = -1;
    if (target < 0) {
        setContentOffset(CGPointZero, true);
        return;
    }
    scrollToPageIndex(static_cast<size_t>(target), true);
}

void LWPageControllerView::scrollToPageIndex(size_t index, bool animated) {
    // Passes false, so a change made by code is not reported to the page delegate. If the page is
    // already current this returns early, but the offset is still set below.
    setSelectedIndex(index, false);
    // The offset follows the page actually shown: an index past the end
    // must not scroll past the content.
    const auto page = static_cast<CGFloat>(currentPageIndex_ < 0 ? 0 : currentPageIndex_);
    // With 5 pages of width 320, asking for index 9 makes page 4 current and scrolls to 1280, not
    // 2880.
    const CGSize size = frame().size;
    setContentOffset(vertical_ ? CGPointMake(0, page * size.height) : CGPointMake(page * size.width, 0), animated);
}

void LWPageControllerView::setSelectedIndex(size_t index, bool notifyDelegate) {
    if (currentPageIndex_ >= 0 && index == static_cast<size_t>(currentPageIndex_)) return;
    const size_t n = pageCount();
    if (n == 0) return;  // no page to make current
    auto keep = KVSharedFromRaw(this);
    LW_PAGE_LOG("change selected index from %ld to %lud", currentPageIndex_, static_cast<unsigned long>(index));
    const size_t current = index < n ? index : n - 1;
    currentPageIndex_ = static_cast<long>(current);

    // Used below without a null check: the count above was not 0, which takes a live source, and
    // this local reference then keeps it alive.
    auto source = pageDataSource();
    const NSRange window = pageWindow();
    // The k < n bound is needed as well as the window's end, because an empty window or one at a
    // stale location is not clamped to the page count.
    for (size_t k = window.location; k < NSMaxRange(window) && k < n; ++k) {
        auto controller = pageControllerView(k);
        if (!controller) {
            controller = source->pageControllerViewViewControllerForIndex(this, k);
            if (!controller) {
                LWUIAdditionalLogger::logWithLevel(5, __FILE__, __LINE__, "LWUI", "no page controller for index:%lu",
                                                   static_cast<unsigned long>(k));
                // The page is not cached, so its placeholder, if it has one, stays in view and the
                // source is asked again at the next page change that covers it.
                continue;
            }
            controllers_[k] = controller;
            // Framed here because adding a page does not depend on a layout pass having run since.
            // Pages already cached are kept in place by layoutSubviews.
            frameView(*controller->view(), k);
            LW_PAGE_LOG("create new page controller:%lud", static_cast<unsigned long>(k));
        }
        const std::string tag = tagOf(*controller);
        if (tag == kWebPageTag && k != current) {
            // A preloaded web page is told to load only when it is newly attached, so moving
            // between nearby pages does not restart its delay.
            if (!isAttached(controller)) {
                addSubview(controller->view());
                removePlaceHolderViewAtIndex(k);
                sendRealLoad(*controller, nextPreloadDelay());
            }
        } else {
            if (!isAttached(controller)) {
                addSubview(controller->view());
                removePlaceHolderViewAtIndex(k);
            }
            // Sent even if the page was already attached: a neighbour still waiting out its
            // preload delay is asked to load at once when it becomes current.
            if (tag == kWebPageTag) sendRealLoad(*controller, 0);
        }
    }
    // First detach what lies outside the window, which stays cached, then drop what exceeds the
    // cache limit. The delegate hears last, when views and cache have settled, and gets the
    // clamped index.
    removeInvisibleControllerFromScrollView();
    removeInvisibleController();
    if (notifyDelegate)
        if (auto d = pageDelegate()) d->pageControllerViewDidSelectedIndex(current);
}

void LWPageControllerView::removeInvisibleControllerFromScrollView() {
    const NSRange window = pageWindow();
    const size_t n = pageCount();
    for (size_t k = 0; k < n; ++k) {
        if (NSLocationInRange(k, window)) continue;
        auto controller = pageControllerView(k);
        if (!controller || !isAttached(controller)) continue;
        // Only the view leaves. The controller stays in controllers_, so coming back to this page
        // attaches it again without asking the data source.
        controller->view()->removeFromSuperview();
        addPlaceHolderViewAtIndex(k);
        LW_PAGE_LOG("remove page controller from super view at index:%d", static_cast<int>(k));
    }
}

void LWPageControllerView::removeInvisibleController() {
    const long n = static_cast<long>(pageCount());
    const long c = currentPageIndex_;
    long left = c - 1, right = c + 1;
    // One place is taken off for the current page, which the walk does not visit.
    long budget = static_cast<long>(maxCachedControllerCount()) - 1;
    auto cached = [&](long k) { return controllers_.count(static_cast<size_t>(k)) > 0; };
    // Walk outward, the left neighbour first, until the cache budget is
    // spent; whatever lies beyond the walk leaves the cache.
    while (true) {
        if (left < 0 && right >= n) return;
        if (left >= 0) {
            // Only cached pages use up budget; gaps are stepped over. With a limit of 3, current
            // page 5 of 10 and pages 3 to 7 cached, the budget of 2 goes to pages 4 and 6. The
            // walk stops with left at 3 and right at 7, so 0 to 3 and 7 to 9 are put up for
            // eviction.
            if (cached(left)) --budget;
            --left;
        }
        if (budget < 1) break;
        if (right < n) {
            const bool had = cached(right);
            ++right;
            if (had && --budget == 0) break;
        }
    }
    auto delegate = pageDelegate();
    auto evict = [&](long k) {
        const auto index = static_cast<size_t>(k);
        // The delegate can refuse, and the page then stays cached beyond the limit. It is asked
        // about each index past the walk, whether or not a controller is cached there.
        if (delegate && !delegate->shouleControllerRemoveFromCache(index)) return;
        if (auto controller = pageControllerView(index)) {
            controller->view()->removeFromSuperview();
            addPlaceHolderViewAtIndex(index);
            LW_PAGE_LOG("remove page controller at index:%ld", k);
        }
        controllers_.erase(index);
    };
    // left and right now stand on the first pages not walked, so both are included in what is
    // evicted.
    for (long k = 0; k <= left; ++k) evict(k);
    for (long k = right; k < n; ++k) evict(k);
}

// ------------------------------------------------------------ cache and placeholders

void LWPageControllerView::removeCacheController() {
    if (currentPageIndex_ < 0) {
        removeViewControllersExceptAtIndexes({});
        return;
    }
    // On a memory warning only the current page survives, and unlike the trimming above this does
    // not consult the delegate.
    removeViewControllersExceptAtIndexes({static_cast<size_t>(currentPageIndex_)});
}

void LWPageControllerView::removeViewControllersExceptAtIndexes(const std::set<size_t>& indexes) {
    for (auto it = controllers_.begin(); it != controllers_.end();) {
        if (indexes.count(it->first)) {
            ++it;
            continue;
        }
        if (auto view = it->second->viewIfLoaded()) view->removeFromSuperview();
        // erase returns the next valid iterator; advancing the erased one would be undefined.
        it = controllers_.erase(it);
    }
}

void LWPageControllerView::removeAllViewControllers() {
    for (const auto& [index, controller] : controllers_)
        if (auto view = controller->viewIfLoaded()) view->removeFromSuperview();
    controllers_.clear();
}

void LWPageControllerView::loadAllPlaceHolders() {
    auto source = pageDataSource();
    if (!source) return;
    const size_t n = pageCount();
    for (size_t k = 0; k < n; ++k) {
        auto placeholder = source->pageControllerViewPlaceHolderViewForIndex(this, k);
        // A page may have no placeholder; the helpers that add and remove them treat a missing
        // entry as nothing to do.
        if (!placeholder) continue;
        placeHolderViews_[k] = placeholder;
        addSubview(placeholder);
    }
}

void LWPageControllerView::removeAllplaceHolders() {
    // Placeholders of attached pages are already out of the view, and one that now sits in another
    // parent is not ours to remove.
    for (const auto& [index, placeholder] : placeHolderViews_)
        if (placeholder->superview().get() == this) placeholder->removeFromSuperview();
    placeHolderViews_.clear();
}

void LWPageControllerView::addPlaceHolderViewAtIndex(size_t index) {
    auto it = placeHolderViews_.find(index);
    if (it == placeHolderViews_.end() || it->second->superview().get() == this) return;
    // Inserted at the back, so a placeholder cannot cover a page view.
    insertSubviewAtIndex(it->second, 0);
}

void LWPageControllerView::removePlaceHolderViewAtIndex(size_t index) {
    auto it = placeHolderViews_.find(index);
    if (it != placeHolderViews_.end() && it->second->superview().get() == this) it->second->removeFromSuperview();
}

// ------------------------------------------------------------ layout, appearance, scrolling

void LWPageControllerView::layoutSubviews() {
    const CGSize size = frame().size;
    const auto n = static_cast<CGFloat>(pageCount());
    const CGSize content = vertical_ ? CGSizeMake(size.width, size.height * n) : CGSizeMake(size.width * n, size.height);
    // Set only when it differs: an unconditional set would ask for another pass from within each
    // pass, without end.
    if (content != contentSize()) setContentSize(content);  // (a new size asks for another layout pass)
    // Detached pages are framed too, so they have the right size when setSelectedIndex attaches
    // them again.
    for (const auto& [index, controller] : controllers_) frameView(*controller->view(), index);
    for (const auto& [index, placeholder] : placeHolderViews_) frameView(*placeholder, index);
    UIScrollView::layoutSubviews();
}

void LWPageControllerView::forwardAppearance(const char* selector, bool animated) {
    // Copied: an appearance call may change the cache.
    const auto controllers = controllers_;
    for (const auto& [index, controller] : controllers)
        if (isAttached(controller)) objc::send<UIViewControllerAppearanceSig>(controller.get(), selector, animated);
}

void LWPageControllerView::viewWillAppear(bool animated) { forwardAppearance("viewWillAppear:", animated); }
void LWPageControllerView::viewDidAppear(bool animated) { forwardAppearance("viewDidAppear:", animated); }
void LWPageControllerView::viewWillDisappear(bool animated) { forwardAppearance("viewWillDisappear:", animated); }
void LWPageControllerView::viewDidDisappear(bool animated) { forwardAppearance("viewDidDisappear:", animated); }

void LWPageControllerView::scrollViewDidScroll(UIScrollView*) {
    if (auto d = pageDelegate()) d->pageControllerViewDidScroll(this);
}

void LWPageControllerView::scrollViewDidEndDragging(UIScrollView*, bool decelerate) {
    // When the view is still gliding, the choice waits for scrollViewDidEndDecelerating, so that a
    // page merely passed over is not selected.
    if (!decelerate) selectPageAtOffset();
}

void LWPageControllerView::scrollViewDidEndDecelerating(UIScrollView*) { selectPageAtOffset(); }

void LWPageControllerView::selectPageAtOffset() {
    const CGPoint offset = contentOffset();
    const CGSize size = bounds().size;
    const CGFloat extent = vertical_ ? size.height : size.width;
    // A view without size has no pages to measure, and this also prevents a division by zero.
    if (extent <= 0) return;
    const CGFloat page = std::floor((vertical_ ? offset.y : offset.x) / extent);
    // Offset 640 at width 320 selects page 2. An overscroll before the start gives a negative
    // page, set to 0 before the unsigned cast; one past the end is clamped in setSelectedIndex.
    // The delegate is told, as this change came from scrolling.
    setSelectedIndex(page < 0 ? 0 : static_cast<size_t>(page), true);
}
