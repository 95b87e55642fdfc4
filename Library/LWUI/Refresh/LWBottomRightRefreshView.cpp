/*
 * Keeps a load-more view just past the bottom or right end of a scroll view's content and turns
 * engine callbacks into loads and look states. Changes of the content size reach
 * contentSizeChanged through the base class's observation; it fits the content, shows or hides the
 * view, adjusts the inset and places the view. The engine's delegate methods first check
 * controller and edge, then act by trigger mode. Both paths share refreshing_: while it is set no
 * second load starts and the inset stays as it is.
 */
#include "LWUI/Refresh/LWBottomRightRefreshView.h"

#include <algorithm>
#include <cmath>

#include "LWUI/Log/LWUIAdditionalLogger.h"

OBJC_REGISTER(LWBottomRightRefreshView);

namespace {

// Seconds taken to open the prompting inset or give it back.
constexpr double kInsetAnimationDuration = 0.25;

// A macro, not a function, so that __LINE__ gives the line of the call that logs.
#define LW_REFRESH_LOG_ERROR(...) \
    LWUIAdditionalLogger::logWithLevel(5, "LWBottomRightRefreshView", __LINE__, "LWUI", __VA_ARGS__)

// The engine divides by these distances and grows insets by them: an exact
// zero is nudged off zero.
CGFloat awayFromZero(CGFloat distance) { return std::fabs(distance) < 0.000001 ? distance + 0.001 : distance; }

}  // namespace

bool LWBottomRightRefreshView::initWithScrollView(const std::shared_ptr<UIScrollView>& scrollView, long direction,
                                                  bool followScrollView, CGFloat followDistance) {
    if (!LWRefreshView::initWithScrollView(scrollView, direction, followScrollView, followDistance)) return false;
    if (direction != MSRefreshDirectionBottom && direction != MSRefreshDirectionRight) {
        LW_REFRESH_LOG_ERROR("LWBottomRightRefreshView:Invalid Direction");
        return false;
    }
    bindToEngine(scrollView, direction);

    // Direction and scroll view are stored before the mode and the prompting inset, since
    // setTriggerLoadMoreMode passes refreshDirection() to the engine and setPromptingInset picks
    // width or height by it.
    setRefreshDirection(direction);
    setScrollView(scrollView);
    setFollowScrollView(followScrollView);
    setFollowDistance(followDistance);
    // Loading stays off until contentSizeChanged finds that the view should show and enables it.
    setRefreshEnabled(false);
    refreshing_ = false;
    setTriggerLoadMoreMode(LWTriggerLoadMoreModeEdge);
    canAdjustContentSize_ = true;

    loadSubViews();
    // Comes after loadSubViews so that a size the look sets there counts: without an answer from
    // promptingInfoInset, -1 becomes the view's own width or height.
    setPromptingInset(promptingInfoInset().value_or(-1));
    if (followScrollView && scrollView) addRefreshViewToScrollView(scrollView);
    return true;
}

// ------------------------------------------------------------ properties

void LWBottomRightRefreshView::setPromptingInset(CGFloat inset) {
    // A bottom view of 320 by 44 given -1 stores 44. The size is read once here, so a later resize
    // leaves the stored inset as it was.
    if (inset < 0) {
        switch (refreshDirection()) {
            case MSRefreshDirectionRight: inset = bounds().size.width; break;
            case MSRefreshDirectionBottom: inset = bounds().size.height; break;
            default: inset = 0; break;
        }
    }
    promptingInset_ = inset;
    reassignContentSize();
}

void LWBottomRightRefreshView::setTriggerLoadMoreMode(long mode) {
    // Without an engine the mode is only stored.
    if (const auto& controller = msRefreshController()) controller->setRefreshModeDirection(mode, refreshDirection());
    triggerLoadMoreMode_ = mode;
}

void LWBottomRightRefreshView::setHiddenRefresh(bool hidden) {
    hiddenRefresh_ = hidden;
    setHidden(hidden);
    // For an observed scroll view this run has the last word: with hidden false it still hides the
    // view when the content does not overflow and alwaysShowRefreshView_ is off.
    reassignContentSize();
}

void LWBottomRightRefreshView::setRefreshEnabled(bool enabled) {
    LWRefreshView::setRefreshEnabled(enabled);
    if (!enabled) refreshing_ = false;
}

void LWBottomRightRefreshView::addRefreshingHandler(RefreshingHandler handler) {
    setRefreshingHandler(std::move(handler));
}

// ------------------------------------------------------------ loading

void LWBottomRightRefreshView::startRefresh(bool animated) {
    if (!refreshEnabled() || refreshing_) return;
    // Set before the engine is called, so that an engage callback during the call returns early
    // and does not run the handler.
    refreshing_ = true;
    if (triggerLoadMoreMode_ == LWTriggerLoadMoreModePullAndRelease) {
        if (const auto& controller = msRefreshController()) {
            auto self = std::dynamic_pointer_cast<MSPullToRefreshDelegate>(shared_from_this());
            controller->startRefreshingDirection(refreshDirection(), self, animated);
        }
    }
}

