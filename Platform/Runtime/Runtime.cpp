/*
 * Keeps the process-wide table of classes and protocols, each class's method tables, and the
 * per-object side data behind NSObject. A class enters the registry the first time it is asked for
 * by name and stays there, so raw Class pointers can be passed around freely. Method, protocol and
 * ancestry queries start at a class and climb the superclass chain, taking one class's lock at a
 * time. Factories, handlers and observers are copied out under a lock and called after it is
 * released, because they may call back into this code. Associations and observations live in an
 * Extras block that an object gets only when something is first stored.
 */
#include "Runtime/Runtime.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

namespace objc {
namespace {

// The shared mutex guards both maps, while the handler has a mutex of its own, so installing or
// reading it never waits for class lookups.
struct Registry {
    std::shared_mutex mutex;
    std::unordered_map<std::string, std::unique_ptr<Class>> classes;
    std::unordered_map<std::string, std::vector<std::string>> protocolParents;
    std::mutex handlerMutex;
    UnrecognizedSelectorHandler unrecognizedHandler;
};

Registry& registry() {
    // Never destroyed: classes are looked up from static destructors too.
    static Registry* r = new Registry;
    return *r;
}

// Depth-first search through the parents of a protocol. The seen set stops cycles and repeated
// work: if A lists B and B lists A, looking for C from A visits A, then B, then finds A already
// seen and answers false.
bool protocolInherits(const std::string& protocol, const std::string& wanted, std::set<std::string>& seen) {
    if (protocol == wanted) return true;
    if (!seen.insert(protocol).second) return false;
    auto& r = registry();
    std::vector<std::string> parents;
    {
        std::shared_lock lock(r.mutex);
        auto it = r.protocolParents.find(protocol);
        if (it == r.protocolParents.end()) return false;
        // The parents are copied so that the lock is gone before the recursion below takes it
        // again; one thread may not lock a shared_mutex twice.
        parents = it->second;
    }
    for (const auto& p : parents) {
        if (protocolInherits(p, wanted, seen)) return true;
    }
    return false;
}

}  // namespace

// Finds or creates under one exclusive lock, so threads racing on a new name get the same Class.
// The first caller fixes the superclass; for a name already present the argument is ignored. The
// superclass must be resolved before the call, as OBJC_CLASS does, since the lock is not
// recursive.
Class* Class::named(const std::string& name, Class* superclass) {
    auto& r = registry();
    std::unique_lock lock(r.mutex);
    auto it = r.classes.find(name);
    if (it != r.classes.end()) return it->second.get();
    auto* cls = new Class(name, superclass);
    r.classes.emplace(name, std::unique_ptr<Class>(cls));
    return cls;
}

Class* lookUpClass(const std::string& name) {
    auto& r = registry();
    std::shared_lock lock(r.mutex);
    auto it = r.classes.find(name);
    return it == r.classes.end() ? nullptr : it->second.get();
}

// Answers a snapshot in no particular order; classes registered afterwards are not in it.
std::vector<Class*> allClasses() {
    auto& r = registry();
    std::shared_lock lock(r.mutex);
    std::vector<Class*> out;
    out.reserve(r.classes.size());
    for (auto& [_, cls] : r.classes) out.push_back(cls.get());
    return out;
}

void registerProtocol(const std::string& protocol, std::vector<std::string> parents) {
    auto& r = registry();
    std::unique_lock lock(r.mutex);
    // Registering a protocol again adds to its parents instead of replacing them. A parent need
    // not be registered itself: the search compares its name before looking for its entry.
    auto& list = r.protocolParents[protocol];
    for (auto& p : parents) list.push_back(std::move(p));
}

// A class counts as a subclass of itself, and a null argument answers false because the loop ends
// before comparing null.
bool Class::isSubclassOfClass(const Class* other) const {
    for (const Class* c = this; c; c = c->superclass_) {
        if (c == other) return true;
    }
    return false;
}

void Class::addProtocol(const std::string& protocol) {
    std::unique_lock lock(mutex_);
    protocols_.push_back(protocol);
}

void Class::addProperty(const std::string& name) {
    if (name.empty()) return;
    std::unique_lock lock(mutex_);
    // Keeps the first position of a repeated name, so the list stays in declaration order without
    // duplicates.
    if (std::find(properties_.begin(), properties_.end(), name) == properties_.end()) properties_.push_back(name);
}

void Class::addProperties(std::initializer_list<std::string> names) {
    for (const auto& name : names) addProperty(name);
}

std::vector<std::string> Class::propertyList() const {
    std::shared_lock lock(mutex_);
    return properties_;
}

bool Class::conformsToProtocol(const std::string& protocol) const {
    // Conformance is inherited twice over: from the superclasses through this loop, and from
    // parent protocols through protocolInherits. Each class's list is copied first, so no class
    // lock is held while the registry lock is taken.
    for (const Class* c = this; c; c = c->superclass_) {
        std::vector<std::string> own;
        {
            std::shared_lock lock(c->mutex_);
            own = c->protocols_;
        }
        for (const auto& p : own) {
            std::set<std::string> seen;
            if (protocolInherits(p, protocol, seen)) return true;
        }
    }
    return false;
}

id Class::createInstance() const {
    // The factory runs on a copy with the lock released, so it may use this class's own methods.
    // Only this class's factory counts; a superclass's is not tried, and without one the answer is
    // null.
    std::function<id()> factory;
    {
        std::shared_lock lock(mutex_);
        factory = factory_;
    }
    return factory ? factory() : nullptr;
}

void Class::setFactory(std::function<id()> factory) {
    std::unique_lock lock(mutex_);
    factory_ = std::move(factory);
}

bool Class::hasFactory() const {
    std::shared_lock lock(mutex_);
    return static_cast<bool>(factory_);
}

void Class::addInstanceMethod(const SEL& sel, IMP imp) {
    std::unique_lock lock(mutex_);
    instanceMethods_[sel] = std::move(imp);
}

void Class::addClassMethod(const SEL& sel, IMP imp) {
    std::unique_lock lock(mutex_);
    classMethods_[sel] = std::move(imp);
}

// Answers the nearest class whose own table holds the selector, which is the class to pass a
// replacement to when the method is inherited.
Class* Class::instanceMethodOwner(const SEL& sel) const {
    for (const Class* c = this; c; c = c->superclass_) {
        std::shared_lock lock(c->mutex_);
        if (c->instanceMethods_.count(sel)) return const_cast<Class*>(c);
    }
    return nullptr;
}

Class* Class::classMethodOwner(const SEL& sel) const {
    for (const Class* c = this; c; c = c->superclass_) {
        std::shared_lock lock(c->mutex_);
        if (c->classMethods_.count(sel)) return const_cast<Class*>(c);
    }
    return nullptr;
}

// The nearest definition wins, so a subclass entry hides its superclass's. The IMP is returned by
// value and stays usable if the table entry is replaced meanwhile; an empty one means no class in
// the chain has the method.
IMP Class::instanceMethod(const SEL& sel) const {
    for (const Class* c = this; c; c = c->superclass_) {
        std::shared_lock lock(c->mutex_);
        auto it = c->instanceMethods_.find(sel);
        if (it != c->instanceMethods_.end()) return it->second;
    }
    return {};
}

IMP Class::classMethod(const SEL& sel) const {
    for (const Class* c = this; c; c = c->superclass_) {
        std::shared_lock lock(c->mutex_);
        auto it = c->classMethods_.find(sel);
        if (it != c->classMethods_.end()) return it->second;
    }
    return {};
}

// Swaps an entry that this class itself holds and hands back the former one, for instance to be
// called from the replacement. An inherited or unknown selector changes nothing and gives an empty
// IMP, so a caller must check the result before relying on the swap.
IMP Class::replaceInstanceMethodInOwnTable(const SEL& sel, IMP imp) {
    std::unique_lock lock(mutex_);
    auto it = instanceMethods_.find(sel);
    if (it == instanceMethods_.end()) return {};
    IMP old = std::move(it->second);
    it->second = std::move(imp);
    return old;
}

IMP Class::replaceClassMethodInOwnTable(const SEL& sel, IMP imp) {
    std::unique_lock lock(mutex_);
    auto it = classMethods_.find(sel);
    if (it == classMethods_.end()) return {};
    IMP old = std::move(it->second);
    it->second = std::move(imp);
    return old;
}

// There is one handler for the whole process: a new one displaces the last, and an empty one
// restores plain throwing.
void setUnrecognizedSelectorHandler(UnrecognizedSelectorHandler handler) {
    auto& r = registry();
    std::lock_guard lock(r.handlerMutex);
    r.unrecognizedHandler = std::move(handler);
}

namespace {
std::string instanceText(const NSObject* receiver) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", static_cast<const void*>(receiver));
    return buf;
}
}  // namespace

