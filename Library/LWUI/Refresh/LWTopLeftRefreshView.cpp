/*
 * Places a refresh header before the top or left start of a scroll view's content and answers the
 * engine that measures the pull. Setup stores the settings, loads the subviews, binds the view to
 * the engine and, when following, adds it to the scroll view and places it. After that the engine
 * asks for permission and distances as the offset changes, and its notices become state codes for
 * the base class. A start or end from code also goes through the engine, so it arrives here as the
 * same notices as a pull.
 */
#include "LWUI/Refresh/LWTopLeftRefreshView.h"

#include <algorithm>
#include <cmath>

#include "LWUI/Log/LWUIAdditionalLogger.h"

OBJC_REGISTER(LWTopLeftRefreshView);

namespace {

#define LW_TOP_REFRESH_LOG_ERROR(...) \
    LWUIAdditionalLogger::logWithLevel(5, "LWTopLeftRefreshView", __LINE__, "LWUI", __VA_ARGS__)

// The engine divides by these distances: a zero is raised off it.
CGFloat offZero(CGFloat distance) { return std::fabs(distance) < 0.000001 ? distance + 0.000001 : distance; }

}  // namespace

bool LWTopLeftRefreshView::initWithScrollView(const std::shared_ptr<UIScrollView>& scrollView, long direction,
                                              bool followScrollView, CGFloat followDistance) {
    if (!LWRefreshView::initWithScrollView(scrollView, direction, followScrollView, followDistance)) return false;
    if (direction != MSRefreshDirectionTop && direction != MSRefreshDirectionLeft) {
        LW_TOP_REFRESH_LOG_ERROR("LWTopLeftRefreshView:Invalid Direction");
        return false;
    }
    // The settings are stored before loadSubViews, so direction, distance and enabled state are in
    // place while the subviews are built.
    setRefreshDirection(direction);
    setScrollView(scrollView);
    setFollowScrollView(followScrollView);
    setFollowDistance(followDistance);
    setRefreshEnabled(true);
    canAdjustContentSize_ = true;
    loadSubViews();

    bindToEngine(scrollView, direction);
    if (followScrollView && scrollView) {
        addRefreshViewToScrollView(scrollView);
        contentSizeChanged();
    }
    return true;
}

// Passes the view itself as delegate, so it supplies the inset growth and receives the engage
// notice. Nothing happens without an engine.
void LWTopLeftRefreshView::startRefresh(bool animated) {
    if (const auto& controller = msRefreshController()) {
        auto self = std::dynamic_pointer_cast<MSPullToRefreshDelegate>(shared_from_this());
        controller->startRefreshingDirection(refreshDirection(), self, animated);
    }
}

// The finish sends its notices during this call and they may release the view's last owner, so
// keep holds it until the call returns. The animated flag counts only if the finish completes at
// once; one that has to wait is completed with animation.
void LWTopLeftRefreshView::endRefresh(bool animated) {
    auto keep = shared_from_this();
    if (auto controller = msRefreshController()) controller->finishRefreshingDirection(refreshDirection(), animated);
}

// ------------------------------------------------------------ following the scroll view

void LWTopLeftRefreshView::layoutSubviews() {
    reassignContentSize();
    LWRefreshView::layoutSubviews();
}

void LWTopLeftRefreshView::contentSizeChanged() {
    auto scrollView = this->scrollView();
    if (!scrollView || !followScrollView()) return;
    auto keep = shared_from_this();
    // The flag guards only the resize. If setting the content size leads back here, the nested
    // call skips this block and just places the view.
    if (canAdjustContentSize_ && originalContentInsetSetted()) {
        const UIEdgeInsets base = originalContentInset();
        const CGRect frame = scrollView->frame();
        const CGSize content = scrollView->contentSize();
        canAdjustContentSize_ = false;
        // The content never gets smaller, only grows to fill the area inside the original insets.
        // With a frame 600 high, a top inset of 64 and content 200 high, the height becomes
        // max(200, 536) = 536.
        scrollView->setContentSize(CGSizeMake(std::max(content.width, frame.size.width - base.left - base.right),
                                              std::max(content.height, frame.size.height - base.top - base.bottom)));
        canAdjustContentSize_ = true;
    }
    // Only the origin changes. A header 60 high with a follow distance of 10 goes to y = -70, so
    // its lower edge ends 10 before the content's start.
    CGRect place = this->frame();
    if (refreshDirection() == MSRefreshDirectionTop)
        place.origin = CGPointMake(0, -place.size.height - followDistance());
    else
        place.origin = CGPointMake(-place.size.width - followDistance(), 0);
    setFrame(place);
}

