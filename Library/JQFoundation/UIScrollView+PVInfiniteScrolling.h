// A load-more footer for any scroll view: 60 points high, just below the
// content. Dragging past the end triggers it, releasing starts loading and
// calls the handler; the caller stops it once its page has loaded. A prefetch
// threshold starts loading that many points before the end, without waiting
// for the drag to end.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIView.h"

enum : unsigned long {
    PVInfiniteScrollingStateStopped = 0,
    PVInfiniteScrollingStateTriggered = 1,
    PVInfiniteScrollingStateLoading = 2,
    PVInfiniteScrollingStateAll = 10,
};

inline constexpr CGFloat PVInfiniteScrollingViewHeight = 60;

class PVInfiniteScrollingView : public UIView {
    OBJC_CLASS(PVInfiniteScrollingView, UIView)
public:
    explicit PVInfiniteScrollingView(CGRect frame);
    ~PVInfiniteScrollingView() override;

    std::function<void()> infiniteScrollingHandler;

    std::shared_ptr<UIActivityIndicatorView> activityIndicatorView();
    UIActivityIndicatorViewStyle activityIndicatorViewStyle() { return activityIndicatorView()->activityIndicatorViewStyle(); }
    void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style) {
        activityIndicatorView()->setActivityIndicatorViewStyle(style);
    }

    unsigned long state() const { return state_; }
    void setState(unsigned long state);

    std::shared_ptr<UIScrollView> scrollView() const { return scrollView_.lock(); }
    void setScrollView(const std::shared_ptr<UIScrollView>& scrollView) { scrollView_ = scrollView; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    CGFloat originalBottomInset = 0;
    // Above 0: prefetch mode, loading starts this many points before the end.
    CGFloat prefetchThreshold = 0;
    bool wasTriggeredByUser = false;
    bool isObserving() const { return !observations_.empty(); }

    void startAnimating() { setState(PVInfiniteScrollingStateLoading); }
    void stopAnimating() { setState(PVInfiniteScrollingStateStopped); }
    void triggerRefresh();
    // nullptr removes the custom view; PVInfiniteScrollingStateAll sets all three.
    void setCustomViewForState(const std::shared_ptr<UIView>& view, unsigned long state);

    void setScrollViewContentInset(UIEdgeInsets insets);
    void setScrollViewContentInsetForInfiniteScrolling();
    void resetScrollViewContentInset();

    // Observing the scroll view's offset and size.
    void startObserving();
    void stopObserving();
    void scrollViewDidScroll(CGPoint contentOffset);

    void layoutSubviews() override;
    void willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) override;

private:
    void placeAtContentEnd(CGFloat contentHeight);
    void centre(const std::shared_ptr<UIView>& view);
    std::shared_ptr<UIActivityIndicatorView> indicator_;
    std::weak_ptr<UIScrollView> scrollView_;
    // Custom views of states 0, 1 and 2 (nullptr: none).
    std::vector<std::shared_ptr<UIView>> viewForState_ = std::vector<std::shared_ptr<UIView>>(3);
    unsigned long state_ = PVInfiniteScrollingStateStopped;
    bool enabled_ = true;
    std::vector<NSObject::ObservationToken> observations_;
};

// The scroll view's category methods.
void addInfiniteScrollingWithActionHandler(const std::shared_ptr<UIScrollView>& scrollView,
                                           std::function<void()> handler);
void triggerInfiniteScrolling(const std::shared_ptr<UIScrollView>& scrollView);
std::shared_ptr<PVInfiniteScrollingView> infiniteScrollingView(const std::shared_ptr<UIScrollView>& scrollView);
void setInfiniteScrollingView(const std::shared_ptr<UIScrollView>& scrollView,
                              const std::shared_ptr<PVInfiniteScrollingView>& view);
void setShowsInfiniteScrolling(const std::shared_ptr<UIScrollView>& scrollView, bool shows);
bool showsInfiniteScrolling(const std::shared_ptr<UIScrollView>& scrollView);

inline const char* const UIScrollViewInfiniteScrollingViewKey = "UIScrollViewInfiniteScrollingView";