void LWBottomRightRefreshView::endRefresh(bool animated) {
    // Holds the view through the callbacks below, which could drop its last other owner before
    // refreshing_ is written.
    auto keep = shared_from_this();
    if (triggerLoadMoreMode_ == LWTriggerLoadMoreModePullAndRelease) {
        if (auto controller = msRefreshController()) controller->finishRefreshingDirection(refreshDirection(), animated);
    } else {
        refreshStateChanged(LWRefreshStateEnded);
    }
    // Cleared after the Ended state in modes 0 and 1, so a look's hook still reads isRefreshing()
    // as true there. In mode 2 this line also covers a view without an engine, which gets no
    // did-end callback.
    refreshing_ = false;
}

// ------------------------------------------------------------ following the scroll view

void LWBottomRightRefreshView::layoutSubviews() {
    reassignContentSize();
    LWRefreshView::layoutSubviews();
}

// While originalContentInsetSetted() is false the content size is left alone, but showing, insets
// and placing are still worked out from the stored base inset, which starts as zero.
void LWBottomRightRefreshView::contentSizeChanged() {
    auto scrollView = this->scrollView();
    if (!scrollView) return;
    auto keep = shared_from_this();
    const UIEdgeInsets base = originalContentInset();
    const CGRect frame = scrollView->frame();
    const CGSize content = scrollView->contentSize();
    const CGFloat availableWidth = frame.size.width - base.left - base.right;
    const CGFloat availableHeight = frame.size.height - base.top - base.bottom;
    // A frame 600 high with a base top inset of 64 leaves 536, so content 300 high is fitted to
    // 536 and content 900 high keeps 900.
    const CGSize fitted = CGSizeMake(std::max(content.width, availableWidth), std::max(content.height, availableHeight));

    // The content is never smaller than the visible area; the run caused by
    // this assignment skips it.
    if (canAdjustContentSize_ && originalContentInsetSetted()) {
        // Without the cleared flag this would recurse without end, as assigning even an equal size
        // notifies the observer again.
        canAdjustContentSize_ = false;
        scrollView->setContentSize(fitted);
        canAdjustContentSize_ = true;
    }

    const bool bottom = refreshDirection() == MSRefreshDirectionBottom;
    if (bottom || refreshDirection() == MSRefreshDirectionRight) {
        // Strictly greater, because content fitted to exactly the visible length must not count as
        // overflow: 536 against 536 keeps the view hidden.
        const bool overflow = bottom ? content.height > availableHeight : content.width > availableWidth;
        const bool show = overflow || alwaysShowRefreshView_;
        if (show) {
            setHidden(hiddenRefresh_);
            setRefreshEnabled(!hiddenRefresh_);
        } else {
            setHidden(true);
            // Disabling also clears refreshing_, so the branch further down gives the inset back
            // even if a load was running.
            setRefreshEnabled(false);
        }
        auto animateInset = [&scrollView](UIEdgeInsets target) {
            // This method runs on layout passes too, so an unchanged inset must not start an
            // animation each time.
            if (scrollView->contentInset() == target) return;
            UIView::animateWithDuration(kInsetAnimationDuration, 0, UIViewAnimationOptionCurveEaseOut,
                                        [scrollView, target] { scrollView->setContentInset(target); });
        };
        // While loading the inset is left alone.
        if (show && !refreshing_) {
            // Starting from the current inset and replacing one edge keeps the other three as they
            // are. Counting from the base stops repeated runs from adding up: base 20 and
            // prompting 44 give 64 each time.
            UIEdgeInsets target = scrollView->contentInset();
            if (bottom) target.bottom = base.bottom + promptingInset();
            else target.right = base.right + promptingInset();
            animateInset(target);
            contentInsetAdjusted_ = true;
        } else if (contentInsetAdjusted_ && !refreshing_) {
            // Reached only when this view had added its inset; clearing the flag afterwards stops
            // later runs from resetting the edge to the base again.
            UIEdgeInsets target = scrollView->contentInset();
            if (bottom) target.bottom = base.bottom;
            else target.right = base.right;
            animateInset(target);
            contentInsetAdjusted_ = false;
        }
    }

    // Only the origin moves, the size stays: a fitted height of 900 and a follow distance of 10
    // give y 910.
    CGRect place = this->frame();
    if (bottom) place.origin = CGPointMake(0, fitted.height + followDistance());
    else place.origin = CGPointMake(fitted.width + followDistance(), 0);
    setFrame(place);
}

// ------------------------------------------------------------ the engine's delegate

bool LWBottomRightRefreshView::pullToRefreshControllerCanRefreshInDirection(MSPullToRefreshController* c,
                                                                            long direction) {
    if (!checkControllerDirection(c, direction)) return false;
    return refreshEnabled();
}

