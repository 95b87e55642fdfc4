#include "UIKit/CAAnimation.h"

#include <algorithm>
#include <cmath>

#include "UIKit/CALayer.h"
#include "Dispatch/Dispatch.h"
#include "UIKit/UIKitInternal.h"
#include "UIKit/UIView.h"

OBJC_REGISTER(CAMediaTimingFunction);
OBJC_REGISTER(CAAnimation);
OBJC_REGISTER(CAPropertyAnimation);
OBJC_REGISTER(CABasicAnimation);
OBJC_REGISTER(CAKeyframeAnimation);
OBJC_REGISTER(CAAnimationGroup);

double CACurrentMediaTime() { return KVClock::monotonicNow(); }

// ================================================================== values

namespace {

double lerp(double a, double b, double t) { return a + (b - a) * t; }

CGColor asRGB(const CGColor& c) {
    if (c.space == CGColorSpaceModel::RGB) return c;
    CGColor r;
    r.space = CGColorSpaceModel::RGB;
    r.components = {c.components[0], c.components[0], c.components[0], c.components[1]};
    return r;
}

struct Interpolator {
    double t;
    CAValue operator()(double a, double b) const { return lerp(a, b, t); }
    CAValue operator()(CGPoint a, CGPoint b) const { return CGPointMake(lerp(a.x, b.x, t), lerp(a.y, b.y, t)); }
    CAValue operator()(CGSize a, CGSize b) const { return CGSizeMake(lerp(a.width, b.width, t), lerp(a.height, b.height, t)); }
    CAValue operator()(CGRect a, CGRect b) const {
        return CGRectMake(lerp(a.origin.x, b.origin.x, t), lerp(a.origin.y, b.origin.y, t),
                          lerp(a.size.width, b.size.width, t), lerp(a.size.height, b.size.height, t));
    }
    CAValue operator()(const CATransform3D& a, const CATransform3D& b) const {
        const CGFloat* pa = &a.m11;
        const CGFloat* pb = &b.m11;
        CATransform3D r;
        CGFloat* pr = &r.m11;
        for (int i = 0; i < 16; ++i) pr[i] = lerp(pa[i], pb[i], t);
        return r;
    }
    CAValue operator()(const CGColor& a, const CGColor& b) const {
        const CGColor ra = asRGB(a), rb = asRGB(b);
        CGColor r;
        r.space = CGColorSpaceModel::RGB;
        for (size_t i = 0; i < 4; ++i) r.components[i] = lerp(ra.components[i], rb.components[i], t);
        return r;
    }
};

struct Adder {
    CAValue operator()(double a, double b) const { return a + b; }
    CAValue operator()(CGPoint a, CGPoint b) const { return CGPointMake(a.x + b.x, a.y + b.y); }
    CAValue operator()(CGSize a, CGSize b) const { return CGSizeMake(a.width + b.width, a.height + b.height); }
    CAValue operator()(CGRect a, CGRect b) const {
        return CGRectMake(a.origin.x + b.origin.x, a.origin.y + b.origin.y, a.size.width + b.size.width,
                          a.size.height + b.size.height);
    }
    CAValue operator()(const CATransform3D& a, const CATransform3D& b) const { return CATransform3DConcat(a, b); }
    CAValue operator()(const CGColor& a, const CGColor& b) const {
        const CGColor ra = asRGB(a), rb = asRGB(b);
        CGColor r = ra;
        for (size_t i = 0; i < 4; ++i) r.components[i] = std::clamp<CGFloat>(ra.components[i] + rb.components[i], 0, 1);
        return r;
    }
};

}  // namespace

CAValue CAValueInterpolate(const CAValue& from, const CAValue& to, double t) {
    if (from.index() != to.index() || std::holds_alternative<std::monostate>(from)) return t >= 0.5 ? to : from;
    return std::visit(
        [&](const auto& a) -> CAValue {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, std::monostate>) return a;
            else return Interpolator{t}(a, std::get<T>(to));
        },
        from);
}

CAValue CAValueAdd(const CAValue& a, const CAValue& b) {
    if (std::holds_alternative<std::monostate>(a)) return b;
    if (std::holds_alternative<std::monostate>(b) || a.index() != b.index()) return a;
    return std::visit(
        [&](const auto& x) -> CAValue {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) return x;
            else return Adder{}(x, std::get<T>(b));
        },
        a);
}

// ================================================================== timing functions

