/*
 * Measures how far a scroll view is pulled past its edges and runs each edge's refresh cycle. If
 * the edge's delegate allows it, an offset change first rechecks a waiting finish, then compares
 * the pull with the delegate's distances. In release mode the edge is armed, then refreshes once
 * let go, and its inset grows by animation. A finish completes when three per-edge flags agree: it
 * was asked for, the inset animation has ended and the position allows it. The offset check, the
 * animation's completion and the finish call itself can each be the one that completes it.
 */
#include "LWUI/Refresh/MSPullToRefreshController.h"

#include <algorithm>
#include <cmath>

#include "LWUI/Log/LWUIAdditionalLogger.h"
#include "UIKit/CALayer.h"
#include "UIKit/UIView.h"

OBJC_REGISTER(MSPullToRefreshController);

namespace {

constexpr double kInsetAnimationDuration = 0.25;
// Below this a distance counts as zero.
constexpr CGFloat kTinyDistance = 0.000001;
// The band around the resting position within which a held drag keeps a
// finish waiting.
constexpr CGFloat kRestingBand = 0.001;

#define MS_LOG_ERROR(...) \
    LWUIAdditionalLogger::logWithLevel(5, "MSPullToRefreshController", __LINE__, "LWUI", __VA_ARGS__)

// Returns a reference so that one edge can be assigned while the other three keep their values.
// Any direction other than top, left or bottom selects the right inset, so callers check the range
// first.
CGFloat& component(UIEdgeInsets& insets, long direction) {
    switch (direction) {
        case MSRefreshDirectionTop: return insets.top;
        case MSRefreshDirectionLeft: return insets.left;
        case MSRefreshDirectionBottom: return insets.bottom;
        default: return insets.right;
    }
}

}  // namespace

std::shared_ptr<MSPullToRefreshController> MSPullToRefreshController::create(
    const std::shared_ptr<UIScrollView>& scrollView, const std::shared_ptr<MSPullToRefreshDelegate>& delegate,
    long direction) {
    if (!scrollView || !delegate) {
        MS_LOG_ERROR("MSpullToRefreshController: Invalid parameters!");
        return nullptr;
    }
    auto controller = std::make_shared<MSPullToRefreshController>();
    controller->setDelegateWithDirection(delegate, direction);
    controller->scrollView_ = scrollView;
    // The observer block holds the engine weakly; a strong capture would let the observation keep
    // the engine alive and its destructor would not run.
    std::weak_ptr<MSPullToRefreshController> weak = controller;
    controller->offsetObservation_ =
        scrollView->addObserverForKeyPath("contentOffset", [weak](NSObject&, const objc::KeyValueChange&) {
            if (auto self = weak.lock()) self->contentOffsetChanged();
        });
    return controller;
}

MSPullToRefreshController::~MSPullToRefreshController() {
    // The observation is removed only if the scroll view still exists, since the engine does not
    // own it.
    if (auto scrollView = scrollView_.lock(); scrollView && offsetObservation_) scrollView->removeObserver(offsetObservation_);
}

// Null also when the registered delegate has been destroyed, as only a weak pointer is kept.
std::shared_ptr<MSPullToRefreshDelegate> MSPullToRefreshController::delegateWithDirection(long direction) const {
    if (!validDirection(direction)) return nullptr;
    return delegates_[index(direction)].lock();
}

void MSPullToRefreshController::setDelegateWithDirection(const std::shared_ptr<MSPullToRefreshDelegate>& delegate,
                                                         long direction) {
    if (!validDirection(direction)) return;
    delegates_[index(direction)] = delegate;
}

void MSPullToRefreshController::setRefreshModeDirection(long mode, long direction) {
    if (!validDirection(direction) || mode < 0 || mode > 2) return;
    // The incoming mode is not the stored number: 1 is stored as MSRefreshModeEdge (0), and 2 as
    // MSRefreshModeRelease (1).
    refreshMode_[index(direction)] = mode == 2 ? MSRefreshModeRelease : MSRefreshModeEdge;
}

