// Animations from one value of a key path to another.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "UIKit/CAPropertyAnimation.h"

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