CAMediaTimingFunction::CAMediaTimingFunction(float c1x, float c1y, float c2x, float c2y)
    : c1x_(std::clamp(c1x, 0.f, 1.f)), c1y_(c1y), c2x_(std::clamp(c2x, 0.f, 1.f)), c2y_(c2y) {}

std::shared_ptr<CAMediaTimingFunction> CAMediaTimingFunction::functionWithName(const std::string& name) {
    if (name == kCAMediaTimingFunctionEaseIn) return functionWithControlPoints(0.42f, 0, 1, 1);
    if (name == kCAMediaTimingFunctionEaseOut) return functionWithControlPoints(0, 0, 0.58f, 1);
    if (name == kCAMediaTimingFunctionEaseInEaseOut) return functionWithControlPoints(0.42f, 0, 0.58f, 1);
    if (name == kCAMediaTimingFunctionDefault) return functionWithControlPoints(0.25f, 0.1f, 0.25f, 1);
    return functionWithControlPoints(0, 0, 1, 1);
}

std::shared_ptr<CAMediaTimingFunction> CAMediaTimingFunction::functionWithControlPoints(float c1x, float c1y, float c2x,
                                                                                        float c2y) {
    return std::make_shared<CAMediaTimingFunction>(c1x, c1y, c2x, c2y);
}

double CAMediaTimingFunction::evaluate(double x) const {
    x = std::clamp(x, 0.0, 1.0);
    const auto bez = [](double p1, double p2, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    // x(s) is monotonic for control x in [0, 1]: bisection finds s.
    double lo = 0, hi = 1, s = x;
    for (int i = 0; i < 60; ++i) {
        s = (lo + hi) / 2;
        if (bez(c1x_, c2x_, s) < x) lo = s;
        else hi = s;
    }
    return bez(c1y_, c2y_, s);
}

// ================================================================== CAAnimation

std::shared_ptr<CAAnimation> CAAnimation::copy() const {
    auto c = std::make_shared<CAAnimation>();
    copySettingsTo(*c);
    return c;
}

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
        if (t == 0 && local > 0) t = pass;
    } else {
        t = std::fmod(elapsed * speed_ + timeOffset_, pass);
    }
    if (autoreverses_ && t > d) t = 2 * d - t;
    double fraction = std::clamp(t / d, 0.0, 1.0);
    if (timingFunction_) fraction = timingFunction_->evaluate(fraction);
    return fraction;
}

std::optional<CAValue> CAAnimation::kvValueAt(const std::string&, const CAValue&, double) const { return std::nullopt; }

void CAPropertyAnimation::copySettingsTo(CAPropertyAnimation& o) const {
    CAAnimation::copySettingsTo(o);
    o.keyPath_ = keyPath_;
    o.additive_ = additive_;
    o.cumulative_ = cumulative_;
}

// ------------------------------------------------------------ basic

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
    const CAValue base = isAdditive() ? CAValue{} : model;
    CAValue from = base, to = base;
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

// ------------------------------------------------------------ keyframe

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

// The points of a path, curves flattened, subpaths joined.
std::vector<CGPoint> flatten(const CGPath& path) {
    std::vector<CGPoint> pts;
    for (const auto& sub : kv::uikit::flattenSubpaths(path)) pts.insert(pts.end(), sub.begin(), sub.end());
    return pts;
}

