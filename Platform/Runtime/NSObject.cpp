/*
 * Implements the root object's optional state and its key-value coding. Associations and
 * observations live in Extras, allocated on first use and guarded by extrasMutex_; stored values
 * and observer callbacks are taken out under the lock and released or run after it where they
 * could call back into the object. Key-value coding looks for a getter or setter in the class's
 * method table and falls back to the undefined-key and nil-value methods, which ask the misuse
 * handler before raising. setValueForKey does not notify by itself: observers hear of a change
 * through didChangeValueForKey.
 */
#include "Runtime/NSObject.h"

#include "Runtime/KVMisuse.h"
#include "Runtime/MessageSend.h"
#include "Runtime/NSException.h"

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
// Shared by all objects, so a token issued by one object does not match an observation on another.
std::atomic<NSObject::ObservationToken> gNextObservationToken{1};
}

NSObject::NSObject() = default;
NSObject::~NSObject() = default;

objc::Class* NSObject::class_() {
    // Built on the first call, so kRootForwards below can already use the class during static
    // initialization.
    static objc::Class* const cls = objc::Class::named("NSObject", nullptr);
    return cls;
}

bool NSObject::respondsToSelector(const SEL& sel) const {
    if (isa()->instancesRespondToSelector(sel)) return true;
    id target = forwardingTargetForSelector(sel);
    // Follows the same forwarding target that a send would use. A target equal to this object is
    // ignored, as asking it again would recurse without end.
    return target && target.get() != this && target->respondsToSelector(sel);
}

std::string NSObject::description() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", static_cast<const void*>(this));
    return "<" + className() + ": " + buf + ">";
}

// The lookups and removals below test extras_ directly instead of calling this, so querying an
// object without extra state allocates nothing.
NSObject::Extras& NSObject::extras() const {
    // Caller holds extrasMutex_.
    if (!extras_) const_cast<NSObject*>(this)->extras_ = std::make_unique<Extras>();
    return *extras_;
}

void NSObject::setAssociatedObject(const void* key, std::any value, objc::AssociationPolicy policy) {
    std::any released;  // destroyed outside the lock: it may own objects whose destructors reach back here
    // Must stay declared after `released`: locals are destroyed in reverse order, so the mutex is
    // unlocked before the old value's destructor runs.
    std::lock_guard lock(extrasMutex_);
    auto& map = extras().associations;
    auto it = map.find(key);
    // An empty value means removal, and removing a key that is not there does nothing.
    if (!value.has_value()) {
        if (it != map.end()) {
            released = std::move(it->second.value);
            map.erase(it);
        }
        return;
    }
    // any_cast matches the exact type, so only a value stored as id becomes weak. A shared pointer
    // to a derived class stays strong, even under Assign.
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
    // Unwraps only what Assign stored. A weak pointer the caller associated under another policy
    // comes back unchanged, as a weak pointer.
    if (auto* weak = std::any_cast<std::weak_ptr<NSObject>>(&it->second.value);
        weak && it->second.policy == objc::AssociationPolicy::Assign) {
        id strong = weak->lock();
        // Once the object is gone the answer is empty, the same as for an unknown key, though the
        // entry itself stays in the map.
        return strong ? std::any(strong) : std::any();
    }
    return it->second.value;
}

void NSObject::removeAssociatedObjects() {
    // Swapping empties the map under the lock; the values are destroyed when `released` goes out
    // of scope, after the unlock.
    decltype(Extras::associations) released;
    std::lock_guard lock(extrasMutex_);
    if (extras_) released.swap(extras_->associations);
}

NSObject::ObservationToken NSObject::addObserverForKeyPath(const std::string& keyPath, objc::KeyValueObserver observer) {
    ObservationToken token = gNextObservationToken++;
    std::lock_guard lock(extrasMutex_);
    // Held through a shared pointer so that didChangeValueForKey can keep the callback alive while
    // it runs, even if the observation is removed meanwhile.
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
    // A snapshot in order of registration. An observer removed by an earlier callback in this
    // round is still called, and one added during it waits for the next change.
    std::vector<std::shared_ptr<objc::KeyValueObserver>> targets;
    {
        std::lock_guard lock(extrasMutex_);
        if (!extras_) return;
        for (const auto& o : extras_->observations) {
            // Compares the whole text: a change of "a" does not reach an observer of "a.b".
            if (o.keyPath == key) targets.push_back(o.observer);
        }
    }
    // Observers run outside the lock so they may add or remove observations.
    objc::KeyValueChange change{key, oldValue, newValue};
    for (const auto& t : targets) (*t)(*this, change);
}

// ------------------------------------------------------------ key-value coding