// ------------------------------------------------------------ geometry

CGRect MSPullToRefreshController::presentationBounds() const {
    auto scrollView = scrollView_.lock();
    // Without a scroll view or a presentation layer the result is the zero rectangle, so callers
    // then read an origin of (0, 0).
    if (!scrollView) return CGRectZero;
    auto presentation = scrollView->layer()->presentationLayer();
    return presentation ? presentation->bounds() : CGRectZero;
}

// Prefers what is on screen during an animation and falls back to the layer's own bounds, unlike
// presentationBounds. The threshold test uses this one.
CGRect MSPullToRefreshController::visibleBounds() const {
    auto scrollView = scrollView_.lock();
    if (!scrollView) return CGRectZero;
    if (auto presentation = scrollView->layer()->presentationLayer()) return presentation->bounds();
    return scrollView->layer()->bounds();
}

// ------------------------------------------------------------ offset changes

void MSPullToRefreshController::contentOffsetChanged() {
    // Delegates run owner code that may release the engine, so it is held until all four edges are
    // done.
    auto keep = shared_from_this();
    for (long d = 0; d < 4; ++d) {
        auto delegate = delegateWithDirection(d);
        if (delegate && delegate->pullToRefreshControllerCanRefreshInDirection(this, d))
            checkOffsetsForDirection(d, *delegate);
    }
}

void MSPullToRefreshController::checkOffsetsForDirection(long direction, MSPullToRefreshDelegate& delegate) {
    auto scrollView = scrollView_.lock();
    if (!scrollView) return;
    const unsigned mask = MSRefreshDirectionMask(direction);
    // Must come before the early return below: a finish waits while its edge is still marked as
    // refreshing, and this is where a moved position lets it through.
    judgeCanFinish(direction);
    if (refreshingDirections_ & mask) return;

    // Not reached while the edge refreshes, so the delegate gets no percent updates until the
    // refresh has ended.
    const Engagement e = calculateCanEngage(direction, delegate);
    delegate.pullToRefreshControllerRefreshPercentChangedOffsetDirection(this, e.percent, presentationBounds().origin.y,
                                                                        direction);
    if (refreshMode_[index(direction)] == MSRefreshModeEdge) {
        // Sent again on every change while the end stays in reach; the
        // owner keeps its own loading flag.
        if (e.reachesEdge) delegate.pullToRefreshControllerDidReachEdgeDirection(this, direction);
        return;
    }

    const bool armed = refreshableDirections_ & mask;
    // Arming and starting take two separate offset changes. With a top inset of 64 and a distance
    // of 60, dragging to y = -130 passes -124 and arms the edge; the first change after release
    // that is still past -124 starts the refresh. Content that passes the threshold only while
    // decelerating is armed first and can start on the next change. While an armed edge is held
    // past the threshold, no notice is repeated.
    if (e.canEngage) {
        if (!scrollView->isDragging() && scrollView->isDecelerating() && armed) {
            // Let go past the threshold: the refresh starts.
            refreshingDirections_ |= mask;
            refreshableDirections_ &= ~mask;
            // Saved before the inset grows, because the finish restores this edge from it.
            originalContentInsets_[index(direction)] = scrollView->contentInset();
            logicRefreshFinished_[index(direction)] = false;
            insetAnimationFinished_[index(direction)] = false;
            delegate.pullToRefreshControllerDidEngageRefreshDirection(this, direction);
            adjustContentInset(e.refreshingInsets, direction);
        } else if (!armed) {
            refreshableDirections_ |= mask;
            delegate.pullToRefreshControllerCanEngageRefreshDirection(this, direction);
        }
    } else if (armed) {
        // Pulled back under the threshold before release: the edge has to be armed again before it
        // can start.
        refreshableDirections_ &= ~mask;
        delegate.pullToRefreshControllerDidDisengageRefreshDirection(this, direction);
    }
}

