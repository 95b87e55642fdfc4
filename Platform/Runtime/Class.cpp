/*
 * Keeps the process-wide registry of classes and protocol parents, and the method, property and
 * protocol tables of each class. Method lookups climb the superclass chain and stop at the first
 * table holding the selector, so a subclass entry hides an inherited one. The registry and each
 * class have their own reader-writer lock, and no function here takes one while holding another.
 * Registered classes are not removed, so the raw pointers handed out stay valid.
 */
#include "Runtime/Class.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>

namespace objc {
namespace {

struct Registry {
    std::shared_mutex mutex;
    std::unordered_map<std::string, std::unique_ptr<Class>> classes;
    std::unordered_map<std::string, std::vector<std::string>> protocolParents;
};

// Built on the first call, so static initialisers elsewhere can register classes whatever the
// initialisation order.
Registry& registry() {
    // Never destroyed: classes are looked up from static destructors too.
    static Registry* r = new Registry;
    return *r;
}

bool protocolInherits(const std::string& protocol, const std::string& wanted, std::set<std::string>& seen) {
    if (protocol == wanted) return true;
    // Ends cycles: if A inherits B and B inherits A, the second visit to A stops here. It also
    // searches a parent shared by two branches just once.
    if (!seen.insert(protocol).second) return false;
    auto& r = registry();
    std::vector<std::string> parents;
    {
        std::shared_lock lock(r.mutex);
        auto it = r.protocolParents.find(protocol);
        if (it == r.protocolParents.end()) return false;
        // Copied so the lock is released before the recursion, which locks the same mutex again; a
        // thread must not lock a shared_mutex it already holds.
        parents = it->second;
    }
    for (const auto& p : parents) {
        if (protocolInherits(p, wanted, seen)) return true;
    }
    return false;
}

}  // namespace

Class* Class::named(const std::string& name, Class* superclass) {
    auto& r = registry();
    std::unique_lock lock(r.mutex);
    auto it = r.classes.find(name);
    // The first registration wins: for a known name the superclass argument is ignored.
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
    // Parents accumulate over repeated calls, and duplicates cost nothing but space because the
    // search skips names already seen.
    auto& list = r.protocolParents[protocol];
    for (auto& p : parents) list.push_back(std::move(p));
}

std::vector<SEL> Class::instanceMethodList() const {
    std::shared_lock lock(mutex_);
    std::vector<SEL> out;
    out.reserve(instanceMethods_.size());
    for (const auto& [sel, _] : instanceMethods_) out.push_back(sel);
    return out;
}

// A class counts as a subclass of itself. No lock is needed, since superclass_ is set only at
// construction.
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
    for (const Class* c = this; c; c = c->superclass_) {
        std::vector<std::string> own;
        {
            std::shared_lock lock(c->mutex_);
            // Copied so that the class lock is free before protocolInherits takes the registry
            // lock.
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
    std::function<id()> factory;
    {
        std::shared_lock lock(mutex_);
        // The factory runs on a copy outside the lock, so it may call back into this class, even
        // setFactory, without deadlock.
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
    // Adding a selector again overwrites its earlier implementation.
    instanceMethods_[sel] = std::move(imp);
}

void Class::addClassMethod(const SEL& sel, IMP imp) {
    std::unique_lock lock(mutex_);
    classMethods_[sel] = std::move(imp);
}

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

// Touches only this class's table and inserts nothing when sel is absent. If B defines sel and its
// subclass D merely inherits it, a call on D answers an empty IMP; a call on
// instanceMethodOwner(sel), here B, makes the swap, which D then sees too.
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

}  // namespace objc