CGPoint pointAlong(const std::vector<CGPoint>& pts, double fraction) {
    if (pts.empty()) return CGPointZero;
    double total = 0;
    for (size_t i = 1; i < pts.size(); ++i) total += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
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
        if (!timingFunctions_.empty() && timingFunctions_.front()) g = timingFunctions_.front()->evaluate(f);
        v = pointAlong(flatten(*path_), g);
    } else {
        if (values_.empty()) return std::nullopt;
        const size_t n = values_.size();
        if (n == 1) {
            v = values_.front();
        } else {
            std::vector<double> times = keyTimes_;
            if (times.size() != n) {
                times.resize(n);
                for (size_t i = 0; i < n; ++i) times[i] = static_cast<double>(i) / static_cast<double>(n - 1);
            }
            if (f <= times.front()) {
                v = values_.front();
            } else if (f >= times.back()) {
                v = values_.back();
            } else {
                size_t i = 0;
                while (i + 2 < n && f >= times[i + 1]) ++i;
                if (calculationMode_ == kCAAnimationDiscrete) {
                    v = values_[i];
                } else {
                    const double span = times[i + 1] - times[i];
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

// ------------------------------------------------------------ group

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
        if (auto v = a->kvValueAt(keyPath, current, local - a->beginTime())) {
            result = v;
            current = *v;
        }
    }
    return result;
}

// ================================================================== paths

namespace kv::uikit {

std::vector<std::vector<CGPoint>> flattenSubpaths(const CGPath& path) {
    std::vector<std::vector<CGPoint>> subs;
    CGPoint current{}, start{};
    const auto add = [&](CGPoint p) {
        if (subs.empty()) subs.push_back({current});
        subs.back().push_back(p);
    };
    for (const auto& e : path.elements()) {
        switch (e.type) {
        case kCGPathElementMoveToPoint:
            current = start = e.points[0];
            subs.push_back({current});
            break;
        case kCGPathElementAddLineToPoint:
            add(e.points[0]);
            current = e.points[0];
            break;
        case kCGPathElementAddQuadCurveToPoint:
            for (int i = 1; i <= 32; ++i) {
                const double s = i / 32.0, u = 1 - s;
                add(CGPointMake(u * u * current.x + 2 * u * s * e.points[0].x + s * s * e.points[1].x,
                                u * u * current.y + 2 * u * s * e.points[0].y + s * s * e.points[1].y));
            }
            current = e.points[1];
            break;
        case kCGPathElementAddCurveToPoint:
            for (int i = 1; i <= 32; ++i) {
                const double s = i / 32.0, u = 1 - s;
                add(CGPointMake(
                    u * u * u * current.x + 3 * u * u * s * e.points[0].x + 3 * u * s * s * e.points[1].x + s * s * s * e.points[2].x,
                    u * u * u * current.y + 3 * u * u * s * e.points[0].y + 3 * u * s * s * e.points[1].y + s * s * s * e.points[2].y));
            }
            current = e.points[2];
            break;
        case kCGPathElementCloseSubpath:
            add(start);
            current = start;
            break;
        }
    }
    return subs;
}

}  // namespace kv::uikit

// ================================================================== CALayer's animations

namespace {
uint64_t gAnimationSerial = 0;

std::optional<CAValue> colorValue(const std::optional<CGColor>& c) {
    if (!c) return CAValue{UIColor::clearColor().CGColor()};
    return CAValue{*c};
}

struct Decomposed {
    CGFloat sx = 1, sy = 1, rotation = 0, tx = 0, ty = 0;
};

Decomposed decompose(const CGAffineTransform& t) {
    Decomposed d;
    d.sx = std::hypot(t.a, t.b);
    d.rotation = std::atan2(t.b, t.a);
    d.sy = d.sx != 0 ? (t.a * t.d - t.b * t.c) / d.sx : std::hypot(t.c, t.d);
    d.tx = t.tx;
    d.ty = t.ty;
    return d;
}

CGAffineTransform recompose(const Decomposed& d) {
    const CGFloat c = std::cos(d.rotation), s = std::sin(d.rotation);
    return CGAffineTransform{d.sx * c, d.sx * s, -d.sy * s, d.sy * c, d.tx, d.ty};
}

double asNumber(const CAValue& v, double fallback) {
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return fallback;
}

}  // namespace

void CALayer::addAnimation(const std::shared_ptr<CAAnimation>& animation, const std::string& key) {
    if (!animation) return;
    if (!key.empty()) removeAnimationForKey(key);
    auto copy = animation->copy();
    const double now = CACurrentMediaTime();
    // A begin time given on the clock's own scale (CACurrentMediaTime() +
    // delay) is taken as absolute; a small one as a delay from now.
    double start = now + animation->beginTime();
    if (animation->beginTime() > 0 && now > 100 && animation->beginTime() >= now - 60) start = animation->beginTime();
    copy->kvSetStartTime(start);
    const uint64_t serial = ++gAnimationSerial;
    animations_.push_back({key, copy, serial, false});
    auto weakSelf = std::weak_ptr<CALayer>(std::static_pointer_cast<CALayer>(shared_from_this()));
    if (copy->delegate()) {
        kv::uikit::afterAnimation(std::max(0.0, start - now), [weakSelf, serial] {
            auto self = weakSelf.lock();
            if (!self) return;
            for (auto& a : self->animations_)
                if (a.serial == serial && a.animation->delegate()) a.animation->delegate()->animationDidStart(a.animation.get());
        });
    }
    if (copy->kvRepeatsForever()) return;
    kv::uikit::afterAnimation(std::max(0.0, start - now) + copy->kvActiveDuration(), [weakSelf, serial] {
        auto self = weakSelf.lock();
        if (!self) return;
        auto it = std::find_if(self->animations_.begin(), self->animations_.end(),
                               [&](const AttachedAnimation& a) { return a.serial == serial; });
        if (it == self->animations_.end() || it->finished) return;
        it->finished = true;
        AttachedAnimation attached = *it;
        if (attached.animation->isRemovedOnCompletion()) self->animations_.erase(it);
        self->stopAnimation(std::move(attached), true);
    });
    if (auto v = delegate()) v->setNeedsDisplay();
}

void CALayer::stopAnimation(AttachedAnimation attached, bool finished) {
    auto anim = attached.animation;
    auto delegate = anim->delegate();
    if (!delegate) return;
    if (finished) {
        anim->setDelegate(nullptr);
        delegate->animationDidStop(anim.get(), true);
    } else {
        anim->setDelegate(nullptr);
        kv::uikit::afterAnimation(0, [anim, delegate] { delegate->animationDidStop(anim.get(), false); });
    }
}

std::shared_ptr<CAAnimation> CALayer::animationForKey(const std::string& key) const {
    if (key.empty()) return nullptr;
    for (const auto& a : animations_)
        if (a.key == key) return a.animation;
    return nullptr;
}

std::vector<std::string> CALayer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& a : animations_)
        if (!a.key.empty()) keys.push_back(a.key);
    return keys;
}

