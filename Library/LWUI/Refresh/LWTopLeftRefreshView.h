// The pull-to-refresh view of the top (0) or left (1) edge: the classic
// pull-down header. It sits just before the start of the content, is the
// engine's delegate for its edge in the engine's release mode, and turns the
// engine's notices into the refresh state codes and a call of the
// refreshing handler. The engine's refreshing directions are the only record
// of a running refresh. A concrete look derives from it.
#pragma once

#include <memory>

#include "LWUI/Refresh/LWRefreshView.h"
#include "LWUI/Refresh/MSPullToRefreshController.h"
#include "LWUI/Refresh/MSPullToRefreshDelegate.h"

class LWTopLeftRefreshView : public LWRefreshView, public MSPullToRefreshDelegate {
    OBJC_CLASS(LWTopLeftRefreshView, LWRefreshView)
public:
    // Makes a view of class View (this one or a look derived from it) for
    // the scroll view's top or left edge; nullptr, with an error log, for
    // another direction.
    template <class View = LWTopLeftRefreshView>
    static std::shared_ptr<View> create(const std::shared_ptr<UIScrollView>& scrollView, long direction,
                                        bool followScrollView, CGFloat followDistance = 0) {
        auto view = std::make_shared<View>();
        if (!view->initWithScrollView(scrollView, direction, followScrollView, followDistance)) return nullptr;
        return view;
    }

    LWTopLeftRefreshView() = default;

    using LWRefreshView::initWithScrollView;
    bool initWithScrollView(const std::shared_ptr<UIScrollView>& scrollView, long direction, bool followScrollView,
                            CGFloat followDistance) override;

    // Guard against re-entry while the view assigns the content size itself.
    bool canAdjustContentSize() const { return canAdjustContentSize_; }
    void setCanAdjustContentSize(bool v) { canAdjustContentSize_ = v; }

    void addRefreshingHandler(RefreshingHandler handler) override { setRefreshingHandler(std::move(handler)); }
    // The engine opens the edge (animated over 0.25 s when asked), runs the
    // handler and sends state 2, as for a pull.
    void startRefresh(bool animated) override;
    // The engine closes the edge: state 3, then 4 once the inset is back.
    void endRefresh(bool animated) override;

    void layoutSubviews() override;
    const char* familyName() const override { return "LWTopLeftRefreshView"; }
    // Fits the content to the visible area and places the view before it.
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
    void pullToRefreshControllerRefreshPercentChangedOffsetDirection(MSPullToRefreshController* c, double percent,
                                                                    CGFloat offset, long direction) override;

private:

    bool canAdjustContentSize_ = true;
};
