#include "Runtime/NSObject.h"

#include <atomic>
#include <cstdio>
#include <unordered_map>
#include <vector>

struct NSObject::Extras {
    struct Association {
        std::any value;
        objc::AssociationPolicy policy;
    };
    std::unordered_map<const void*, Association> associations;
    struct Observation {
        NSObject::ObservationToken token;
        std::string keyPath;
        std::shared_ptr<objc::KeyValueObserver> observer;
    };
    std::vector<Observation> observations;
};

namespace {
std::atomic<NSObject::ObservationToken> gNextObservationToken{1};
}

NSObject::NSObject() = default;
NSObject::~NSObject() = default;

objc::Class* NSObject::class_() {
    static objc::Class* const cls = objc::Class::named("NSObject", nullptr);
    return cls;
}

bool NSObject::respondsToSelector(const SEL& sel) const {
    if (isa()->instancesRespondToSelector(sel)) return true;
    id target = forwardingTargetForSelector(sel);
    return target && target.get() != this && target->respondsToSelector(sel);
}

std::string NSObject::description() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", static_cast<const void*>(this));
    return "<" + className() + ": " + buf + ">";
}

NSObject::Extras& NSObject::extras() const {
    // Caller holds extrasMutex_.
    if (!extras_) const_cast<NSObject*>(this)->extras_ = std::make_unique<Extras>();
    return *extras_;
}

void NSObject::setAssociatedObject(const void* key, std::any value, objc::AssociationPolicy policy) {
    std::any released;  // destroyed outside the lock: it may own objects whose destructors reach back here
    std::lock_guard lock(extrasMutex_);
    auto& map = extras().associations;
    auto it = map.find(key);
    if (!value.has_value()) {
        if (it != map.end()) {
            released = std::move(it->second.value);
            map.erase(it);
        }
        return;
    }
    if (policy == objc::AssociationPolicy::Assign) {
        // Assign keeps no ownership: a shared object is held weakly.
        if (auto* strong = std::any_cast<id>(&value)) value = std::weak_ptr<NSObject>(*strong);
    }
    if (it != map.end()) {
        released = std::move(it->second.value);
        it->second = {std::move(value), policy};
    } else {
        map.emplace(key, Extras::Association{std::move(value), policy});
    }
}

std::any NSObject::associatedObject(const void* key) const {
    std::lock_guard lock(extrasMutex_);
    if (!extras_) return {};
    auto it = extras_->associations.find(key);
    if (it == extras_->associations.end()) return {};
    if (auto* weak = std::any_cast<std::weak_ptr<NSObject>>(&it->second.value);
        weak && it->second.policy == objc::AssociationPolicy::Assign) {
        id strong = weak->lock();
        return strong ? std::any(strong) : std::any();
    }
    return it->second.value;
}

void NSObject::removeAssociatedObjects() {
    decltype(Extras::associations) released;
    std::lock_guard lock(extrasMutex_);
    if (extras_) released.swap(extras_->associations);
}

NSObject::ObservationToken NSObject::addObserverForKeyPath(const std::string& keyPath, objc::KeyValueObserver observer) {
    ObservationToken token = gNextObservationToken++;
    std::lock_guard lock(extrasMutex_);
    extras().observations.push_back(
        {token, keyPath, std::make_shared<objc::KeyValueObserver>(std::move(observer))});
    return token;
}

void NSObject::removeObserver(ObservationToken token) {
    std::lock_guard lock(extrasMutex_);
    if (!extras_) return;
    auto& obs = extras_->observations;
    std::erase_if(obs, [token](const Extras::Observation& o) { return o.token == token; });
}

size_t NSObject::observerCount(const std::string& keyPath) const {
    std::lock_guard lock(extrasMutex_);
    if (!extras_) return 0;
    size_t n = 0;
    for (const auto& o : extras_->observations) n += (o.keyPath == keyPath);
    return n;
}

void NSObject::didChangeValueForKey(const std::string& key, const std::any& oldValue, const std::any& newValue) {
    std::vector<std::shared_ptr<objc::KeyValueObserver>> targets;
    {
        std::lock_guard lock(extrasMutex_);
        if (!extras_) return;
        for (const auto& o : extras_->observations) {
            if (o.keyPath == key) targets.push_back(o.observer);
        }
    }
    // Observers run outside the lock so they may add or remove observations.
    objc::KeyValueChange change{key, oldValue, newValue};
    for (const auto& t : targets) (*t)(*this, change);
}
