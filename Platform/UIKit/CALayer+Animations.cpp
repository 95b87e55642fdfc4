// The layer's explicit animations: attaching, finishing and removing them,
// and the presentation values they give the layer's key paths.
#include "UIKit/CAAnimationGroup.h"
#include "UIKit/CALayer.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "UIKit/CAPropertyAnimation.h"
#include "UIKit/CAReplicatorLayer.h"
#include "UIKit/CAShapeLayer.h"
#include "UIKit/UIKitInternal.h"

namespace {
// Identifies one attachment to the delayed callbacks. The key can't do this, as it may be empty or
// reused by a later animation.
uint64_t gAnimationSerial = 0;
// Seconds by which animations are read late on this thread; it applies to each layer read until it
// is set again.
thread_local double gPresentationDelay = 0;

// The moment presentation values are read for: now, or earlier for a
// replicated instance whose animations run late.
double presentationNow() { return CACurrentMediaTime() - gPresentationDelay; }

// A missing colour becomes clear, so the result always holds a value and callers may dereference
// it at once.
std::optional<CAValue> colorValue(const std::optional<CGColor>& c) {
    if (!c) return CAValue{UIColor::clearColor().CGColor()};
    return CAValue{*c};
}

struct Decomposed {
    CGFloat sx = 1, sy = 1, rotation = 0, tx = 0, ty = 0;
};

// Takes scale and rotation from the first row and sy from the determinant, so a mirrored transform
// shows as a negative sy. For a = 0, b = 2, c = -3, d = 0 this gives sx 2, a quarter turn and sy 6
// / 2 = 3. Skew has no field and is lost.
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

// Attaches a copy and schedules its start and finish reports. An animation already under the same
// non-empty key is removed first, and reported unfinished if it was still running.
void CALayer::addAnimation(const std::shared_ptr<CAAnimation>& animation, const std::string& key) {
    if (!animation) return;
    if (!key.empty()) removeAnimationForKey(key);
    auto copy = animation->copy();
    const double now = CACurrentMediaTime();
    // A begin time given on the clock's own scale (CACurrentMediaTime() +
    // delay) is taken as absolute; a small one as a delay from now.
    double start = now + animation->beginTime();
    // At now = 5000 a beginTime of 5002 is absolute and one of 2 is a delay, and both start at
    // 5002. The now > 100 test matters while the clock is low: at now = 50 the limit would be -10,
    // and every positive delay would pass for an absolute time.
    if (animation->beginTime() > 0 && now > 100 && animation->beginTime() >= now - 60) start = animation->beginTime();
    copy->kvSetStartTime(start);
    const uint64_t serial = ++gAnimationSerial;
    animations_.push_back({key, copy, serial, false});
    // The callbacks hold the layer weakly, so a pending animation doesn't keep it alive.
    auto weakSelf = std::weak_ptr<CALayer>(std::static_pointer_cast<CALayer>(shared_from_this()));
    if (copy->delegate()) {
        // Looks the animation up again by serial; if it was removed before its start, nothing
        // matches and no start is reported.
        kv::uikit::afterAnimation(std::max(0.0, start - now), [weakSelf, serial] {
            auto self = weakSelf.lock();
            if (!self) return;
            for (auto& a : self->animations_)
                if (a.serial == serial && a.animation->delegate()) a.animation->delegate()->animationDidStart(a.animation.get());
        });
    }
    // An endless animation has an infinite active time, so no finish can be scheduled; it stays
    // attached until it is removed.
    if (copy->kvRepeatsForever()) return;
    // Ends the animation once it has run; in a replicator it stays until its
    // last, latest instance has run it too.
    auto finish = std::make_shared<std::function<void(bool)>>();
    // The function refers to itself weakly, since a strong capture would be a cycle that never
    // frees it. The scheduled callback is what keeps it alive.
    std::weak_ptr<std::function<void(bool)>> weakFinish = finish;
    *finish = [weakSelf, serial, weakFinish](bool extended) {
        auto self = weakSelf.lock();
        if (!self) return;
        auto it = std::find_if(self->animations_.begin(), self->animations_.end(),
                               [&](const AttachedAnimation& a) { return a.serial == serial; });
        // The animation may have been removed or replaced since scheduling, and then its stop was
        // already dealt with.
        if (it == self->animations_.end() || it->finished) return;
        // Each replicator above the layer adds the delay of its last instance: a delay of 0.1 with
        // 5 instances adds 0.4, and nested replicators sum.
        double lateness = 0;
        for (auto up = self->superlayer(); up; up = up->superlayer())
            if (const auto* r = dynamic_cast<const CAReplicatorLayer*>(up.get()))
                lateness += r->instanceDelay() * static_cast<double>(std::max(0L, r->instanceCount() - 1));
        // Waits for the late instances once; the second call passes true, so it ends the animation
        // even though the lateness is still there.
        if (!extended && lateness > 0) {
            if (auto again = weakFinish.lock()) kv::uikit::afterAnimation(lateness, [again] { (*again)(true); });
            return;
        }
        // Marked before the copy is taken, so an animation kept after completion isn't reported a
        // second time when it is removed later. The delegate may change animations_, so the
        // iterator isn't used after the report.
        it->finished = true;
        AttachedAnimation attached = *it;
        if (attached.animation->isRemovedOnCompletion()) self->animations_.erase(it);
        self->stopAnimation(std::move(attached), true);
    };
    kv::uikit::afterAnimation(std::max(0.0, start - now) + copy->kvActiveDuration(), [finish] { (*finish)(false); });
    if (auto v = delegate()) v->setNeedsDisplay();
}

// Reports a stop at most once for a copy, because the delegate is cleared before it is called. The
// local pointer keeps the delegate alive through the call, and clearing the member breaks a cycle
// when the delegate owns the layer.
void CALayer::stopAnimation(AttachedAnimation attached, bool finished) {
    auto anim = attached.animation;
    auto delegate = anim->delegate();
    if (!delegate) return;
    if (finished) {
        anim->setDelegate(nullptr);
        delegate->animationDidStop(anim.get(), true);
    } else {
        anim->setDelegate(nullptr);
        // An early removal is reported through afterAnimation instead of from within the removing
        // call. The callback owns both the animation and the delegate, as the layer has already
        // let go of them.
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

// Animations added without a key can't be removed here. One that has finished but was kept goes
// silently, since its stop was already reported.
void CALayer::removeAnimationForKey(const std::string& key) {
    if (key.empty()) return;
    auto it = std::find_if(animations_.begin(), animations_.end(), [&](const AttachedAnimation& a) { return a.key == key; });
    if (it == animations_.end()) return;
    AttachedAnimation attached = *it;
    animations_.erase(it);
    if (!attached.finished) stopAnimation(std::move(attached), false);
}

void CALayer::removeAllAnimations() {
    // The list is taken out and emptied before any stop is handled, so the layer no longer shows
    // these animations by then. The clear is needed because a moved-from vector has no guaranteed
    // content.
    auto all = std::move(animations_);
    animations_.clear();
    for (auto& a : all)
        if (!a.finished) stopAnimation(std::move(a), false);
}

// Reads the model value, untouched by animations, in the type that an animation of the key path
// works with. An unknown key path gives an empty value.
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
    // Parts of the transform are read by decomposing it, so they are approximate for a skewed
    // transform.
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
        if (k == "path") return s->path ? CAValue{*s->path} : CAValue{};
    }
    return {};
}

double CALayer::kvPresentationDelay() { return gPresentationDelay; }
void CALayer::kvSetPresentationDelay(double seconds) { gPresentationDelay = seconds; }

// Applies the animations in the order they were added, each on the result so far. With model
// opacity 1, a first animation giving 0.5 and an additive one giving 0.2, the result is 0.7.
CAValue CALayer::kvPresentationValueForKeyPath(const std::string& keyPath) const {
    CAValue value = valueForKeyPath(keyPath);
    const double now = presentationNow();
    for (const auto& a : animations_) {
        if (auto v = a.animation->kvValueAt(keyPath, value, now - a.animation->kvStartTime())) value = *v;
    }
    return value;
}

// Matches the key path itself and anything below it: asking for "position" finds "position.x", but
// asking for "position.x" doesn't find "position". The lambda receives itself as an argument so
// that it can descend into nested groups.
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
    // The components are read only when animated themselves. Their value starts from the model, so
    // reading them regardless would undo an animation of the whole position.
    if (kvIsAnimatingKeyPath("position.x")) p.x = asNumber(kvPresentationValueForKeyPath("position.x"), p.x);
    if (kvIsAnimatingKeyPath("position.y")) p.y = asNumber(kvPresentationValueForKeyPath("position.y"), p.y);
    return p;
}

// Applies animations of the whole transform first, then those of its parts on the decomposed
// result, and puts it together again only if a part was animated.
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
        // Runs the animations here instead of through kvPresentationValueForKeyPath, which would
        // start from the model and drop the animated whole.
        const double now = presentationNow();
        for (const auto& a : animations_)
            if (auto r = a.animation->kvValueAt(key, v, now - a.animation->kvStartTime())) v = *r;
        field = asNumber(v, field);
        changed = true;
    };
    part("transform.scale", d.sx);
    // From scales 2 and 3, animating sx to 4 gives ratio 2 and sy 6. If only "transform.scale.y"
    // is animated this branch runs too, but sx is unchanged, so the ratio is 1 and sy waits for
    // its own step below.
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
    // With no part animated, t is returned as it is, which keeps any skew that recomposing would
    // lose.
    return changed ? recompose(d) : t;
}

// Builds a separate plain CALayer as a snapshot of the current moment, without sublayers or
// animations. Bounds, position, transform, opacity, background, corner radius and shadow opacity
// follow the animations; the other copied properties are model values.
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
    // A missing background reads as clear colour, so without this test the snapshot would be given
    // a background the layer doesn't have.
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