void MSPullToRefreshController::judgeCanFinish(long direction) {
    auto scrollView = scrollView_.lock();
    if (!scrollView) return;
    const size_t i = index(direction);
    if (direction == MSRefreshDirectionBottom || direction == MSRefreshDirectionRight) {
        // These edges do not wait for a held drag. They also return before the retry below, so a
        // finish waiting for the inset animation is completed by that animation's completion
        // block.
        canFinish_[i] = true;
        return;
    }
    // Top and left: a finish waits while the content is held beyond the
    // refresh area (or held at its resting position by a drag).
    const CGRect bounds = scrollView->layer()->bounds();
    const UIEdgeInsets inset = scrollView->contentInset();
    const CGFloat position = direction == MSRefreshDirectionTop ? bounds.origin.y : bounds.origin.x;
    // The resting offset includes the grown inset. During a refresh with a top inset of 124 it is
    // -124: at -150 a finish waits, at -100 it may run, and at -124 it may run unless the user is
    // dragging.
    const CGFloat rest = direction == MSRefreshDirectionTop ? -inset.top : -inset.left;
    if (position < rest - kRestingBand) canFinish_[i] = false;
    else if (position > rest + kRestingBand) canFinish_[i] = true;
    else canFinish_[i] = !scrollView->isDragging();
    // Completes a finish that was asked for earlier. It always animates, whatever flag the first
    // request carried.
    if (canFinish_[i] && insetAnimationFinished_[i] && logicRefreshFinished_[i])
        finishRefreshingDirection(direction, true);
}

MSPullToRefreshController::Engagement MSPullToRefreshController::calculateCanEngage(
    long direction, MSPullToRefreshDelegate& delegate) {
    Engagement e;
    auto scrollView = scrollView_.lock();
    if (!scrollView) return e;
    const CGRect bounds = visibleBounds();
    const CGRect frame = scrollView->frame();
    const CGSize content = scrollView->contentSize();
    const UIEdgeInsets inset = scrollView->contentInset();
    // r is the pull that arms the edge, g the growth of the inset during a refresh, and p how
    // early an edge-mode notice is sent.
    const CGFloat r = delegate.pullToRefreshControllerRefreshableInsetForDirection(this, direction);
    const CGFloat g = delegate.pullToRefreshControllerRefreshingInsetForDirection(this, direction);
    const CGFloat p = delegate.pullToRefreshControllerPromptingInsetForDirection(this, direction);
    e.refreshingInsets = inset;
    switch (direction) {
        case MSRefreshDirectionTop: {
            const CGFloat y = bounds.origin.y;
            // The percent is 0 at the resting position, 1 at the threshold and more beyond it.
            // With a top inset of 64 and r = 60, y = -94 gives (94 - 64) / 60 = 0.5.
            if (y < -inset.top && r != 0) e.percent = (-y - inset.top) / r;
            e.canEngage = y < -r - inset.top;
            // Computed from the current inset, so this is the full target value: 64 + 60 = 124.
            e.refreshingInsets.top = inset.top + g;
            break;
        }
        case MSRefreshDirectionLeft: {
            const CGFloat x = bounds.origin.x;
            if (x < -inset.left && std::fabs(r) > kTinyDistance) e.percent = (-x - inset.left) / r;
            e.canEngage = x < -r - inset.left;
            e.refreshingInsets.left = inset.left + g;
            break;
        }
        case MSRefreshDirectionBottom:
        case MSRefreshDirectionRight: {
            // How far the visible area runs past the content's far end, along the edge's axis.
            const bool vertical = direction == MSRefreshDirectionBottom;
            // With content 1000 high, a frame of 600, no inset and p = 100, y = 320 gives over =
            // -80. That is above -100, so the edge counts as reached before the end is visible.
            // With r = 50 the edge can engage once y passes 450.
            const CGFloat over = vertical ? bounds.origin.y + frame.size.height - content.height
                                          : bounds.origin.x + frame.size.width - content.width;
            const CGFloat edge = vertical ? inset.bottom : inset.right;
            if (over > edge && std::fabs(r) > kTinyDistance) e.percent = (over - edge) / r;
            e.canEngage = over > edge + r;
            e.reachesEdge = over > edge - p;
            component(e.refreshingInsets, direction) = edge + g;
            break;
        }
        default:
            break;
    }
    return e;
}