// Either returns true, when the handler took the message over, or throws; it never returns false.
// The handler is called on a copy outside the lock, so it may install another handler. A null
// receiver is reported as "nil" in the text.
bool doesNotRecognizeSelector(const NSObject* receiver, const SEL& sel) {
    UnrecognizedSelectorHandler handler;
    {
        auto& r = registry();
        std::lock_guard lock(r.handlerMutex);
        handler = r.unrecognizedHandler;
    }
    const std::string reason = "-[" + (receiver ? receiver->className() : std::string("nil")) + " " + sel +
                               "]: unrecognized selector sent to instance " + instanceText(receiver);
    if (handler && handler(receiver, sel)) return true;
    throw NSException(NSInvalidArgumentException, reason);
}

// Always throws; the handler for unrecognized selectors is not asked, since here the method exists
// and only its argument or result types differ.
void signatureMismatch(const NSObject* receiver, const SEL& sel) {
    throw NSException(NSInvalidArgumentException,
                      "-[" + (receiver ? receiver->className() : std::string("nil")) + " " + sel +
                          "]: sent with a signature the method does not have");
}

}  // namespace objc

// ------------------------------------------------------------------ NSObject

struct NSObject::Extras {
    struct Association {
        std::any value;
        // Only Assign is treated differently when storing and reading; under the other policies
        // the value is kept as it was given.
        objc::AssociationPolicy policy;
    };
    std::unordered_map<const void*, Association> associations;
    struct Observation {
        NSObject::ObservationToken token;
        std::string keyPath;
        // Shared so that a notification under way keeps the function alive even if its observation
        // is removed meanwhile.
        std::shared_ptr<objc::KeyValueObserver> observer;
    };
    std::vector<Observation> observations;
};

