// Scroll views: content larger than the view, moved by the content offset
// (the bounds' origin). A pan of the view drags the content; releasing it
// decelerates (or snaps to a page, or bounces back) over KVClock time, with
// the delegate told at each step as on the platform.
//
// A pinch zooms when the delegate offers a view for zooming and the maximum
// zoom scale is above the minimum: the scale follows the fingers within the
// two limits, and the point of the content where the fingers went down
// stays between them. Zooming here sizes the zoomed view (this platform
// applies no transform): its size is its unzoomed size times the zoom scale,
// it moves to the content's origin, and the content size becomes its size;
// the delegate hears scrollViewDidZoom after each step (and may centre it).
// setZoomScale only stores the scale and tells the delegate; the view that
// sets a scale by hand sizes its content itself.
#pragma once

#include <memory>

#include "UIKit/UIPinchGestureRecognizer.h"
#include "UIKit/UIScrollViewPanGestureRecognizer.h"
#include "UIKit/UIView.h"

class UIScrollView;

// The delegate's optional methods (the platform's answers by default).
class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView* scrollView) {}
    virtual void scrollViewWillBeginDragging(UIScrollView* scrollView) {}
    // velocity in points per millisecond; the target may be changed.
    virtual void scrollViewWillEndDragging(UIScrollView* scrollView, CGPoint velocity, CGPoint* targetContentOffset) {}
    virtual void scrollViewDidEndDragging(UIScrollView* scrollView, bool decelerate) {}
    virtual void scrollViewWillBeginDecelerating(UIScrollView* scrollView) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView* scrollView) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView* scrollView) {}
    virtual bool scrollViewShouldScrollToTop(UIScrollView* scrollView) { return true; }
    virtual void scrollViewDidScrollToTop(UIScrollView* scrollView) {}
    virtual void scrollViewDidZoom(UIScrollView* scrollView) {}
    virtual std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView* scrollView) { return nullptr; }
    virtual void scrollViewWillBeginZooming(UIScrollView* scrollView, UIView* view) {}
    virtual void scrollViewDidEndZooming(UIScrollView* scrollView, UIView* view, CGFloat scale) {}
};

enum class UIScrollViewContentInsetAdjustmentBehavior { Automatic = 0, ScrollableAxes = 1, Never = 2, Always = 3 };
enum class UIScrollViewKeyboardDismissMode { None = 0, OnDrag = 1, Interactive = 2 };

inline constexpr CGFloat UIScrollViewDecelerationRateNormal = 0.998;
inline constexpr CGFloat UIScrollViewDecelerationRateFast = 0.99;

class UIScrollView : public UIView {
    OBJC_CLASS(UIScrollView, UIView)
public:
    UIScrollView();
    explicit UIScrollView(CGRect frame);
    ~UIScrollView() override;