// ------------------------------------------------------------ engage, start, finish

void MSPullToRefreshController::adjustContentInset(UIEdgeInsets insets, long direction) {
    auto scrollView = scrollView_.lock();
    if (!scrollView) return;
    // Keep the content where it shows now, then grow the inset under it.
    scrollView->setContentOffset(presentationBounds().origin);
    std::weak_ptr<MSPullToRefreshController> weak = std::static_pointer_cast<MSPullToRefreshController>(shared_from_this());
    UIView::animateWithDuration(
        kInsetAnimationDuration, 0, UIViewAnimationOptionCurveEaseOut,
        [scrollView, insets] { scrollView->setContentInset(insets); },
        [weak, direction](bool) {
            // The block holds the engine weakly, so a running animation does not prolong its life.
            // The completion argument is ignored: an interrupted animation also counts as ended.
            auto self = weak.lock();
            if (!self) return;
            const size_t i = index(direction);
            self->insetAnimationFinished_[i] = true;
            // If the position does not allow the finish yet, nothing is lost: judgeCanFinish
            // retries on a later offset change.
            if (self->logicRefreshFinished_[i] && self->canFinish_[i]) self->finishRefreshingDirection(direction, true);
        });
}

// Runs the refresh without a pull, moving inset and offset together. The passed delegate supplies
// the distance and gets the engage notice, while the finish notices go to the registered one. With
// a null delegate the edge is still marked as refreshing, but its inset does not grow. Calling
// this during a refresh would save the grown inset, say 124 instead of 64, as the one to restore.
void MSPullToRefreshController::startRefreshingDirection(long direction,
                                                         const std::shared_ptr<MSPullToRefreshDelegate>& delegate,
                                                         bool /*animated: the start always animates*/) {
    if (!validDirection(direction) || refreshMode_[index(direction)] == MSRefreshModeEdge) return;
    auto scrollView = scrollView_.lock();
    if (!scrollView) return;
    auto keep = shared_from_this();
    const UIEdgeInsets inset = scrollView->contentInset();
    const CGFloat g = delegate ? delegate->pullToRefreshControllerRefreshingInsetForDirection(this, direction) : 0;
    const CGRect frame = scrollView->frame();
    const CGSize content = scrollView->contentSize();
    // Content shorter than the frame counts as filling it. For the bottom edge with g = 50, no
    // inset and a frame of 600, content of 200 gives an offset of 50 + 600 - 600 = 50, and content
    // of 1000 gives 450.
    const CGFloat hMax = std::max(content.height, frame.size.height);
    const CGFloat wMax = std::max(content.width, frame.size.width);
    UIEdgeInsets newInset = inset;
    CGPoint newOffset{};
    switch (direction) {
        case MSRefreshDirectionTop:
            newInset.top = inset.top + g;
            newOffset = CGPointMake(0, -(inset.top + g));
            break;
        case MSRefreshDirectionLeft:
            newInset.left = inset.left + g;
            newOffset = CGPointMake(-(inset.left + g), 0);
            break;
        case MSRefreshDirectionBottom:
            newInset.bottom = inset.bottom + g;
            newOffset = CGPointMake(0, inset.bottom + g + hMax - frame.size.height);
            break;
        default:
            newInset.right = inset.right + g;
            newOffset = CGPointMake(inset.right + g + wMax - frame.size.width, 0);
            break;
    }
    const unsigned mask = MSRefreshDirectionMask(direction);
    const size_t i = index(direction);
    // As in the release path, the state is complete before the notice, so a finish requested by
    // the handler stays pending until the animation below ends.
    refreshingDirections_ |= mask;
    refreshableDirections_ &= ~mask;
    insetAnimationFinished_[i] = false;
    logicRefreshFinished_[i] = false;
    originalContentInsets_[i] = inset;
    if (delegate) delegate->pullToRefreshControllerDidEngageRefreshDirection(this, direction);
    std::weak_ptr<MSPullToRefreshController> weak = std::static_pointer_cast<MSPullToRefreshController>(keep);
    UIView::animateWithDuration(
        kInsetAnimationDuration, 0, UIViewAnimationOptionCurveEaseOut,
        [scrollView, newInset, newOffset] {
            scrollView->setContentInset(newInset);
            scrollView->setContentOffset(newOffset);
        },
        [weak, direction](bool) {
            auto self = weak.lock();
            if (!self) return;
            const size_t i = index(direction);
            self->insetAnimationFinished_[i] = true;
            // The finish itself checks whether the position lets it run.
            if (self->logicRefreshFinished_[i]) self->finishRefreshingDirection(direction, true);
        });
}

