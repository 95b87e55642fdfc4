// Gesture recognisers: the base of the tap, long-press, pan and screen-edge
// pan recognisers (headers of their own), with the platform's states, delegate questions, failure requirements, exclusivity
// between recognisers that see the same touches, touch cancellation in the
// view, and target-action.
//
// The window hands each touch sequence to the recognisers of the touched
// view and of its ancestors (deepest first, each view's in the order they
// were added). When one recognises, the others of the sequence that may not
// run together with it fail (or are cancelled), unless a delegate allows it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "UIKit/UIView.h"

enum class UIGestureRecognizerState { Possible = 0, Began, Changed, Ended, Cancelled, Failed };
inline constexpr UIGestureRecognizerState UIGestureRecognizerStateRecognized = UIGestureRecognizerState::Ended;

const char* UIGestureRecognizerStateName(UIGestureRecognizerState state);

// Began or Changed: the gesture is under way.
inline bool KVGestureStateIsActive(UIGestureRecognizerState state) {
    return state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Changed;
}

class UIGestureRecognizer;

// The delegate's optional questions; the defaults are the platform's answers
// when a delegate does not implement them. (The selectors share the first
// keyword "gestureRecognizer", so the names join their keywords.)
class UIGestureRecognizerDelegate {
public:
    virtual ~UIGestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) { return true; }
    virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer* recognizer,
                                                                                    UIGestureRecognizer* other) {
        return false;
    }
    virtual bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer* recognizer, UITouch* touch) { return true; }
    virtual bool gestureRecognizerShouldRequireFailureOfGestureRecognizer(UIGestureRecognizer* recognizer,
                                                                         UIGestureRecognizer* other) {
        return false;
    }
    virtual bool gestureRecognizerShouldBeRequiredToFailByGestureRecognizer(UIGestureRecognizer* recognizer,
                                                                           UIGestureRecognizer* other) {
        return false;
    }
};

// One target-action pair of a recogniser (what the platform keeps under its
// "targets" key).
struct UIGestureRecognizerTarget {
    std::weak_ptr<NSObject> target;
    SEL action;
};

class UIGestureRecognizer : public NSObject {
    OBJC_CLASS(UIGestureRecognizer, NSObject)
public:
    UIGestureRecognizer() = default;
    UIGestureRecognizer(const id& target, const SEL& action);
    ~UIGestureRecognizer() override;

    // Targets are held weakly. The action is sent with the recogniser as
    // sender whenever the state becomes Began, Changed, Ended (recognised) or
    // Cancelled (see KVPerformAction for the accepted method signatures).
    void addTarget(const id& target, const SEL& action);
    // nullptr target / empty action: every target / every action.
    void removeTarget(const id& target, const SEL& action);
    std::vector<UIGestureRecognizerTarget> targets() const;
    // A block called like an action (the platform's own recognisers and
    // tests use it).
    void addActionBlock(std::function<void(UIGestureRecognizer&)> block);

    UIGestureRecognizerState state() const { return state_; }
    std::shared_ptr<UIView> view() const { return KVSharedFromRaw(view_); }

    bool isEnabled() const { return enabled_; }
    // Turning an active recogniser off cancels it.
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool v) { cancelsTouchesInView_ = v; }
    bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
    void setDelaysTouchesBegan(bool v) { delaysTouchesBegan_ = v; }
    bool delaysTouchesEnded() const { return delaysTouchesEnded_; }
    void setDelaysTouchesEnded(bool v) { delaysTouchesEnded_ = v; }

    std::shared_ptr<UIGestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UIGestureRecognizerDelegate>& delegate) { delegate_ = delegate; }

    // This recogniser waits until `other` has failed; it fails when `other`
    // recognises.
    void requireGestureRecognizerToFail(const std::shared_ptr<UIGestureRecognizer>& other);

    // The centroid of the current touches (the last ones after they ended).
    CGPoint locationInView(const UIView* view) const;
    size_t numberOfTouches() const { return touches_.size(); }
    CGPoint locationOfTouch(size_t index, const UIView* view) const;

    // Touch input from the window. Subclasses override these and move the
    // state with setState.
    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event);
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event);
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event);
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event);
    // Back to Possible after a sequence ended; subclasses clear their state.
    virtual void reset();

    virtual bool canPreventGestureRecognizer(const UIGestureRecognizer* other) const { return true; }
    virtual bool canBePreventedByGestureRecognizer(const UIGestureRecognizer* other) const { return true; }

    // --- internals used by the window and the views
    // The view the recogniser is attached to (set by the view).
    void kvSetView(UIViewKey, UIView* view) { view_ = view; }
    const std::vector<std::weak_ptr<UIGestureRecognizer>>& kvFailureRequirements() const { return requiresFailureOf_; }
    // True while the recogniser waits for more touches (a second tap) after
    // its touches ended, so the sequence's end does not fail it.
    virtual bool kvIsWaitingForMoreTouches() const { return false; }
    // Discrete recognisers go from Possible straight to Ended.
    virtual bool kvIsDiscrete() const { return false; }
    void kvForceState(UIGestureRecognizerState state) { state_ = state; }
    void kvSendActions();
    const UITouchSet& kvTouches() const { return touches_; }
    std::optional<UIGestureRecognizerState> kvPendingState;

protected:
    // Moves the state. Leaving Possible passes through the platform's rules
    // (failure requirements, shouldBegin, exclusivity); the action goes out
    // for Began, Changed, Ended and Cancelled.
    void setState(UIGestureRecognizerState state);
    // Keeps touches_ in step with the sequence (subclasses call the base).
    void trackTouches(const UITouchSet& touches);
    void dropTouches(const UITouchSet& touches);

private:
    struct Action {
        std::weak_ptr<NSObject> target;
        SEL action;
        std::function<void(UIGestureRecognizer&)> block;
    };
    UIGestureRecognizerState state_ = UIGestureRecognizerState::Possible;
    UIView* view_ = nullptr;  // cleared by the view's destructor
    std::vector<Action> actions_;
    std::weak_ptr<UIGestureRecognizerDelegate> delegate_;
    std::vector<std::weak_ptr<UIGestureRecognizer>> requiresFailureOf_;
    UITouchSet touches_;
    CGPoint lastLocation_{};  // window coordinates
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    bool delaysTouchesBegan_ = false;
    bool delaysTouchesEnded_ = true;
};