namespace {

std::string setterName(const std::string& key) {
    std::string name = "set" + key + ":";
    // Only an ASCII lowercase first letter changes, at index 3 just after "set": "age" gives
    // "setAge:", while "_age" gives "set_age:".
    if (key.size() && key[0] >= 'a' && key[0] <= 'z') name[3] = static_cast<char>(key[0] - 'a' + 'A');
    return name;
}

// The root forwards what it cannot answer itself; a class that defines this
// method on its own forwards messages its own way.
const bool kRootForwards = [] {
    // The enclosing bool exists so that this registration runs during static initialization. When
    // the unrecognized-selector handler takes the message, the method simply returns.
    NSObject::class_()->addInstanceMethod("forwardInvocation:", objc::IMP::of<void(const id&)>([](NSObject* self, const id&) {
        objc::doesNotRecognizeSelector(self, "forwardInvocation:");
    }));
    return true;
}();

[[gnu::cold]] bool guardTakesKeyMisuse(const NSObject* self, const char* selector, std::string detail) {
    objc::Misuse misuse{objc::MisuseFamily::KeyValueCoding};
    misuse.cls = self->isa();
    misuse.receiver = self;
    misuse.selector = selector;
    misuse.detail = std::move(detail);
    return objc::reportMisuse(misuse);
}

}  // namespace

std::any NSObject::valueForKey(const std::string& key) {
    // The key itself is the selector. The getter must have exactly the signature std::any(); a
    // method of that name with another signature counts as an undefined key, just like a missing
    // one.
    objc::IMP imp = isa()->instanceMethod(key);
    if (auto* getter = imp.target<std::any()>()) return (*getter)(this);
    return valueForUndefinedKey(key);
}

void NSObject::setValueForKey(const std::any& value, const std::string& key) {
    objc::IMP imp = isa()->instanceMethod(setterName(key));
    // Tried first because such a setter accepts whatever it is given, including an empty value, so
    // the nil check below concerns scalar setters only.
    if (auto* setter = imp.target<void(const std::any&)>()) return (*setter)(this, value);
    const bool scalar = imp.target<void(double)>() || imp.target<void(long long)>() || imp.target<void(bool)>();
    // A missing setter and one with an unsupported signature both end here, since target answers
    // nullptr for either.
    if (!scalar) return setValueForUndefinedKey(value, key);
    if (!value.has_value()) return setNilValueForKey(key);
    // Types must match exactly, with no numeric conversion: an int 5 given to a double setter
    // falls through to the exception at the end.
    if (auto* d = imp.target<void(double)>(); d && value.type() == typeid(double)) return (*d)(this, std::any_cast<double>(value));
    if (auto* l = imp.target<void(long long)>(); l && value.type() == typeid(long long))
        return (*l)(this, std::any_cast<long long>(value));
    if (auto* b = imp.target<void(bool)>(); b && value.type() == typeid(bool)) return (*b)(this, std::any_cast<bool>(value));
    throw objc::NSException(objc::NSInvalidArgumentException, "[<" + className() + "> setValue:forKey:]: value of another type for key " + key);
}

namespace {
std::atomic<NSObject::UndefinedKeyRead>& undefinedKeyRead() {
    static std::atomic<NSObject::UndefinedKeyRead> read{nullptr};
    return read;
}
}  // namespace

void NSObject::replaceUndefinedKeyRead(UndefinedKeyRead read) { undefinedKeyRead().store(read); }

std::any NSObject::valueForUndefinedKey(const std::string& key) {
    // The misuse handler comes first; if it takes the case, the caller gets an empty value. Next
    // comes the installed replacement read, and only without one does this raise.
    if (guardTakesKeyMisuse(this, "valueForUndefinedKey:", "KVC key 不存在 key = " + key)) return {};
    if (auto read = undefinedKeyRead().load()) return read(*this, key);
    throw objc::NSException(objc::NSUndefinedKeyException, "[<" + className() + "> valueForUndefinedKey:]: this class is not key value coding-compliant for the key " + key + ".");
}

void NSObject::setValueForUndefinedKey(const std::any&, const std::string& key) {
    // Unlike the read side, there is no replacement hook here: the handler takes the misuse and
    // the value is dropped, or this raises.
    if (guardTakesKeyMisuse(this, "setValue:forUndefinedKey:", "KVC key 不存在 key = " + key)) return;
    throw objc::NSException(objc::NSUndefinedKeyException, "[<" + className() + "> setValue:forUndefinedKey:]: this class is not key value coding-compliant for the key " + key + ".");
}

// Reached from setValueForKey only after a scalar setter was found, so the key exists and the
// fault lies in the empty value.
void NSObject::setNilValueForKey(const std::string& key) {
    if (guardTakesKeyMisuse(this, "setNilValueForKey:", "KVC 类型为标量或者结构体 但是传入的值为 nil key = " + key)) return;
    throw objc::NSException(objc::NSInvalidArgumentException, "[<" + className() + "> setNilValueForKey]: could not set nil as the value for the key " + key + ".");
}
