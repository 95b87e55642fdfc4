/*
 * Scrolls content by moving the bounds' origin: drags, page snaps, coasting, animated jumps and
 * pinch zooms all end in the one-argument setContentOffset, which updates the bounds, then tells
 * observers, the subclass hook and the delegate, in that order. A pan runs through handlePan to
 * endDrag, which picks a resting offset and hands it to animateTo; a pinch runs through
 * handlePinch to zoomAround. Resting limits are worked out afresh from content size, insets and
 * bounds at each use. animationGeneration_ ties scheduled frames to the newest animation, so
 * starting or stopping one silences the frames of the one before.
 */
#include "UIKit/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "UIKit/UIKitInternal.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(UIScrollView);

UIScrollView::UIScrollView() : UIScrollView(CGRectZero) {}

UIScrollView::UIScrollView(CGRect frame) : UIView(frame) {
    setClipsToBounds(true);
    // Calling the getters creates both recognizers here, so pan_ and pinch_ are set for the
    // address comparisons in gestureRecognizerShouldBegin.
    addGestureRecognizer(panGestureRecognizer());
    addGestureRecognizer(pinchGestureRecognizer());
}

UIScrollView::~UIScrollView() {
    // The pan is shared and may outlive the view, so its raw back pointer is cleared;
    // kvMovementMayBegin checks it for null.
    if (pan_) pan_->kvScrollView = nullptr;
}

const std::shared_ptr<UIPinchGestureRecognizer>& UIScrollView::pinchGestureRecognizer() const {
    if (!pinch_) {
        auto* self = const_cast<UIScrollView*>(this);
        pinch_ = std::make_shared<UIPinchGestureRecognizer>();
        pinch_->addActionBlock([self](UIGestureRecognizer& r) { self->handlePinch(r); });
    }
    return pinch_;
}

const std::shared_ptr<UIScrollViewPanGestureRecognizer>& UIScrollView::panGestureRecognizer() const {
    if (!pan_) {
        auto* self = const_cast<UIScrollView*>(this);
        pan_ = std::make_shared<UIScrollViewPanGestureRecognizer>();
        pan_->kvScrollView = self;
        pan_->addActionBlock([self](UIGestureRecognizer& r) { self->handlePan(r); });
    }
    return pan_;
}

// ------------------------------------------------------------ geometry

UIEdgeInsets UIScrollView::adjustedContentInset() const {
    UIEdgeInsets a = contentInset_;
    if (adjustmentBehavior_ == UIScrollViewContentInsetAdjustmentBehavior::Never) return a;
    const UIEdgeInsets s = safeAreaInsets();
    const bool always = adjustmentBehavior_ == UIScrollViewContentInsetAdjustmentBehavior::Always;
    const bool automatic = adjustmentBehavior_ == UIScrollViewContentInsetAdjustmentBehavior::Automatic;
    const CGSize b = bounds().size;
    // Measured with contentInset_ alone: the adjusted inset is what is being worked out here, and
    // it depends on this answer.
    const bool scrollsY = contentSize_.height + contentInset_.top + contentInset_.bottom > b.height || alwaysBounceVertical_;
    const bool scrollsX = contentSize_.width + contentInset_.left + contentInset_.right > b.width || alwaysBounceHorizontal_;
    // Automatic adds the top and bottom insets even when the content fits, but left and right only
    // when the content scrolls sideways. With contentInset top 10 and a safe area of top 20 and
    // left 44, content that fits gets top 30 and left 0.
    if (always || automatic || scrollsY) {
        a.top += s.top;
        a.bottom += s.bottom;
    }
    if (always || scrollsX) {
        a.left += s.left;
        a.right += s.right;
    }
    return a;
}

CGPoint UIScrollView::kvMinimumContentOffset() const {
    const UIEdgeInsets a = adjustedContentInset();
    // Negative because an inset shows as space before the content: a top inset of 64 rests at y =
    // -64.
    return CGPointMake(-a.left, -a.top);
}

CGPoint UIScrollView::kvMaximumContentOffset() const {
    const UIEdgeInsets a = adjustedContentInset();
    const CGSize b = bounds().size;
    const CGPoint min = kvMinimumContentOffset();
    // The lower bound pins content smaller than the view to its top-left resting place, and keeps
    // the maximum from falling below the minimum, which std::clamp in clamped() requires. With no
    // top inset, a bottom inset of 34 and a view 600 high, content 1000 high gives 434; content
    // 100 high gives -466, so 0 is used.
    return CGPointMake(std::max(min.x, contentSize_.width + a.right - b.width),
                       std::max(min.y, contentSize_.height + a.bottom - b.height));
}

