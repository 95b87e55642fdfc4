// Animations of one key path of a layer.
#pragma once

#include <string>

#include "UIKit/CAAnimation.h"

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