// ------------------------------------------------------------ the engine's delegate


bool LWTopLeftRefreshView::pullToRefreshControllerCanRefreshInDirection(MSPullToRefreshController* c, long direction) {
    if (!checkControllerDirection(c, direction)) return false;
    // False makes the engine skip this edge for the offset change, including its recheck of a
    // waiting finish.
    return refreshEnabled();
}

// The pull beyond the inset that arms the edge: the set value if there is one, otherwise the
// view's own size along the pull axis.
CGFloat LWTopLeftRefreshView::pullToRefreshControllerRefreshableInsetForDirection(MSPullToRefreshController* c,
                                                                                long direction) {
    if (!checkControllerDirection(c, direction)) return -1;
    const bool vertical = direction == MSRefreshDirectionTop || direction == MSRefreshDirectionBottom;
    return offZero(refreshableInset().value_or(vertical ? bounds().size.height : bounds().size.width));
}

// How much the inset grows during a refresh. It is set apart from the arming distance, so a view
// can need a pull of 80 yet hold only 60 open.
CGFloat LWTopLeftRefreshView::pullToRefreshControllerRefreshingInsetForDirection(MSPullToRefreshController* c,
                                                                               long direction) {
    if (!checkControllerDirection(c, direction)) return -1;
    CGFloat own = 0;
    if (direction == MSRefreshDirectionTop) own = bounds().size.height;
    if (direction == MSRefreshDirectionLeft) own = bounds().size.width;
    return offZero(refreshingInset().value_or(own));
}

// The engine uses this distance only for the bottom and right edges, so it has no effect here.
CGFloat LWTopLeftRefreshView::pullToRefreshControllerPromptingInsetForDirection(MSPullToRefreshController*, long) {
    return 0;
}

void LWTopLeftRefreshView::pullToRefreshControllerCanEngageRefreshDirection(MSPullToRefreshController* c,
                                                                           long direction) {
    if (checkControllerDirection(c, direction) && refreshEnabled()) refreshStateChanged(LWRefreshStatePastThreshold);
}

void LWTopLeftRefreshView::pullToRefreshControllerDidDisengageRefreshDirection(MSPullToRefreshController* c,
                                                                              long direction) {
    if (checkControllerDirection(c, direction) && refreshEnabled()) refreshStateChanged(LWRefreshStateUnderThreshold);
}

void LWTopLeftRefreshView::pullToRefreshControllerDidEngageRefreshDirection(MSPullToRefreshController* c,
                                                                           long direction) {
    if (!checkControllerDirection(c, direction) || !refreshEnabled()) return;
    // The refreshing handler may drop the last reference to the view, and the state change below
    // still needs it.
    auto keep = shared_from_this();
    runRefreshingHandler();
    refreshStateChanged(LWRefreshStateRefreshing);
}

// The engine sends this before it knows whether the finish can complete. A finish that waits sends
// it again when retried, so the state can arrive more than once per refresh.
void LWTopLeftRefreshView::pullToRefreshControllerWillEndRefreshDirection(MSPullToRefreshController* c,
                                                                         long direction) {
    if (checkControllerDirection(c, direction) && refreshEnabled()) refreshStateChanged(LWRefreshStateWillEnd);
}

// The engine clears the refreshing bit after this notice, so code running inside it still sees the
// edge as refreshing.
void LWTopLeftRefreshView::pullToRefreshControllerDidEndRefreshDirection(MSPullToRefreshController* c,
                                                                        long direction) {
    if (checkControllerDirection(c, direction) && refreshEnabled()) refreshStateChanged(LWRefreshStateEnded);
}

void LWTopLeftRefreshView::pullToRefreshControllerRefreshPercentChangedOffsetDirection(MSPullToRefreshController* c,
                                                                                      double percent, CGFloat offset,
                                                                                      long direction) {
    if (checkControllerDirection(c, direction) && refreshEnabled()) refreshPercentChanged(percent, offset, direction);
}
