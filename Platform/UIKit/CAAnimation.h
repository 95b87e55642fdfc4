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
#include <variant>
#include <vector>

#include "UIKit/CATransform3D.h"
#include "Graphics/CGGeometry.h"
#include "Graphics/CGPath.h"
#include "Runtime/Runtime.h"
#include "Graphics/UIColor.h"

class CAAnimation;

// The value of an animated key path: numbers (opacity, radii, single
// components such as "transform.scale" or "position.x"), points, sizes,
// rectangles, 3-D transforms and colours.
using CAValue = std::variant<std::monostate, double, CGPoint, CGSize, CGRect, CATransform3D, CGColor>;

// The current time of the animation clock (KVClock's monotonic seconds).
double CACurrentMediaTime();

// Interpolates between two values of one kind (numbers, points, sizes,
// rectangles, colours component-wise, transforms entry-wise); a pair of
// different kinds answers `to` from t >= 0.5 on.
CAValue CAValueInterpolate(const CAValue& from, const CAValue& to, double t);
// Adds two values of one kind (by-values; transforms concatenate).
CAValue CAValueAdd(const CAValue& a, const CAValue& b);

inline const char* const kCAMediaTimingFunctionLinear = "linear";
inline const char* const kCAMediaTimingFunctionEaseIn = "easeIn";
inline const char* const kCAMediaTimingFunctionEaseOut = "easeOut";
inline const char* const kCAMediaTimingFunctionEaseInEaseOut = "easeInEaseOut";
inline const char* const kCAMediaTimingFunctionDefault = "default";

// A cubic Bézier pacing curve from (0, 0) to (1, 1).
class CAMediaTimingFunction : public NSObject {
    OBJC_CLASS(CAMediaTimingFunction, NSObject)
public:
    CAMediaTimingFunction(float c1x, float c1y, float c2x, float c2y);
    static std::shared_ptr<CAMediaTimingFunction> functionWithName(const std::string& name);
    static std::shared_ptr<CAMediaTimingFunction> functionWithControlPoints(float c1x, float c1y, float c2x, float c2y);
    // Progress (0...1) at the fraction of time t (0...1).
    double evaluate(double t) const;
    CGPoint controlPoint1() const { return {c1x_, c1y_}; }
    CGPoint controlPoint2() const { return {c2x_, c2y_}; }

private:
    double c1x_, c1y_, c2x_, c2y_;
};

inline const char* const kCAFillModeRemoved = "removed";
inline const char* const kCAFillModeForwards = "forwards";
inline const char* const kCAFillModeBackwards = "backwards";
inline const char* const kCAFillModeBoth = "both";

inline const char* const kCAAnimationLinear = "linear";
inline const char* const kCAAnimationDiscrete = "discrete";
inline const char* const kCAAnimationPaced = "paced";
inline const char* const kCAAnimationCubic = "cubic";
inline const char* const kCAAnimationCubicPaced = "cubicPaced";

inline const char* const kCAAnimationRotateAuto = "auto";
inline const char* const kCAAnimationRotateAutoReverse = "autoReverse";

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

// An animation of one key path ("opacity", "position", "position.y",
// "transform", "transform.scale", "transform.rotation.z",
// "transform.translation.x", "bounds", "bounds.size", "backgroundColor",
// "cornerRadius", "strokeEnd", ...).
class CAPropertyAnimation : public CAAnimation {
    OBJC_CLASS(CAPropertyAnimation, CAAnimation)
public:
    CAPropertyAnimation() = default;
    explicit CAPropertyAnimation(std::string keyPath) : keyPath_(std::move(keyPath)) {}
    const std::string& keyPath() const { return keyPath_; }
    void setKeyPath(std::string k) { keyPath_ = std::move(k); }
    // Additive: the animated value is added to the model value.
    bool isAdditive() const { return additive_; }
    void setAdditive(bool v) { additive_ = v; }
    bool isCumulative() const { return cumulative_; }
    void setCumulative(bool v) { cumulative_ = v; }

protected:
    void copySettingsTo(CAPropertyAnimation& other) const;

private:
    std::string keyPath_;
    bool additive_ = false;
    bool cumulative_ = false;
};

