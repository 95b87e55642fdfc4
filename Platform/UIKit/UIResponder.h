// Responders: objects that take part in the responder chain (views, view
// controllers, windows, the application), touches and the first responder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Graphics/CGGeometry.h"
#include "Runtime/Runtime.h"

class UIView;
class UIWindow;

// A shared pointer to an object the caller only has a raw pointer to: the
// owning one once the object is held by a shared_ptr, or, while it is still
// being constructed (no owner yet), one that does not own it. Hierarchy
// links (superviews, parents) are raw back-pointers so that constructors
// can build subviews and children; they hand out pointers made here.
template <class T>
std::shared_ptr<T> KVSharedFromRaw(const T* p) {
    if (!p) return nullptr;
    if (auto s = const_cast<T*>(p)->weak_from_this().lock()) return std::static_pointer_cast<T>(s);
    return std::shared_ptr<T>(std::shared_ptr<void>(), const_cast<T*>(p));
}
class UIGestureRecognizer;
class UIEvent;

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

enum class UIEventType { Touches, Motion, RemoteControl, Presses };

class UIEvent : public NSObject {
    OBJC_CLASS(UIEvent, NSObject)
public:
    UIEventType type() const { return UIEventType::Touches; }
    double timestamp() const { return timestamp_; }
    const UITouchSet& allTouches() const { return touches_; }
    UITouchSet touchesForView(const UIView* view) const;
    UITouchSet touchesForWindow(const UIWindow* window) const;

    void kvSetTouches(UITouchSet touches, double timestamp) {
        touches_ = std::move(touches);
        timestamp_ = timestamp;
    }

private:
    UITouchSet touches_;
    double timestamp_ = 0;
};

class UIResponder : public NSObject {
    OBJC_CLASS(UIResponder, NSObject)
public:
    // The next object of the responder chain: a view's view controller (for
    // a controller's root view) or superview, a controller's view's
    // superview or parent, a window's application.
    virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    // Makes this object the first responder after the current one resigned;
    // false when it cannot become one or the current one refuses to resign.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // Whether this responder takes an edit-menu action now. The default:
    // yes when it implements the action in its method table, else the next
    // responder's answer.
    virtual bool canPerformAction(const SEL& action, const id& sender) const {
        if (respondsToSelector(action)) return true;
        auto next = nextResponder();
        return next && next->canPerformAction(action, sender);
    }
    // The process's first responder (one at a time, as on a phone with one
    // key window), or nullptr.
    static std::shared_ptr<UIResponder> currentFirstResponder();

    // Touch handling. The default passes the touches on to the next responder.
    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event);
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event);
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event);
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event);

protected:
    // The first-responder bookkeeping without the callbacks; subclasses that
    // override becomeFirstResponder / resignFirstResponder call these.
    static void kvSetFirstResponder(const std::shared_ptr<UIResponder>& responder);
};