    CGPoint contentOffset() const { return bounds().origin; }
    // Moves the content (any offset is taken as given); scrollViewDidScroll
    // follows every change.
    void setContentOffset(CGPoint offset);
    // Animated: moves there over 0.3 s, then scrollViewDidEndScrollingAnimation.
    void setContentOffset(CGPoint offset, bool animated);
    CGSize contentSize() const { return contentSize_; }
    void setContentSize(CGSize size);
    UIEdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(UIEdgeInsets insets);
    // contentInset plus the safe-area insets the behaviour adds.
    UIEdgeInsets adjustedContentInset() const;
    UIScrollViewContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior() const { return adjustmentBehavior_; }
    void setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior b) { adjustmentBehavior_ = b; setNeedsLayout(); }
    UIEdgeInsets scrollIndicatorInsets() const { return scrollIndicatorInsets_; }
    void setScrollIndicatorInsets(UIEdgeInsets insets) { scrollIndicatorInsets_ = insets; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool v) { showsHorizontal_ = v; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool v) { showsVertical_ = v; }

    bool bounces() const { return bounces_; }
    void setBounces(bool v) { bounces_ = v; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool v) { alwaysBounceVertical_ = v; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool v) { alwaysBounceHorizontal_ = v; }
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool v) { pagingEnabled_ = v; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    // Turning scrolling off stops a running drag (its pan is cancelled).
    void setScrollEnabled(bool enabled);
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool v) { scrollsToTop_ = v; }
    // Whether touches reach the content only once the scroll view has seen
    // they are not the start of a drag (the platform's short delay).
    bool delaysContentTouches() const { return delaysContentTouches_; }
    void setDelaysContentTouches(bool v) { delaysContentTouches_ = v; }
    bool isDirectionalLockEnabled() const { return directionalLock_; }
    void setDirectionalLockEnabled(bool v) { directionalLock_ = v; }
    CGFloat decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(CGFloat rate) { decelerationRate_ = rate; }
    UIScrollViewKeyboardDismissMode keyboardDismissMode() const { return keyboardDismissMode_; }
    void setKeyboardDismissMode(UIScrollViewKeyboardDismissMode m) { keyboardDismissMode_ = m; }
    CGFloat zoomScale() const { return zoomScale_; }
    void setZoomScale(CGFloat scale);
    CGFloat minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(CGFloat s) { minimumZoomScale_ = s; }
    CGFloat maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(CGFloat s) { maximumZoomScale_ = s; }

    bool isTracking() const { return tracking_; }
    // A pinch is zooming the content.
    bool isZooming() const { return zooming_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }

    std::shared_ptr<UIScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UIScrollViewDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<UIScrollViewPanGestureRecognizer>& panGestureRecognizer() const;
    // The pinch that zooms; it begins only while zooming is possible (see above).
    const std::shared_ptr<UIPinchGestureRecognizer>& pinchGestureRecognizer() const;

    // Scrolls the least distance that shows the rectangle (content coordinates).
    void scrollRectToVisible(CGRect rect, bool animated);

    // Offsets the content can rest at.
    CGPoint kvMinimumContentOffset() const;
    CGPoint kvMaximumContentOffset() const;
    bool kvCanScrollHorizontally() const;
    bool kvCanScrollVertically() const;
    // A tap on the status bar: scrolls to the top when the delegate agrees.
    // Answers whether it scrolls.
    bool kvScrollToTop();

    bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) override;
    void layoutSubviews() override;

    // Scrolling animations: 0.3 s for animated offsets, paging and bouncing
    // back; deceleration takes longer the faster the release.
    static constexpr double kScrollAnimationDuration = 0.3;
    static constexpr double kFrameInterval = 1.0 / 60.0;

protected:
    virtual void kvContentOffsetDidChange() {}

private:
    void handlePan(UIGestureRecognizer& recognizer);
    void handlePinch(UIGestureRecognizer& recognizer);
    // The zoom view under the zoom scale `scale` (sized from its size when
    // the pinch began); the fraction `anchor` of its frame ends up at
    // `fingers` (a point of the visible area, from its top-left corner).
    void zoomAround(CGFloat scale, CGPoint anchor, CGPoint fingers);
    void endDrag(CGPoint velocity);
    void animateTo(CGPoint target, double duration, bool deceleration);
    void stopAnimation();
    void scrolled();
    CGPoint clamped(CGPoint p) const;

    CGSize contentSize_{};
    UIEdgeInsets contentInset_{};
    UIEdgeInsets scrollIndicatorInsets_{};
    UIScrollViewContentInsetAdjustmentBehavior adjustmentBehavior_ = UIScrollViewContentInsetAdjustmentBehavior::Automatic;
    UIScrollViewKeyboardDismissMode keyboardDismissMode_ = UIScrollViewKeyboardDismissMode::None;
    bool showsHorizontal_ = true;
    bool showsVertical_ = true;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool pagingEnabled_ = false;
    bool scrollEnabled_ = true;
    bool scrollsToTop_ = true;
    bool delaysContentTouches_ = true;
    bool directionalLock_ = false;
    CGFloat decelerationRate_ = UIScrollViewDecelerationRateNormal;
    CGFloat zoomScale_ = 1;
    CGFloat minimumZoomScale_ = 1;
    CGFloat maximumZoomScale_ = 1;
    bool tracking_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    // The running deceleration springs back from past an edge: an inset
    // changed meanwhile moves the edge it springs back to.
    bool bouncingBack_ = false;
    bool scrollingAnimation_ = false;
    bool scrollingToTop_ = false;
    bool initialOffsetAdjusted_ = false;
    uint64_t animationGeneration_ = 0;
    CGPoint dragStartOffset_{};
    std::weak_ptr<UIScrollViewDelegate> delegate_;
    mutable std::shared_ptr<UIScrollViewPanGestureRecognizer> pan_;
    mutable std::shared_ptr<UIPinchGestureRecognizer> pinch_;
    bool zooming_ = false;
    CGFloat pinchStartScale_ = 1;
    CGSize pinchStartSize_{};
    CGPoint pinchAnchor_{};
};
