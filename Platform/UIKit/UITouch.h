// Touches: one finger on the screen and where it is.
#pragma once

#include <memory>
#include <vector>

#include "Graphics/CGGeometry.h"
#include "Runtime/Runtime.h"

class UIView;
class UIWindow;
class UIGestureRecognizer;

enum class UITouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger on the screen. Locations are kept in the coordinates of the
// touch's window.
class UITouch : public NSObject {
    OBJC_CLASS(UITouch, NSObject)
public:
    UITouchPhase phase() const { return phase_; }
    // Number of taps at about this place in quick succession (1 for the first).
    size_t tapCount() const { return tapCount_; }
    double timestamp() const { return timestamp_; }  // monotonic seconds of KVClock
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    std::shared_ptr<UIWindow> window() const { return window_.lock(); }
    // Location in view's coordinates; nullptr: in the window's.
    CGPoint locationInView(const UIView* view) const;
    CGPoint previousLocationInView(const UIView* view) const;
    std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers() const;

    // --- set by the window and the test driver
    void kvSet(UITouchPhase phase, CGPoint windowLocation, double timestamp);
    void kvSetTapCount(size_t n) { tapCount_ = n; }
    void kvSetView(const std::shared_ptr<UIView>& v) { view_ = v; }
    void kvSetWindow(const std::shared_ptr<UIWindow>& w) { window_ = w; }
    void kvSetGestureRecognizers(std::vector<std::weak_ptr<UIGestureRecognizer>> list) { recognizers_ = std::move(list); }
    CGPoint kvWindowLocation() const { return location_; }

private:
    UITouchPhase phase_ = UITouchPhase::Began;
    size_t tapCount_ = 1;
    double timestamp_ = 0;
    CGPoint location_{};
    CGPoint previous_{};
    std::weak_ptr<UIView> view_;
    std::weak_ptr<UIWindow> window_;
    std::vector<std::weak_ptr<UIGestureRecognizer>> recognizers_;
};

using UITouchSet = std::vector<std::shared_ptr<UITouch>>;