bool UIScrollView::kvCanScrollHorizontally() const {
    if (!scrollEnabled_) return false;
    const UIEdgeInsets a = adjustedContentInset();
    return contentSize_.width + a.left + a.right > bounds().size.width || (bounces_ && alwaysBounceHorizontal_);
}

bool UIScrollView::kvCanScrollVertically() const {
    if (!scrollEnabled_) return false;
    const UIEdgeInsets a = adjustedContentInset();
    return contentSize_.height + a.top + a.bottom > bounds().size.height || (bounces_ && alwaysBounceVertical_);
}

CGPoint UIScrollView::clamped(CGPoint p) const {
    const CGPoint min = kvMinimumContentOffset();
    const CGPoint max = kvMaximumContentOffset();
    return CGPointMake(std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y));
}

void UIScrollView::setContentOffset(CGPoint offset) {
    CGRect b = bounds();
    // An unchanged offset sends no notices, which also ends the recursion when a delegate sets the
    // same offset again from scrollViewDidScroll.
    if (b.origin == offset) return;
    const CGPoint old = b.origin;
    b.origin = offset;
    setBounds(b);
    // contentOffset and contentSize are observable, as the platform's are.
    didChangeValueForKey("contentOffset", old, offset);
    scrolled();
}

void UIScrollView::scrolled() {
    auto keep = KVSharedFromRaw(this);
    kvContentOffsetDidChange();
    if (auto d = delegate()) d->scrollViewDidScroll(this);
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated) {
    // Frames still waiting from an earlier animation would otherwise carry the content away from
    // the new offset.
    stopAnimation();
    if (!animated) return setContentOffset(offset);
    // Set after stopAnimation, which clears it. The last frame reads it to send
    // scrollViewDidEndScrollingAnimation, even if the content was already at the offset.
    scrollingAnimation_ = true;
    animateTo(offset, kScrollAnimationDuration, false);
}

void UIScrollView::setContentSize(CGSize size) {
    const CGSize old = contentSize_;
    // The offset is left as it is, even if the new size puts it outside the resting limits.
    // Observers are told even when the size is the same.
    contentSize_ = size;
    setNeedsLayout();
    didChangeValueForKey("contentSize", old, size);
}

void UIScrollView::setContentInset(UIEdgeInsets insets) {
    contentInset_ = insets;
    setNeedsLayout();
    // Springing back from past an edge that has just moved (a refresh
    // header's band appearing): the content comes to rest at the new edge.
    if (decelerating_ && bouncingBack_) {
        const CGPoint offset = contentOffset();
        const CGPoint edge = clamped(offset);
        // The new animation replaces the running spring, whose remaining frames then do nothing,
        // so the end of deceleration is reported once. At offset -80, a top inset growing from 0
        // to 60 moves the resting place from 0 to -60.
        if (edge != offset) animateTo(edge, kScrollAnimationDuration, true);
    }
}

void UIScrollView::setZoomScale(CGFloat scale) {
    // With a maximum set below the minimum, the minimum serves as both limits, since std::clamp
    // needs them in order.
    zoomScale_ = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    if (auto d = delegate()) d->scrollViewDidZoom(this);
}

void UIScrollView::setScrollEnabled(bool enabled) {
    scrollEnabled_ = enabled;
    panGestureRecognizer()->setEnabled(enabled);
}

void UIScrollView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!initialOffsetAdjusted_ && window()) {
        // Set before the offset moves, so a layout caused by the scroll callbacks can't run this
        // step twice.
        initialOffsetAdjusted_ = true;
        // A scroll view that has not been scrolled starts at its top-left
        // resting place (below a bar, for instance).
        if (contentOffset() == CGPointZero && !dragging_) {
            const CGPoint min = kvMinimumContentOffset();
            if (min != CGPointZero) setContentOffset(min);
        }
    }
}