namespace {
// One counter serves all objects, so a token given to the wrong object matches nothing there.
// Counting starts at 1.
std::atomic<NSObject::ObservationToken> gNextObservationToken{1};
}

NSObject::NSObject() = default;
NSObject::~NSObject() = default;

objc::Class* NSObject::class_() {
    // The null superclass ends every walk up the chain.
    static objc::Class* const cls = objc::Class::named("NSObject", nullptr);
    return cls;
}

bool NSObject::respondsToSelector(const SEL& sel) const {
    if (isa()->instancesRespondToSelector(sel)) return true;
    // An object naming itself as its target counts as not forwarding, which keeps this from
    // calling itself forever.
    id target = forwardingTargetForSelector(sel);
    return target && target.get() != this && target->respondsToSelector(sel);
}

std::string NSObject::description() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", static_cast<const void*>(this));
    return "<" + className() + ": " + buf + ">";
}

// Creates the block on first use. Code that only reads tests extras_ directly, so asking about an
// object without extras allocates nothing.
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
    // Only a weak reference stored under Assign is turned back into an id, or into an empty value
    // once the object is gone. A weak_ptr that a caller stored under another policy comes back
    // unchanged.
    if (auto* weak = std::any_cast<std::weak_ptr<NSObject>>(&it->second.value);
        weak && it->second.policy == objc::AssociationPolicy::Assign) {
        id strong = weak->lock();
        return strong ? std::any(strong) : std::any();
    }
    return it->second.value;
}

void NSObject::removeAssociatedObjects() {
    // Declared before the lock so that it is destroyed after the unlock; destructors of the
    // released values may then use this object's associations.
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
    // An unknown or already removed token matches nothing and is ignored.
    std::erase_if(obs, [token](const Extras::Observation& o) { return o.token == token; });
}

size_t NSObject::observerCount(const std::string& keyPath) const {
    std::lock_guard lock(extrasMutex_);
    if (!extras_) return 0;
    size_t n = 0;
    // Key paths are compared as whole strings: an observer of "a.b" is not counted for "a", nor
    // notified of it.
    for (const auto& o : extras_->observations) n += (o.keyPath == keyPath);
    return n;
}

void NSObject::didChangeValueForKey(const std::string& key, const std::any& oldValue, const std::any& newValue) {
    // Collects the matching observers in the order they were added. Since the list is fixed here,
    // an observer removed by an earlier one in the same round is still called, and one added
    // during the round is not.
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