// From, to and by values; a missing end takes the model value, as on the
// platform (from alone: from -> model; to alone: model -> to; by alone:
// model -> model + by).
class CABasicAnimation : public CAPropertyAnimation {
    OBJC_CLASS(CABasicAnimation, CAPropertyAnimation)
public:
    CABasicAnimation() = default;
    explicit CABasicAnimation(std::string keyPath) : CAPropertyAnimation(std::move(keyPath)) {}
    static std::shared_ptr<CABasicAnimation> animationWithKeyPath(const std::string& keyPath) {
        return std::make_shared<CABasicAnimation>(keyPath);
    }
    std::shared_ptr<CAAnimation> copy() const override;

    const std::optional<CAValue>& fromValue() const { return fromValue_; }
    void setFromValue(std::optional<CAValue> v) { fromValue_ = std::move(v); }
    const std::optional<CAValue>& toValue() const { return toValue_; }
    void setToValue(std::optional<CAValue> v) { toValue_ = std::move(v); }
    const std::optional<CAValue>& byValue() const { return byValue_; }
    void setByValue(std::optional<CAValue> v) { byValue_ = std::move(v); }

    std::optional<CAValue> kvValueAt(const std::string& keyPath, const CAValue& modelValue,
                                     double elapsed) const override;

private:
    std::optional<CAValue> fromValue_, toValue_, byValue_;
};

// Values at key times (evenly spread when none are given), or a point
// path for point key paths ("position"), paced by arc length.
class CAKeyframeAnimation : public CAPropertyAnimation {
    OBJC_CLASS(CAKeyframeAnimation, CAPropertyAnimation)
public:
    CAKeyframeAnimation() = default;
    explicit CAKeyframeAnimation(std::string keyPath) : CAPropertyAnimation(std::move(keyPath)) {}
    static std::shared_ptr<CAKeyframeAnimation> animationWithKeyPath(const std::string& keyPath) {
        return std::make_shared<CAKeyframeAnimation>(keyPath);
    }
    std::shared_ptr<CAAnimation> copy() const override;

    const std::vector<CAValue>& values() const { return values_; }
    void setValues(std::vector<CAValue> v) { values_ = std::move(v); }
    // Overrides the values when set.
    const std::optional<CGPath>& path() const { return path_; }
    void setPath(std::optional<CGPath> p) { path_ = std::move(p); }
    // One per value, ascending from 0 to 1; ignored when the count differs.
    const std::vector<double>& keyTimes() const { return keyTimes_; }
    void setKeyTimes(std::vector<double> t) { keyTimes_ = std::move(t); }
    // One per segment (values - 1); pace within each segment.
    const std::vector<std::shared_ptr<CAMediaTimingFunction>>& timingFunctions() const { return timingFunctions_; }
    void setTimingFunctions(std::vector<std::shared_ptr<CAMediaTimingFunction>> f) { timingFunctions_ = std::move(f); }
    const std::string& calculationMode() const { return calculationMode_; }
    void setCalculationMode(std::string m) { calculationMode_ = std::move(m); }
    const std::string& rotationMode() const { return rotationMode_; }
    void setRotationMode(std::string m) { rotationMode_ = std::move(m); }

    std::optional<CAValue> kvValueAt(const std::string& keyPath, const CAValue& modelValue,
                                     double elapsed) const override;

private:
    std::vector<CAValue> values_;
    std::optional<CGPath> path_;
    std::vector<double> keyTimes_;
    std::vector<std::shared_ptr<CAMediaTimingFunction>> timingFunctions_;
    std::string calculationMode_ = kCAAnimationLinear;
    std::string rotationMode_;
};

// Animations run together on the group's time; the group's delegate hears
// the stop, its members' delegates do not.
class CAAnimationGroup : public CAAnimation {
    OBJC_CLASS(CAAnimationGroup, CAAnimation)
public:
    static std::shared_ptr<CAAnimationGroup> animation() { return std::make_shared<CAAnimationGroup>(); }
    std::shared_ptr<CAAnimation> copy() const override;
    const std::vector<std::shared_ptr<CAAnimation>>& animations() const { return animations_; }
    void setAnimations(std::vector<std::shared_ptr<CAAnimation>> a) { animations_ = std::move(a); }

    std::optional<CAValue> kvValueAt(const std::string& keyPath, const CAValue& modelValue,
                                     double elapsed) const override;

private:
    std::vector<std::shared_ptr<CAAnimation>> animations_;
};