void UIScrollView::scrollRectToVisible(CGRect rect, bool animated) {
    const CGRect b = bounds();
    CGPoint target = b.origin;
    // An edge that sticks out before the visible area wins over one that sticks out after it, so a
    // rectangle too large on both sides is aligned to its start. With 0 to 600 visible, a
    // rectangle from 700 to 750 gives 750 - 600 = 150.
    if (CGRectGetMinX(rect) < CGRectGetMinX(b)) target.x = CGRectGetMinX(rect);
    else if (CGRectGetMaxX(rect) > CGRectGetMaxX(b)) target.x = CGRectGetMaxX(rect) - b.size.width;
    if (CGRectGetMinY(rect) < CGRectGetMinY(b)) target.y = CGRectGetMinY(rect);
    else if (CGRectGetMaxY(rect) > CGRectGetMaxY(b)) target.y = CGRectGetMaxY(rect) - b.size.height;
    setContentOffset(clamped(target), animated);
}

bool UIScrollView::kvScrollToTop() {
    if (!scrollsToTop_) return false;
    // Without a delegate the scroll goes ahead.
    if (auto d = delegate(); d && !d->scrollViewShouldScrollToTop(this)) return false;
    stopAnimation();
    // Set after stopAnimation, which clears it; the last frame uses it to choose
    // scrollViewDidScrollToTop. The horizontal offset is kept.
    scrollingToTop_ = true;
    animateTo(CGPointMake(contentOffset().x, kvMinimumContentOffset().y), kScrollAnimationDuration, false);
    return true;
}

// ------------------------------------------------------------ dragging

bool UIScrollView::gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) {
    if (recognizer == pan_.get()) return scrollEnabled_;
    if (recognizer == pinch_.get()) {
        auto d = delegate();
        return d && maximumZoomScale_ > minimumZoomScale_ && d->viewForZoomingInScrollView(this);
    }
    return UIView::gestureRecognizerShouldBegin(recognizer);
}

void UIScrollView::handlePan(UIGestureRecognizer& recognizer) {
    // Delegate calls below may release the last outside reference to the view; this one keeps it
    // alive until the method returns.
    auto keep = shared_from_this();
    auto& pan = static_cast<UIPanGestureRecognizer&>(recognizer);
    switch (recognizer.state()) {
        case UIGestureRecognizerState::Began: {
            // A new touch catches moving content: its waiting frames would pull against the
            // finger. decelerating_ is cleared by hand because the final frame, which normally
            // does so, will no longer act.
            stopAnimation();
            decelerating_ = false;
            tracking_ = true;
            dragging_ = true;
            dragStartOffset_ = contentOffset();
            if (keyboardDismissMode_ != UIScrollViewKeyboardDismissMode::None) {
                if (auto w = window()) w->endEditing(true);
            }
            if (auto d = delegate()) d->scrollViewWillBeginDragging(this);
            // The translation the pan already reports is applied at once.
            [[fallthrough]];
        }
        case UIGestureRecognizerState::Changed: {
            const CGPoint t = pan.translationInView(this);
            // Each step starts from the offset at the beginning of the drag and subtracts the
            // whole translation, so steps don't add up errors. A finger 30 points further down
            // lowers y by 30.
            CGPoint target = dragStartOffset_;
            if (kvCanScrollHorizontally()) target.x -= t.x;
            if (kvCanScrollVertically()) target.y -= t.y;
            if (directionalLock_) {
                // Judged on the total translation at each step, so the locked axis can change
                // during a drag; equal parts count as vertical.
                if (std::fabs(t.x) > std::fabs(t.y)) target.y = dragStartOffset_.y;
                else target.x = dragStartOffset_.x;
            }
            const CGPoint limit = clamped(target);
            if (bounces_) {
                // Past the edges the content follows the finger at half speed.
                target = CGPointMake(limit.x + (target.x - limit.x) / 2, limit.y + (target.y - limit.y) / 2);
            } else {
                target = limit;
            }
            setContentOffset(target);
            break;
        }
        case UIGestureRecognizerState::Ended: {
            const CGPoint v = pan.velocityInView(this);
            // The offset runs against the finger, hence the minus signs. An axis that can't scroll
            // gets 0, so the release doesn't coast along it.
            endDrag(CGPointMake(kvCanScrollHorizontally() ? -v.x : 0, kvCanScrollVertically() ? -v.y : 0));
            break;
        }
        case UIGestureRecognizerState::Cancelled:
        case UIGestureRecognizerState::Failed:
            // A pan that fails before it began has started no drag, so no end is reported.
            if (dragging_) endDrag(CGPointZero);
            break;
        default:
            break;
    }
}