void CALayer::removeAnimationForKey(const std::string& key) {
    if (key.empty()) return;
    auto it = std::find_if(animations_.begin(), animations_.end(), [&](const AttachedAnimation& a) { return a.key == key; });
    if (it == animations_.end()) return;
    AttachedAnimation attached = *it;
    animations_.erase(it);
    if (!attached.finished) stopAnimation(std::move(attached), false);
}

void CALayer::removeAllAnimations() {
    auto all = std::move(animations_);
    animations_.clear();
    for (auto& a : all)
        if (!a.finished) stopAnimation(std::move(a), false);
}

CAValue CALayer::valueForKeyPath(const std::string& k) const {
    const CGPoint p = position();
    const CGRect b = bounds();
    const CGAffineTransform t = affineTransform();
    if (k == "opacity") return static_cast<double>(opacity());
    if (k == "position") return p;
    if (k == "position.x") return p.x;
    if (k == "position.y") return p.y;
    if (k == "bounds") return b;
    if (k == "bounds.origin") return b.origin;
    if (k == "bounds.size") return b.size;
    if (k == "bounds.size.width") return b.size.width;
    if (k == "bounds.size.height") return b.size.height;
    if (k == "transform") return CATransform3DMakeAffineTransform(t);
    if (k.rfind("transform.", 0) == 0) {
        const Decomposed d = decompose(t);
        if (k == "transform.scale" || k == "transform.scale.x") return d.sx;
        if (k == "transform.scale.y") return d.sy;
        if (k == "transform.rotation" || k == "transform.rotation.z") return d.rotation;
        if (k == "transform.translation.x") return d.tx;
        if (k == "transform.translation.y") return d.ty;
        if (k == "transform.translation") return CGSizeMake(d.tx, d.ty);
        return {};
    }
    if (k == "backgroundColor") return *colorValue(backgroundColor());
    if (k == "borderColor") return borderColor();
    if (k == "shadowColor") return shadowColor();
    if (k == "cornerRadius") return cornerRadius();
    if (k == "borderWidth") return borderWidth();
    if (k == "shadowOpacity") return static_cast<double>(shadowOpacity());
    if (k == "shadowRadius") return shadowRadius();
    if (k == "shadowOffset") return shadowOffset();
    if (const auto* s = dynamic_cast<const CAShapeLayer*>(this)) {
        if (k == "strokeStart") return s->strokeStart;
        if (k == "strokeEnd") return s->strokeEnd;
        if (k == "lineWidth") return s->lineWidth;
        if (k == "fillColor") return *colorValue(s->fillColor);
        if (k == "strokeColor") return *colorValue(s->strokeColor);
    }
    return {};
}

CAValue CALayer::kvPresentationValueForKeyPath(const std::string& keyPath) const {
    CAValue value = valueForKeyPath(keyPath);
    const double now = CACurrentMediaTime();
    for (const auto& a : animations_) {
        if (auto v = a.animation->kvValueAt(keyPath, value, now - a.animation->kvStartTime())) value = *v;
    }
    return value;
}

