// The refresh view of the bottom (2) or right (3) edge: the load-more footer
// of lists and the side panel of horizontal browsers. It sits right after
// the end of the content and keeps an extra content inset (the prompting
// inset) so that it can be scrolled into view; it hides and disables itself
// while the content does not fill the scroll view. A load starts when
// scrolling reaches the end (trigger mode 0), only from code (1), or when
// the user pulls past the end and lets go (2).
//
// A screen that makes one calls lw_setOriginalContentInset on the scroll
// view afterwards: until a base inset is known, reaching the end starts
// nothing.
#pragma once

#include <memory>

#include "LWUI/Refresh/LWRefreshView.h"
#include "LWUI/Refresh/MSPullToRefreshController.h"
#include "LWUI/Refresh/MSPullToRefreshDelegate.h"

inline constexpr long LWTriggerLoadMoreModeEdge = 0;
inline constexpr long LWTriggerLoadMoreModeManual = 1;
inline constexpr long LWTriggerLoadMoreModePullAndRelease = 2;

class LWBottomRightRefreshView : public LWRefreshView, public MSPullToRefreshDelegate {
    OBJC_CLASS(LWBottomRightRefreshView, LWRefreshView)
public:
    // Makes a view of class View (this one or a look derived from it) for
    // the scroll view's bottom or right edge; nullptr, with an error log,
    // for another direction.
    template <class View = LWBottomRightRefreshView>
    static std::shared_ptr<View> create(const std::shared_ptr<UIScrollView>& scrollView, long direction,
                                        bool followScrollView, CGFloat followDistance = 0) {
        auto view = std::make_shared<View>();
        if (!view->initWithScrollView(scrollView, direction, followScrollView, followDistance)) return nullptr;
        return view;
    }

    LWBottomRightRefreshView() = default;

    using LWRefreshView::initWithScrollView;
    bool initWithScrollView(const std::shared_ptr<UIScrollView>& scrollView, long direction, bool followScrollView,
                            CGFloat followDistance) override;

    bool canAdjustContentSize() const { return canAdjustContentSize_; }
    void setCanAdjustContentSize(bool v) { canAdjustContentSize_ = v; }
    bool isContentInsetAdjusted() const { return contentInsetAdjusted_; }
    void setIsContentInsetAdjusted(bool v) { contentInsetAdjusted_ = v; }
    bool isRefreshing() const { return refreshing_; }
    void setIsRefreshing(bool v) { refreshing_ = v; }
    // Extra inset after the content end while the view shows; in edge mode
    // also how far before the end loading starts. A look may override it.
    virtual CGFloat promptingInset() const { return promptingInset_; }
    // A negative value stands for the view's own size along the edge.
    void setPromptingInset(CGFloat inset);
    long triggerLoadMoreMode() const { return triggerLoadMoreMode_; }
    void setTriggerLoadMoreMode(long mode);
    bool alwaysShowRefreshView() const { return alwaysShowRefreshView_; }
    void setAlwaysShowRefreshView(bool v) { alwaysShowRefreshView_ = v; }
    // Hides and disables the view whatever the content size (no more pages).
    bool hiddenRefresh() const { return hiddenRefresh_; }
    void setHiddenRefresh(bool hidden);

    // Disabling also ends a running load's flag.
    void setRefreshEnabled(bool enabled) override;
    void addRefreshingHandler(RefreshingHandler handler) override;
    // Marks the view as loading (enabled and idle only); in trigger mode 2
    // the engine also opens the edge. The handler does not run.
    void startRefresh(bool animated) override;
    // Ends the load: in trigger mode 2 through the engine (states 3 and 4),
    // otherwise state 4 at once.
    void endRefresh(bool animated) override;

    void layoutSubviews() override;
    const char* familyName() const override { return "LWBottomRightRefreshView"; }
    // Fits the content to the visible area, shows or hides the view,
    // applies or gives back the prompting inset and places the view after
    // the content.
    void contentSizeChanged() override;

    // MSPullToRefreshDelegate
    bool pullToRefreshControllerCanRefreshInDirection(MSPullToRefreshController* c, long direction) override;
    CGFloat pullToRefreshControllerRefreshableInsetForDirection(MSPullToRefreshController* c, long direction) override;
    CGFloat pullToRefreshControllerRefreshingInsetForDirection(MSPullToRefreshController* c, long direction) override;
    CGFloat pullToRefreshControllerPromptingInsetForDirection(MSPullToRefreshController* c, long direction) override;
    void pullToRefreshControllerCanEngageRefreshDirection(MSPullToRefreshController* c, long direction) override;
    void pullToRefreshControllerDidDisengageRefreshDirection(MSPullToRefreshController* c, long direction) override;
    void pullToRefreshControllerDidEngageRefreshDirection(MSPullToRefreshController* c, long direction) override;
    void pullToRefreshControllerWillEndRefreshDirection(MSPullToRefreshController* c, long direction) override;
    void pullToRefreshControllerDidEndRefreshDirection(MSPullToRefreshController* c, long direction) override;
    void pullToRefreshControllerDidReachEdgeDirection(MSPullToRefreshController* c, long direction) override;
    void pullToRefreshControllerRefreshPercentChangedOffsetDirection(MSPullToRefreshController* c, double percent,
                                                                    CGFloat offset, long direction) override;

private:
    bool canAdjustContentSize_ = true;
    bool contentInsetAdjusted_ = false;
    bool refreshing_ = false;
    CGFloat promptingInset_ = -1;
    long triggerLoadMoreMode_ = 0;
    bool alwaysShowRefreshView_ = false;
    bool hiddenRefresh_ = false;
};
