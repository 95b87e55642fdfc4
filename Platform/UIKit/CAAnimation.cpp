/*
 * Turns an elapsed time into a fraction of one pass, which the subclasses' kvValueAt turns into a
 * value for the layer. kvProgressAt rests on kvEffectiveDuration for the pass and kvActiveDuration
 * for the end. A subclass's copy first calls copySettingsTo, then adds its own fields.
 */
#include "UIKit/CAAnimation.h"

#include <algorithm>
#include <cmath>

#include "Dispatch/Dispatch.h"

OBJC_REGISTER(CAAnimation);

double CACurrentMediaTime() { return KVClock::monotonicNow(); }

std::shared_ptr<CAAnimation> CAAnimation::copy() const {
    auto c = std::make_shared<CAAnimation>();
    copySettingsTo(*c);
    return c;
}

// Each field of this class has to be listed here, or the layer's copy would run with the default
// instead. The timing function and delegate are shared with the copy, not cloned.
void CAAnimation::copySettingsTo(CAAnimation& o) const {
    o.duration_ = duration_;
    o.beginTime_ = beginTime_;
    o.repeatCount_ = repeatCount_;
    o.repeatDuration_ = repeatDuration_;
    o.autoreverses_ = autoreverses_;
    o.speed_ = speed_;
    o.timeOffset_ = timeOffset_;
    o.fillMode_ = fillMode_;
    o.removedOnCompletion_ = removedOnCompletion_;
    o.timingFunction_ = timingFunction_;
    o.delegate_ = delegate_;
    o.startTime_ = startTime_;
}

double CAAnimation::kvEffectiveDuration() const { return duration_ > 0 ? duration_ : 0.25; }

bool CAAnimation::kvRepeatsForever() const {
    return repeatDuration_ <= 0 && (std::isinf(repeatCount_) || repeatCount_ >= 1e30f);
}

double CAAnimation::kvActiveDuration() const {
    if (kvRepeatsForever()) return std::numeric_limits<double>::infinity();
    const double pass = kvEffectiveDuration() * (autoreverses_ ? 2 : 1);
    // A repeat count below 1 still runs one pass. Duration 2, autoreverses, count 3 and speed 2
    // give a pass of 4, then 12, and 6 seconds after dividing by speed.
    double active = repeatDuration_ > 0 ? repeatDuration_ : pass * std::max(1.0, static_cast<double>(repeatCount_));
    if (speed_ > 0) active /= speed_;
    return active;
}

std::optional<double> CAAnimation::kvProgressAt(double elapsed) const {
    const double d = kvEffectiveDuration();
    const double pass = d * (autoreverses_ ? 2 : 1);
    const double active = kvActiveDuration();
    const bool fillsBackwards = fillMode_ == kCAFillModeBackwards || fillMode_ == kCAFillModeBoth;
    const bool fillsForwards = fillMode_ == kCAFillModeForwards || fillMode_ == kCAFillModeBoth;
    double t;  // time within the pass
    if (elapsed < 0) {
        if (!fillsBackwards) return std::nullopt;
        t = 0;
    } else if (elapsed >= active) {
        if (!fillsForwards) return std::nullopt;
        const double local = active * speed_ + timeOffset_;
        t = std::fmod(local, pass);
        // Ending exactly on a pass boundary makes fmod give 0, which would hold the first value; a
        // full pass holds the last one.
        if (t == 0 && local > 0) t = pass;
    } else {
        t = std::fmod(elapsed * speed_ + timeOffset_, pass);
    }
    // Folds the way back: with d = 1, t = 1.5 becomes 0.5. The timing function comes after, so the
    // return retraces the same curve.
    if (autoreverses_ && t > d) t = 2 * d - t;
    double fraction = std::clamp(t / d, 0.0, 1.0);
    if (timingFunction_) fraction = timingFunction_->evaluate(fraction);
    return fraction;
}

std::optional<CAValue> CAAnimation::kvValueAt(const std::string&, const CAValue&, double) const { return std::nullopt; }