bool CALayer::kvIsAnimatingKeyPath(const std::string& keyPath) const {
    const auto touches = [&](const CAAnimation& anim, const auto& self) -> bool {
        if (const auto* p = dynamic_cast<const CAPropertyAnimation*>(&anim))
            return p->keyPath() == keyPath || p->keyPath().rfind(keyPath + ".", 0) == 0;
        if (const auto* g = dynamic_cast<const CAAnimationGroup*>(&anim)) {
            for (const auto& sub : g->animations())
                if (sub && self(*sub, self)) return true;
        }
        return false;
    };
    for (const auto& a : animations_)
        if (touches(*a.animation, touches)) return true;
    return false;
}

float CALayer::kvPresentationOpacity() const {
    if (animations_.empty()) return opacity();
    return static_cast<float>(asNumber(kvPresentationValueForKeyPath("opacity"), opacity()));
}

CGPoint CALayer::kvPresentationPosition() const {
    CGPoint p = position();
    if (animations_.empty()) return p;
    const CAValue whole = kvPresentationValueForKeyPath("position");
    if (const auto* v = std::get_if<CGPoint>(&whole)) p = *v;
    if (kvIsAnimatingKeyPath("position.x")) p.x = asNumber(kvPresentationValueForKeyPath("position.x"), p.x);
    if (kvIsAnimatingKeyPath("position.y")) p.y = asNumber(kvPresentationValueForKeyPath("position.y"), p.y);
    return p;
}

CGAffineTransform CALayer::kvPresentationAffineTransform() const {
    CGAffineTransform t = affineTransform();
    if (animations_.empty()) return t;
    const CAValue whole = kvPresentationValueForKeyPath("transform");
    if (const auto* m = std::get_if<CATransform3D>(&whole)) t = CATransform3DGetAffineTransform(*m);
    Decomposed d = decompose(t);
    bool changed = false;
    const auto part = [&](const char* key, CGFloat& field) {
        if (!kvIsAnimatingKeyPath(key)) return;
        // The component animates from the (possibly animated) whole.
        CAValue v = CAValue{static_cast<double>(field)};
        const double now = CACurrentMediaTime();
        for (const auto& a : animations_)
            if (auto r = a.animation->kvValueAt(key, v, now - a.animation->kvStartTime())) v = *r;
        field = asNumber(v, field);
        changed = true;
    };
    part("transform.scale", d.sx);
    if (kvIsAnimatingKeyPath("transform.scale") && !kvIsAnimatingKeyPath("transform.scale.x")) {
        // "transform.scale" scales both axes alike.
        const CGFloat ratio = decompose(t).sx != 0 ? d.sx / decompose(t).sx : 1;
        d.sy = decompose(t).sy * ratio;
    }
    part("transform.scale.x", d.sx);
    part("transform.scale.y", d.sy);
    part("transform.rotation", d.rotation);
    part("transform.rotation.z", d.rotation);
    part("transform.translation.x", d.tx);
    part("transform.translation.y", d.ty);
    return changed ? recompose(d) : t;
}

std::shared_ptr<CALayer> CALayer::presentationLayer() const {
    auto p = std::make_shared<CALayer>();
    CGRect b = bounds();
    if (const CAValue v = kvPresentationValueForKeyPath("bounds"); std::holds_alternative<CGRect>(v)) b = std::get<CGRect>(v);
    p->setBounds(b);
    p->setPosition(kvPresentationPosition());
    p->setAffineTransform(kvPresentationAffineTransform());
    p->setOpacity(kvPresentationOpacity());
    p->setHidden(isHidden());
    p->setMasksToBounds(masksToBounds());
    const CAValue background = kvPresentationValueForKeyPath("backgroundColor");
    if (backgroundColor() || kvIsAnimatingKeyPath("backgroundColor")) {
        if (const auto* c = std::get_if<CGColor>(&background)) p->setBackgroundColor(*c);
    }
    p->setCornerRadius(asNumber(kvPresentationValueForKeyPath("cornerRadius"), cornerRadius()));
    p->setBorderWidth(borderWidth());
    p->setBorderColor(borderColor());
    p->setShadowOpacity(static_cast<float>(asNumber(kvPresentationValueForKeyPath("shadowOpacity"), shadowOpacity())));
    p->setShadowColor(shadowColor());
    p->setShadowOffset(shadowOffset());
    p->setShadowRadius(shadowRadius());
    p->setName(name());
    return p;
}
