// Gesture recognisers: tap, long press, pan and screen-edge pan, with the
// platform's states, delegate questions, failure requirements, exclusivity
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

using UIRectEdge = unsigned;
inline constexpr UIRectEdge UIRectEdgeNone = 0;
inline constexpr UIRectEdge UIRectEdgeTop = 1u << 0;
inline constexpr UIRectEdge UIRectEdgeLeft = 1u << 1;
inline constexpr UIRectEdge UIRectEdgeBottom = 1u << 2;
inline constexpr UIRectEdge UIRectEdgeRight = 1u << 3;
inline constexpr UIRectEdge UIRectEdgeAll = 0xFu;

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
    void kvSetView(UIView* view) { view_ = view; }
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

// Recognises after the required number of taps by the required number of
// fingers, each lifted within 10 points of where it went down; taps of a
// multiple tap must follow within 0.35 s of each other.
class UITapGestureRecognizer : public UIGestureRecognizer {
    OBJC_CLASS(UITapGestureRecognizer, UIGestureRecognizer)
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    size_t numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(size_t n) { tapsRequired_ = n ? n : 1; }
    size_t numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(size_t n) { touchesRequired_ = n ? n : 1; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;
    bool kvIsWaitingForMoreTouches() const override { return waiting_; }
    bool kvIsDiscrete() const override { return true; }

    static constexpr double kMaximumTapInterval = 0.35;
    static constexpr CGFloat kAllowableMovement = 10;

private:
    size_t tapsRequired_ = 1;
    size_t touchesRequired_ = 1;
    size_t tapsSoFar_ = 0;
    size_t maxTouchesThisTap_ = 0;
    bool waiting_ = false;
    uint64_t waitGeneration_ = 0;
    CGPoint start_{};
};

// Begins when the fingers have stayed down for minimumPressDuration (on
// KVClock) without moving more than allowableMovement; changes while they
// move; ends when they lift.
class UILongPressGestureRecognizer : public UIGestureRecognizer {
    OBJC_CLASS(UILongPressGestureRecognizer, UIGestureRecognizer)
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double d) { minimumPressDuration_ = d; }
    CGFloat allowableMovement() const { return allowableMovement_; }
    void setAllowableMovement(CGFloat m) { allowableMovement_ = m; }
    size_t numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(size_t n) { touchesRequired_ = n ? n : 1; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

private:
    double minimumPressDuration_ = 0.5;
    CGFloat allowableMovement_ = 10;
    size_t touchesRequired_ = 1;
    uint64_t generation_ = 0;
    CGPoint start_{};
};

// Begins once the fingers have moved 10 points; reports the translation from
// where they went down and the velocity of the latest movement (points per
// second of KVClock).
class UIPanGestureRecognizer : public UIGestureRecognizer {
    OBJC_CLASS(UIPanGestureRecognizer, UIGestureRecognizer)
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    size_t minimumNumberOfTouches() const { return minTouches_; }
    void setMinimumNumberOfTouches(size_t n) { minTouches_ = n ? n : 1; }
    size_t maximumNumberOfTouches() const { return maxTouches_; }
    void setMaximumNumberOfTouches(size_t n) { maxTouches_ = n; }

    // In the coordinates of `view`'s superview axes (nullptr: the window's).
    CGPoint translationInView(const UIView* view) const;
    void setTranslation(CGPoint translation, const UIView* view);
    CGPoint velocityInView(const UIView* view) const;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

    static constexpr CGFloat kHysteresis = 10;

protected:
    // Whether a movement (window coordinates, from the start) may begin the
    // pan; the screen-edge pan narrows it.
    virtual bool kvMovementMayBegin(CGPoint start, CGPoint delta) const { return true; }
    CGPoint kvStart() const { return start_; }

private:
    void sample(CGPoint location, double time);
    size_t minTouches_ = 1;
    size_t maxTouches_ = static_cast<size_t>(-1);
    CGPoint start_{};        // window coordinates
    CGPoint translationBase_{};
    CGPoint velocity_{};     // window axes
    CGPoint lastSample_{};
    double lastSampleTime_ = 0;
    bool haveSample_ = false;
};

// A pan that begins only when the finger went down within 20 points of one
// of the window's given edges and moves away from it.
class UIScreenEdgePanGestureRecognizer : public UIPanGestureRecognizer {
    OBJC_CLASS(UIScreenEdgePanGestureRecognizer, UIPanGestureRecognizer)
public:
    using UIPanGestureRecognizer::UIPanGestureRecognizer;
    UIRectEdge edges() const { return edges_; }
    void setEdges(UIRectEdge edges) { edges_ = edges; }

    static constexpr CGFloat kEdgeWidth = 20;

protected:
    bool kvMovementMayBegin(CGPoint start, CGPoint delta) const override;

private:
    UIRectEdge edges_ = UIRectEdgeNone;
};