// Also serves as its own retry. The first call records the request and may return early; the
// completion blocks or judgeCanFinish call it again once the missing condition is met. The
// refreshing bit is not tested: without a started refresh the animation flag is false, so only the
// request is recorded, and the next start clears it.
void MSPullToRefreshController::finishRefreshingDirection(long direction, bool animated) {
    if (!validDirection(direction) || refreshMode_[index(direction)] == MSRefreshModeEdge) return;
    auto scrollView = scrollView_.lock();
    if (!scrollView) return;
    auto keep = shared_from_this();
    const size_t i = index(direction);
    auto delegate = delegateWithDirection(direction);
    if (delegate) delegate->pullToRefreshControllerWillEndRefreshDirection(this, direction);

    // Only this edge's inset goes back; refreshes of other edges keep theirs.
    UIEdgeInsets restore = scrollView->contentInset();
    UIEdgeInsets saved = originalContentInsets_[i];
    component(restore, direction) = component(saved, direction);

    const CGRect p = presentationBounds();
    const CGRect frame = scrollView->frame();
    const CGSize content = scrollView->contentSize();
    const CGFloat hMax = std::max(content.height, frame.size.height);
    const CGFloat wMax = std::max(content.width, frame.size.width);
    bool areaOnScreen = false;
    switch (direction) {
        case MSRefreshDirectionTop: areaOnScreen = p.origin.y < -saved.top; break;
        case MSRefreshDirectionLeft: areaOnScreen = p.origin.x < -saved.left; break;
        case MSRefreshDirectionBottom: areaOnScreen = p.origin.y + frame.size.height - hMax > saved.bottom; break;
        default: areaOnScreen = p.origin.x + frame.size.width - wMax > saved.right; break;
    }
    // The refresh area is showing but the position blocks the finish: the offset is set to what is
    // on screen now.
    if (areaOnScreen && !canFinish_[i]) scrollView->setContentOffset(p.origin);

    logicRefreshFinished_[i] = true;
    if (!(insetAnimationFinished_[i] && canFinish_[i])) return;  // pending

    // Both flags are cleared before the offset is written. That write triggers the offset
    // observer, and judgeCanFinish would otherwise find all conditions met and enter this method
    // again.
    logicRefreshFinished_[i] = false;
    insetAnimationFinished_[i] = false;
    scrollView->setContentOffset(presentationBounds().origin);
    if (animated) {
        UIView::animateWithDuration(kInsetAnimationDuration, 0, UIViewAnimationOptionCurveEaseOut,
                                    [scrollView, restore] { scrollView->setContentInset(restore); });
    } else {
        scrollView->setContentInset(restore);
    }
    // Sent without waiting for the closing animation, which has no completion block. The
    // refreshing bit falls only afterwards, so offset changes during the notice cannot arm or
    // start this edge.
    if (delegate) delegate->pullToRefreshControllerDidEndRefreshDirection(this, direction);
    refreshingDirections_ &= ~MSRefreshDirectionMask(direction);
}