// ------------------------------------------------------------ zooming

void UIScrollView::handlePinch(UIGestureRecognizer& recognizer) {
    auto keep = shared_from_this();
    auto& pinch = static_cast<UIPinchGestureRecognizer&>(recognizer);
    auto d = delegate();
    auto view = d ? d->viewForZoomingInScrollView(this) : nullptr;
    const CGPoint offset = contentOffset();
    const CGPoint here = pinch.locationInView(this);
    // Position within the visible area: the offset is taken out because it changes as the zoom
    // proceeds.
    const CGPoint fingers = CGPointMake(here.x - offset.x, here.y - offset.y);
    switch (recognizer.state()) {
        case UIGestureRecognizerState::Began: {
            if (!view) return;
            stopAnimation();
            decelerating_ = false;
            zooming_ = true;
            pinchStartScale_ = zoomScale_;
            pinchStartSize_ = view->bounds().size;
            // The place of the picture between the fingers, as a fraction of
            // the zoomed view, so it stays there at every scale.
            const CGRect f = view->frame();
            // Fingers at x = 100 over a view 400 wide at the origin give 0.25. An empty view gets
            // the middle, which avoids dividing by zero.
            pinchAnchor_ = CGPointMake(f.size.width > 0 ? (here.x - f.origin.x) / f.size.width : 0.5,
                                       f.size.height > 0 ? (here.y - f.origin.y) / f.size.height : 0.5);
            d->scrollViewWillBeginZooming(this, view.get());
            [[fallthrough]];
        }
        case UIGestureRecognizerState::Changed:
            // Stays false when the pinch began without a view to zoom, so its later steps are
            // ignored.
            if (!zooming_) return;
            zoomAround(pinchStartScale_ * pinch.scale(), pinchAnchor_, fingers);
            break;
        case UIGestureRecognizerState::Ended:
        case UIGestureRecognizerState::Cancelled:
            if (!zooming_) return;
            zooming_ = false;
            if (d) d->scrollViewDidEndZooming(this, view.get(), zoomScale_);
            break;
        default:
            break;
    }
}

void UIScrollView::zoomAround(CGFloat scale, CGPoint anchor, CGPoint fingers) {
    auto d = delegate();
    auto view = d ? d->viewForZoomingInScrollView(this) : nullptr;
    if (!view) return;
    const CGFloat next = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    // Sized from where the pinch began, so that the steps add no rounding.
    if (pinchStartScale_ > 0 && next != zoomScale_) {
        const CGSize size = pinchStartSize_;
        // A start size of 300 at scale 1 becomes 750 at scale 2.5, whatever sizes came between.
        view->setBounds(CGRectMake(view->bounds().origin.x, view->bounds().origin.y, size.width * next / pinchStartScale_,
                                   size.height * next / pinchStartScale_));
    }
    zoomScale_ = next;
    const CGSize zoomed = view->frame().size;
    // A centre at half the size puts the frame's origin at zero, so the view fills the content
    // area exactly.
    view->setCenter(CGPointMake(zoomed.width / 2, zoomed.height / 2));
    setContentSize(zoomed);
    d->scrollViewDidZoom(this);
    // Read again after the delegate call, which may have moved the view to centre it. With anchor
    // 0.25, width 800 and fingers at 100, x becomes 200 - 100 = 100, then is held within the
    // resting limits.
    const CGRect f = view->frame();
    setContentOffset(clamped(CGPointMake(f.origin.x + anchor.x * f.size.width - fingers.x,
                                         f.origin.y + anchor.y * f.size.height - fingers.y)));
}

