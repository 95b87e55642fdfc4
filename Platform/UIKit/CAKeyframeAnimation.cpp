/*
 * Gives a value from a path or a list of key values at the progress computed by the base class. A
 * non-empty path wins over the values; it is flattened to points and walked by length. Otherwise
 * the segment of key times around the progress is found and its two values are blended.
 */
#include "UIKit/CAKeyframeAnimation.h"

#include <algorithm>
#include <cmath>

#include "UIKit/UIKitInternal.h"

OBJC_REGISTER(CAKeyframeAnimation);

std::shared_ptr<CAAnimation> CAKeyframeAnimation::copy() const {
    auto c = std::make_shared<CAKeyframeAnimation>();
    copySettingsTo(*c);
    c->values_ = values_;
    c->path_ = path_;
    c->keyTimes_ = keyTimes_;
    c->timingFunctions_ = timingFunctions_;
    c->calculationMode_ = calculationMode_;
    c->rotationMode_ = rotationMode_;
    return c;
}

namespace {

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// The points of a path, curves flattened, subpaths joined.
std::vector<CGPoint> flatten(const CGPath& path) {
    std::vector<CGPoint> pts;
    for (const auto& sub : kv::uikit::flattenSubpaths(path)) pts.insert(pts.end(), sub.begin(), sub.end());
    return pts;
}

// Measures the whole line, then walks it, taking off each segment's length. For (0,0), (10,0),
// (10,30) and fraction 0.5 the total is 40 and 20 is wanted; 10 remains after the first segment,
// giving (10,10).
CGPoint pointAlong(const std::vector<CGPoint>& pts, double fraction) {
    if (pts.empty()) return CGPointZero;
    double total = 0;
    for (size_t i = 1; i < pts.size(); ++i) total += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
    // A single point or coinciding points have no length to divide by.
    if (total <= 0) return pts.front();
    double want = std::clamp(fraction, 0.0, 1.0) * total;
    for (size_t i = 1; i < pts.size(); ++i) {
        const double len = std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
        if (want <= len && len > 0) {
            const double s = want / len;
            return CGPointMake(lerp(pts[i - 1].x, pts[i].x, s), lerp(pts[i - 1].y, pts[i].y, s));
        }
        want -= len;
    }
    // Reached when rounding leaves a tiny remainder after the last segment.
    return pts.back();
}

}  // namespace

std::optional<CAValue> CAKeyframeAnimation::kvValueAt(const std::string& keyPath, const CAValue& model, double elapsed) const {
    if (keyPath != this->keyPath()) return std::nullopt;
    auto progress = kvProgressAt(elapsed);
    if (!progress) return std::nullopt;
    const double f = *progress;
    CAValue v;
    if (path_ && !path_->isEmpty()) {
        double g = f;
        // On a path only the first timing function counts, and it paces the whole path.
        if (!timingFunctions_.empty() && timingFunctions_.front()) g = timingFunctions_.front()->evaluate(f);
        v = pointAlong(flatten(*path_), g);
    } else {
        if (values_.empty()) return std::nullopt;
        const size_t n = values_.size();
        if (n == 1) {
            v = values_.front();
        } else {
            std::vector<double> times = keyTimes_;
            // Without one time per value the keys are spread evenly: five values get 0, 0.25, 0.5,
            // 0.75 and 1.
            if (times.size() != n) {
                times.resize(n);
                for (size_t i = 0; i < n; ++i) times[i] = static_cast<double>(i) / static_cast<double>(n - 1);
            }
            if (f <= times.front()) {
                v = values_.front();
            } else if (f >= times.back()) {
                v = values_.back();
            } else {
                // The search stops at the last segment, so i + 1 stays a valid index. With times
                // 0, 0.5, 1 and f = 0.7, i becomes 1 and local 0.4.
                size_t i = 0;
                while (i + 2 < n && f >= times[i + 1]) ++i;
                if (calculationMode_ == kCAAnimationDiscrete) {
                    v = values_[i];
                } else {
                    const double span = times[i + 1] - times[i];
                    // Two equal key times make an empty segment, which counts as complete rather
                    // than dividing by zero.
                    double local = span > 0 ? (f - times[i]) / span : 1;
                    if (i < timingFunctions_.size() && timingFunctions_[i]) local = timingFunctions_[i]->evaluate(local);
                    v = CAValueInterpolate(values_[i], values_[i + 1], local);
                }
            }
        }
    }
    if (isAdditive()) v = CAValueAdd(model, v);
    return v;
}
