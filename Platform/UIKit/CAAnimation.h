// Explicit layer animations: basic (from/to/by) and keyframe (values or a
// path) animations of a layer's key path, and groups of them, timed on
// KVClock. A layer copies an animation when it is added; the copy runs from
// the moment it was added (plus its beginTime), is reported finished to its
// delegate on the main run loop once its whole time has passed (never for
// an endless repeat), and is then removed unless removedOnCompletion is off.
// Removing an animation early reports it unfinished. While an animation
// runs, the layer's presentation value of its key path follows it; the
// layer's own (model) value never changes.
#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "Runtime/Runtime.h"
#include "UIKit/CAMediaTimingFunction.h"
#include "UIKit/CAValue.h"

class CAAnimation;

// The current time of the animation clock (KVClock's monotonic seconds).
double CACurrentMediaTime();

inline const char* const kCAFillModeRemoved = "removed";
inline const char* const kCAFillModeForwards = "forwards";
inline const char* const kCAFillModeBackwards = "backwards";
inline const char* const kCAFillModeBoth = "both";

// The platform's CAAnimationDelegate protocol. The animation holds its
// delegate strongly, as on the platform; a layer's copy lets go of it once
// it has reported its stop, so a view that animates its own layers is not
// kept alive by a finished animation.
class CAAnimationDelegate {
public:
    virtual ~CAAnimationDelegate() = default;
    virtual void animationDidStart(CAAnimation* anim) {}
    virtual void animationDidStop(CAAnimation* anim, bool finished) {}
};

class CAAnimation : public NSObject {
    OBJC_CLASS(CAAnimation, NSObject)
public:
    CAAnimation() = default;
    static std::shared_ptr<CAAnimation> animation() { return std::make_shared<CAAnimation>(); }

    // A copy with every setting (the layer adds copies).
    virtual std::shared_ptr<CAAnimation> copy() const;

    // Seconds of one pass; 0 means the platform's 0.25.
    double duration() const { return duration_; }
    void setDuration(double d) { duration_ = d; }
    // Delay after being added (0: at once). Relative to the moment of adding.
    double beginTime() const { return beginTime_; }
    void setBeginTime(double t) { beginTime_ = t; }
    // Passes to run; an infinite or huge count (HUGE_VALF, FLT_MAX) repeats
    // without end.
    float repeatCount() const { return repeatCount_; }
    void setRepeatCount(float n) { repeatCount_ = n; }
    double repeatDuration() const { return repeatDuration_; }
    void setRepeatDuration(double d) { repeatDuration_ = d; }
    bool autoreverses() const { return autoreverses_; }
    void setAutoreverses(bool v) { autoreverses_ = v; }
    float speed() const { return speed_; }
    void setSpeed(float s) { speed_ = s; }
    double timeOffset() const { return timeOffset_; }
    void setTimeOffset(double t) { timeOffset_ = t; }
    const std::string& fillMode() const { return fillMode_; }
    void setFillMode(std::string mode) { fillMode_ = std::move(mode); }
    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool v) { removedOnCompletion_ = v; }
    const std::shared_ptr<CAMediaTimingFunction>& timingFunction() const { return timingFunction_; }
    void setTimingFunction(std::shared_ptr<CAMediaTimingFunction> f) { timingFunction_ = std::move(f); }
    const std::shared_ptr<CAAnimationDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<CAAnimationDelegate> d) { delegate_ = std::move(d); }

    // ------------------------------------------------------------ timing
    // The duration of one pass (0 taken as 0.25).
    double kvEffectiveDuration() const;
    bool kvRepeatsForever() const;
    // The whole active time: passes (each doubled when reversing) times
    // repeats, or the repeat duration; infinity when endless.
    double kvActiveDuration() const;
    // The local fraction 0...1 of one pass at `elapsed` seconds since the
    // start, with repeats, reversing and the timing function applied;
    // nullopt when the animation has no effect then (before the start
    // without backwards fill, after the end without forwards fill).
    std::optional<double> kvProgressAt(double elapsed) const;

    // The animated value of `keyPath` at `elapsed` seconds, given the layer's
    // model value; nullopt when this animation does not touch that key path
    // or has no effect then.
    virtual std::optional<CAValue> kvValueAt(const std::string& keyPath, const CAValue& modelValue,
                                             double elapsed) const;

    // Bookkeeping of a layer's copy: when it started (CACurrentMediaTime).
    double kvStartTime() const { return startTime_; }
    void kvSetStartTime(double t) { startTime_ = t; }

protected:
    void copySettingsTo(CAAnimation& other) const;

private:
    double duration_ = 0;
    double beginTime_ = 0;
    float repeatCount_ = 0;
    double repeatDuration_ = 0;
    bool autoreverses_ = false;
    float speed_ = 1;
    double timeOffset_ = 0;
    std::string fillMode_ = kCAFillModeRemoved;
    bool removedOnCompletion_ = true;
    std::shared_ptr<CAMediaTimingFunction> timingFunction_;
    std::shared_ptr<CAAnimationDelegate> delegate_;
    double startTime_ = 0;
};