void UIScrollView::endDrag(CGPoint velocity) {
    tracking_ = false;
    const CGPoint offset = contentOffset();
    CGPoint target;
    if (pagingEnabled_) {
        const CGSize page = bounds().size;
        // Picks the nearest page, or the next one in the direction of a release faster than 300
        // points per second, at most one page from where the drag began. With pages of 300, a drag
        // from 300 released at 390 rounds back to page 1; at speed 500 it goes to page 2, offset
        // 600.
        auto pageTarget = [&](CGFloat pos, CGFloat start, CGFloat size, CGFloat v) {
            if (size <= 0) return pos;
            const CGFloat current = std::round(start / size);
            CGFloat index = std::round(pos / size);
            if (v > 300) index = std::max(index, current + 1);
            if (v < -300) index = std::min(index, current - 1);
            index = std::clamp(index, current - 1, current + 1);
            return index * size;
        };
        target = clamped(CGPointMake(pageTarget(offset.x, dragStartOffset_.x, page.width, velocity.x),
                                     pageTarget(offset.y, dragStartOffset_.y, page.height, velocity.y)));
    } else {
        // Where the content would coast to with the platform's deceleration.
        const CGFloat k = decelerationRate_ / (1 - decelerationRate_) / 1000.0;
        target = clamped(CGPointMake(offset.x + velocity.x * k, offset.y + velocity.y * k));
    }
    CGPoint velocityPerMs = CGPointMake(velocity.x / 1000.0, velocity.y / 1000.0);
    // The target is not clamped again, so a delegate can choose a resting place outside the
    // limits. isDragging is still true in this call and false in scrollViewDidEndDragging.
    if (auto d = delegate()) d->scrollViewWillEndDragging(this, velocityPerMs, &target);
    dragging_ = false;
    // Measured after the delegate's change. Half a point or less is covered in one jump, without
    // the deceleration callbacks.
    const bool decelerate = std::hypot(target.x - offset.x, target.y - offset.y) > 0.5;
    if (auto d = delegate()) d->scrollViewDidEndDragging(this, decelerate);
    if (!decelerate) {
        if (target != offset) setContentOffset(target);
        return;
    }
    decelerating_ = true;
    // Tells setContentInset that the content was released past an edge and must follow it if it
    // moves.
    bouncingBack_ = !pagingEnabled_ && clamped(offset) != offset;
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(this);
    double duration = kScrollAnimationDuration;
    const double speed = std::hypot(velocity.x, velocity.y);
    if (!pagingEnabled_ && speed > 0) {
        // An ease-out whose start speed matches the release.
        duration = std::clamp(3 * std::hypot(target.x - offset.x, target.y - offset.y) / speed, 0.2, 2.5);
    }
    animateTo(target, duration, true);
}

// ------------------------------------------------------------ animation

void UIScrollView::stopAnimation() {
    // Scheduled frames still fire but find an older generation and return, so the stopped
    // animation sends no end callback. decelerating_ is left to the caller.
    ++animationGeneration_;
    scrollingAnimation_ = false;
    scrollingToTop_ = false;
}

void UIScrollView::animateTo(CGPoint target, double duration, bool deceleration) {
    const uint64_t generation = ++animationGeneration_;
    const CGPoint start = contentOffset();
    // All frames are scheduled up front, about 18 for 0.3 seconds. At least one is needed, since
    // the last frame reaches the target and reports the end.
    const int steps = std::max(1, static_cast<int>(std::ceil(duration / kFrameInterval)));
    // Held weakly so that waiting frames don't keep a released view alive.
    std::weak_ptr<UIScrollView> weak = std::static_pointer_cast<UIScrollView>(shared_from_this());
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        kv::uikit::afterAnimation(duration * t, [weak, generation, start, target, t, i, steps, deceleration] {
            auto self = weak.lock();
            if (!self || self->animationGeneration_ != generation) return;
            // Fast at first, then slowing: half the time covers 1 - 0.125 = 0.875 of the way.
            const double eased = 1 - std::pow(1 - t, 3);
            // The last frame takes the target itself, free of rounding.
            const CGPoint p = i == steps ? target
                                         : CGPointMake(start.x + (target.x - start.x) * eased,
                                                       start.y + (target.y - start.y) * eased);
            self->setContentOffset(p);
            if (i != steps) return;
            auto d = self->delegate();
            // One end callback at most is sent. Each flag is cleared before its call, so the
            // delegate sees the finished state and can start a new scroll from there.
            if (deceleration) {
                self->decelerating_ = false;
                if (d) d->scrollViewDidEndDecelerating(self.get());
            } else if (self->scrollingToTop_) {
                self->scrollingToTop_ = false;
                if (d) d->scrollViewDidScrollToTop(self.get());
            } else if (self->scrollingAnimation_) {
                self->scrollingAnimation_ = false;
                if (d) d->scrollViewDidEndScrollingAnimation(self.get());
            }
        });
    }
}
