// Animations through a series of values (or along a path) of a key path.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Graphics/CGPath.h"
#include "UIKit/CAMediaTimingFunction.h"
#include "UIKit/CAPropertyAnimation.h"

inline const char* const kCAAnimationLinear = "linear";
inline const char* const kCAAnimationDiscrete = "discrete";
inline const char* const kCAAnimationPaced = "paced";
inline const char* const kCAAnimationCubic = "cubic";
inline const char* const kCAAnimationCubicPaced = "cubicPaced";

inline const char* const kCAAnimationRotateAuto = "auto";
inline const char* const kCAAnimationRotateAutoReverse = "autoReverse";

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
