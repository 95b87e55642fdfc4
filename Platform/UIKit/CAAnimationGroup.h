// Animations run together as one.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UIKit/CAAnimation.h"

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