CGFloat LWBottomRightRefreshView::pullToRefreshControllerRefreshableInsetForDirection(MSPullToRefreshController* c,
                                                                                    long direction) {
    if (!checkControllerDirection(c, direction)) return -1;
    CGFloat inset = 0;
    // When the look gives no threshold, the pull has to cover the scroll view's whole visible
    // length. With no scroll view left, 0 goes out as 0.001.
    if (auto own = refreshableInset()) {
        inset = *own;
    } else if (auto scrollView = this->scrollView()) {
        const bool vertical = direction == MSRefreshDirectionTop || direction == MSRefreshDirectionBottom;
        inset = vertical ? scrollView->bounds().size.height : scrollView->bounds().size.width;
    }
    return awayFromZero(inset);
}

CGFloat LWBottomRightRefreshView::pullToRefreshControllerRefreshingInsetForDirection(MSPullToRefreshController* c,
                                                                                   long direction) {
    if (!checkControllerDirection(c, direction)) return -1;
    // An unanswered hook counts as 0 and goes out as 0.001; values within 0.000001 of zero are
    // shifted too.
    return awayFromZero(refreshingInset().value_or(0));
}

CGFloat LWBottomRightRefreshView::pullToRefreshControllerPromptingInsetForDirection(MSPullToRefreshController* c,
                                                                                  long direction) {
    if (!checkControllerDirection(c, direction)) return -1;
    // Goes through the virtual getter, so a look's override reaches the engine as well.
    return promptingInset();
}

void LWBottomRightRefreshView::pullToRefreshControllerCanEngageRefreshDirection(MSPullToRefreshController* c,
                                                                               long direction) {
    if (!checkControllerDirection(c, direction)) return;
    if (triggerLoadMoreMode_ == LWTriggerLoadMoreModePullAndRelease && refreshEnabled() && !refreshing_)
        refreshStateChanged(LWRefreshStatePastThreshold);
}

void LWBottomRightRefreshView::pullToRefreshControllerDidDisengageRefreshDirection(MSPullToRefreshController* c,
                                                                                  long direction) {
    if (!checkControllerDirection(c, direction)) return;
    if (triggerLoadMoreMode_ == LWTriggerLoadMoreModePullAndRelease && refreshEnabled() && !refreshing_)
        refreshStateChanged(LWRefreshStateUnderThreshold);
}

void LWBottomRightRefreshView::pullToRefreshControllerDidEngageRefreshDirection(MSPullToRefreshController* c,
                                                                               long direction) {
    if (!checkControllerDirection(c, direction)) return;
    if (triggerLoadMoreMode_ != LWTriggerLoadMoreModePullAndRelease || !refreshEnabled() || refreshing_) return;
    auto keep = shared_from_this();
    // Set before the handler runs, so that a startRefresh or a second engage from inside it
    // returns at once. Here the handler runs before the Refreshing state is sent; in edge mode the
    // states go first.
    refreshing_ = true;
    runRefreshingHandler();
    refreshStateChanged(LWRefreshStateRefreshing);
}

void LWBottomRightRefreshView::pullToRefreshControllerWillEndRefreshDirection(MSPullToRefreshController* c,
                                                                             long direction) {
    if (!checkControllerDirection(c, direction)) return;
    // refreshing_ is not tested, because endRefresh clears it as soon as its engine call returns
    // and a later callback would find it false.
    if (triggerLoadMoreMode_ == LWTriggerLoadMoreModePullAndRelease && refreshEnabled())
        refreshStateChanged(LWRefreshStateWillEnd);
}

void LWBottomRightRefreshView::pullToRefreshControllerDidEndRefreshDirection(MSPullToRefreshController* c,
                                                                            long direction) {
    if (!checkControllerDirection(c, direction)) return;
    if (triggerLoadMoreMode_ == LWTriggerLoadMoreModePullAndRelease && refreshEnabled()) {
        // Cleared before the hook, so a look that reads isRefreshing() on Ended sees an idle view
        // in this mode.
        refreshing_ = false;
        refreshStateChanged(LWRefreshStateEnded);
    }
}

void LWBottomRightRefreshView::pullToRefreshControllerDidReachEdgeDirection(MSPullToRefreshController* c,
                                                                           long direction) {
    if (!checkControllerDirection(c, direction)) return;
    // The refreshing_ test keeps repeated edge reports from starting a second load while one runs.
    if (triggerLoadMoreMode_ != LWTriggerLoadMoreModeEdge || !refreshEnabled() || refreshing_ ||
        !originalContentInsetSetted())
        return;
    auto keep = shared_from_this();
    refreshing_ = true;
    // Edge mode has no pull to report, so both states are sent back to back. The handler goes
    // last: if it calls endRefresh at once, Ended is still the final state the look receives.
    refreshStateChanged(LWRefreshStatePastThreshold);
    refreshStateChanged(LWRefreshStateRefreshing);
    runRefreshingHandler();
}

void LWBottomRightRefreshView::pullToRefreshControllerRefreshPercentChangedOffsetDirection(
    MSPullToRefreshController* c, double percent, CGFloat offset, long direction) {
    if (!checkControllerDirection(c, direction)) return;
    // Progress is passed on unchanged, also during a load, since refreshing_ is not tested.
    if (triggerLoadMoreMode_ == LWTriggerLoadMoreModePullAndRelease && refreshEnabled())
        refreshPercentChanged(percent, offset, direction);
}
