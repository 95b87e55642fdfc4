// A paging scroll view whose pages are the views of view controllers that a
// data source hands out. Controllers are made lazily and kept in a bounded
// cache; only a window of pages around the current one has its views in the
// scroll view, placeholders stand in for the rest; a memory warning drops
// every controller but the current one. The controllers are not made child
// controllers of anything: the owning screen forwards its appearance calls
// to the page view, which passes them to the attached pages.
//
// Rules the page view keeps beyond the plain paging:
//  - an index past the last page means the last page, for a page change and
//    for scrolling alike (the content offset never goes past the content);
//  - with no pages the current page stays -1, nothing is created, the
//    content offset goes back to the start and the delegate hears nothing;
//  - a reload always fills the window again, also when the current page
//    survives it.
//
// Page controllers may answer two messages, asked for through the method
// table: "jqTag" (LWPageControllerTagSig; "jqwebview" marks a web page)
// and "realLoadReq:" (LWPageControllerRealLoadSig: the delay, in seconds,
// before the page starts loading). Pages preloaded beside the current one
// get alternating delays so that they do not all load at once.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Foundation/NSRange.h"
#include "UIKit/UIKit.h"

class LWPageControllerView;

using LWPageControllerTagSig = std::string();
using LWPageControllerRealLoadSig = void(double delay);

// (The two "pageControllerView:" selectors join their keywords.)
class LWPageControllerViewDataSource {
public:
    virtual ~LWPageControllerViewDataSource() = default;
    virtual size_t numberOfControllersInPageControllerView() = 0;
    // Asked once per index while the controller stays cached.
    virtual std::shared_ptr<UIViewController> pageControllerViewViewControllerForIndex(LWPageControllerView* view,
                                                                                       size_t index) = 0;
    // Optional (nullopt: not implemented; the page view takes 4 and 6).
    virtual std::optional<size_t> preloadControllerCountInPageControllerView(LWPageControllerView*) {
        return std::nullopt;
    }
    virtual std::optional<size_t> maxCachedControllerCountInpageControllerView(LWPageControllerView*) {
        return std::nullopt;
    }
    // Optional: nullptr for no placeholder at that index.
    virtual std::shared_ptr<UIView> pageControllerViewPlaceHolderViewForIndex(LWPageControllerView*, size_t) {
        return nullptr;
    }
};

// Every method is optional; the defaults are what the page view does for a
// delegate without it.
class LWPageControllerViewDelegate {
public:
    virtual ~LWPageControllerViewDelegate() = default;
    virtual void pageControllerViewDidScroll(LWPageControllerView*) {}
    virtual void pageControllerViewDidSelectedIndex(size_t) {}
    // Asked before an index leaves the cache; false keeps it.
    virtual bool shouleControllerRemoveFromCache(size_t) { return true; }
};

class LWPageControllerView : public UIScrollView {
    OBJC_CLASS(LWPageControllerView, UIScrollView)
public:
    LWPageControllerView() : LWPageControllerView(CGRectZero) {}
    explicit LWPageControllerView(CGRect frame);
    ~LWPageControllerView() override;

    static constexpr size_t kDefaultPreloadCount = 4;
    static constexpr size_t kDefaultMaxCachedCount = 6;

    // Observable as "pageDataSource"; setting it, even to the same object,
    // reloads everything.
    std::shared_ptr<LWPageControllerViewDataSource> pageDataSource() const { return dataSource_.lock(); }
    void setPageDataSource(const std::shared_ptr<LWPageControllerViewDataSource>& dataSource);
    std::shared_ptr<LWPageControllerViewDelegate> pageDelegate() const { return delegate_.lock(); }
    void setPageDelegate(const std::shared_ptr<LWPageControllerViewDelegate>& delegate) { delegate_ = delegate; }
    bool isVertical() const { return vertical_; }
    void setIsVertical(bool vertical) { vertical_ = vertical; }

    // -1 before the first page change and while there are no pages. The
    // setter stores only.
    long currentPageIndex() const { return currentPageIndex_; }
    void setCurrentPageIndex(long index) { currentPageIndex_ = index; }

    void reloadDataSource();
    // Changes page without telling the delegate, then scrolls to it.
    void scrollToPageIndex(size_t index, bool animated);
    void setSelectedIndex(size_t index, bool notifyDelegate);

    // The cached controller for an index, or nullptr.
    std::shared_ptr<UIViewController> pageControllerView(size_t index) const;
    const std::map<size_t, std::shared_ptr<UIViewController>>& controllers() const { return controllers_; }
    const std::map<size_t, std::shared_ptr<UIView>>& placeHolderViews() const { return placeHolderViews_; }

    // Passed on to every cached controller whose view is in the page view.
    void viewWillAppear(bool animated);
    void viewDidAppear(bool animated);
    void viewWillDisappear(bool animated);
    void viewDidDisappear(bool animated);

    // The memory-warning response: only the current page stays cached.
    void removeCacheController();
    void removeViewControllersExceptAtIndexes(const std::set<size_t>& indexes);
    void removeAllViewControllers();
    void loadAllPlaceHolders();
    void removeAllplaceHolders();
    // Puts the index's placeholder behind all pages, if it is not there yet.
    void addPlaceHolderViewAtIndex(size_t index);
    void removePlaceHolderViewAtIndex(size_t index);

    // The window of `count` pages around `location` among `size` pages:
    // grown one page to the left, then one to the right, left first.
    static NSRange rangeFromLocationCountWithinSize(size_t location, size_t count, size_t size);
    size_t preLoadControllerCount();
    size_t maxCachedControllerCount();

    void layoutSubviews() override;

    // Its own scroll events (the page view is its scroll view's delegate).
    void scrollViewDidScroll(UIScrollView* scrollView);
    void scrollViewDidEndDragging(UIScrollView* scrollView, bool decelerate);
    void scrollViewDidEndDecelerating(UIScrollView* scrollView);

private:
    class ScrollEvents;

    size_t pageCount();
    bool isAttached(const std::shared_ptr<UIViewController>& controller) const;
    void frameView(UIView& view, size_t index) const;
    NSRange pageWindow();
    void removeInvisibleControllerFromScrollView();
    void removeInvisibleController();
    void selectPageAtOffset();
    void forwardAppearance(const char* selector, bool animated);

    std::map<size_t, std::shared_ptr<UIViewController>> controllers_;
    std::map<size_t, std::shared_ptr<UIView>> placeHolderViews_;
    long currentPageIndex_ = -1;
    bool vertical_ = false;
    std::weak_ptr<LWPageControllerViewDataSource> dataSource_;
    std::weak_ptr<LWPageControllerViewDelegate> delegate_;
    std::shared_ptr<ScrollEvents> scrollEvents_;
    ObservationToken dataSourceObservation_ = 0;
    id memoryWarningObserver_;
};
