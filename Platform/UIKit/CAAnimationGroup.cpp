/*
 * Runs several animations on one clock: the group's progress is turned back into seconds, and each
 * member is asked for its value at that time less its own beginTime.
 */
#include "UIKit/CAAnimationGroup.h"

OBJC_REGISTER(CAAnimationGroup);

std::shared_ptr<CAAnimation> CAAnimationGroup::copy() const {
    auto c = std::make_shared<CAAnimationGroup>();
    copySettingsTo(*c);
    for (const auto& a : animations_)
        if (a) c->animations_.push_back(a->copy());
    return c;
}

std::optional<CAValue> CAAnimationGroup::kvValueAt(const std::string& keyPath, const CAValue& model, double elapsed) const {
    const auto progress = kvProgressAt(elapsed);
    if (!progress) return std::nullopt;
    const double local = *progress * kvEffectiveDuration();
    std::optional<CAValue> result;
    CAValue current = model;
    for (const auto& a : animations_) {
        if (!a) continue;
        // Members apply in order, each receiving the previous result as its model, so additive
        // members build on earlier ones.
        if (auto v = a->kvValueAt(keyPath, current, local - a->beginTime())) {
            result = v;
            current = *v;
        }
    }
    return result;
}
