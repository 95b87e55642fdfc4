/*
 * Works out the two ends of the animation from whichever of from, to and by are set, then
 * interpolates between them by the progress of the base class.
 */
#include "UIKit/CABasicAnimation.h"

OBJC_REGISTER(CABasicAnimation);

std::shared_ptr<CAAnimation> CABasicAnimation::copy() const {
    auto c = std::make_shared<CABasicAnimation>();
    copySettingsTo(*c);
    c->fromValue_ = fromValue_;
    c->toValue_ = toValue_;
    c->byValue_ = byValue_;
    return c;
}

std::optional<CAValue> CABasicAnimation::kvValueAt(const std::string& keyPath, const CAValue& model, double elapsed) const {
    if (keyPath != this->keyPath()) return std::nullopt;
    const auto progress = kvProgressAt(elapsed);
    if (!progress) return std::nullopt;
    // An additive animation must not start from the model, which is added at the end and would
    // count twice.
    const CAValue base = isAdditive() ? CAValue{} : model;
    CAValue from = base, to = base;
    // From and to together outrank by. From 10 with by 5 runs from 10 to 15.
    if (fromValue_ && toValue_) {
        from = *fromValue_;
        to = *toValue_;
    } else if (fromValue_ && byValue_) {
        from = *fromValue_;
        to = CAValueAdd(*fromValue_, *byValue_);
    } else if (toValue_) {
        to = *toValue_;
    } else if (fromValue_) {
        from = *fromValue_;
    } else if (byValue_) {
        to = CAValueAdd(base, *byValue_);
    }
    CAValue v = CAValueInterpolate(from, to, *progress);
    if (isAdditive()) v = CAValueAdd(model, v);
    return v;
}
