#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "Runtime/Class.h"
#include "Runtime/ObjCTypes.h"

namespace objc {

// ------------------------------------------------------------ associations

enum class AssociationPolicy { Assign, RetainNonatomic, CopyNonatomic, Retain, Copy };

// ------------------------------------------------------------ observation

struct KeyValueChange {
    std::string keyPath;
    std::any oldValue;
    std::any newValue;
};
using KeyValueObserver = std::function<void(NSObject& object, const KeyValueChange& change)>;

}  // namespace objc

// The root class. Every object the runtime can look up, observe, associate
// values with or send dynamic messages to derives from it.
class NSObject : public std::enable_shared_from_this<NSObject> {
public:
    NSObject();
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;
    virtual ~NSObject();

    static objc::Class* class_();
    virtual objc::Class* isa() const { return class_(); }
    const std::string& className() const { return isa()->name(); }

    bool isKindOfClass(const objc::Class* cls) const { return isa()->isSubclassOfClass(cls); }
    bool conformsToProtocol(const std::string& protocol) const { return isa()->conformsToProtocol(protocol); }
    // True when the class chain has a dynamic implementation of sel, or the
    // object forwards it elsewhere.
    virtual bool respondsToSelector(const SEL& sel) const;

    // Forwarding hook: an object that cannot answer sel may name another that
    // will. Default: none.
    virtual id forwardingTargetForSelector(const SEL& sel) const { return nullptr; }

    virtual std::string description() const;

    // --- associated values (objc_setAssociatedObject); a null value removes.
    void setAssociatedObject(const void* key, std::any value,
                             objc::AssociationPolicy policy = objc::AssociationPolicy::RetainNonatomic);
    std::any associatedObject(const void* key) const;
    void removeAssociatedObjects();

    // --- key-value observation of declared properties. Setters of observable
    // properties call didChangeValueForKey with the old and the new value.
    using ObservationToken = uint64_t;
    ObservationToken addObserverForKeyPath(const std::string& keyPath, objc::KeyValueObserver observer);
    void removeObserver(ObservationToken token);
    size_t observerCount(const std::string& keyPath) const;
    void didChangeValueForKey(const std::string& key, const std::any& oldValue, const std::any& newValue);

    // --- key-value coding. valueForKey reads through the dynamic method the
    // key names (signature std::any()); setValueForKey writes through
    // "set<Key>:" (signature void(const std::any&), or a scalar one:
    // void(double), void(long long), void(bool)). A key with no such method
    // goes to the undefined-key operations, and nil for a scalar setter to
    // setNilValueForKey; these raise NSUnknownKeyException and
    // NSInvalidArgumentException, unless an installed guard takes the misuse
    // over (then nil, nothing set). Classes override them to answer otherwise.
    // What an undefined-key read answers once a guard declines it can be
    // replaced for every class at once (replaceUndefinedKeyRead, meant for
    // load time); nullptr puts the raising answer back.
    using UndefinedKeyRead = std::any (*)(NSObject& receiver, const std::string& key);
    static void replaceUndefinedKeyRead(UndefinedKeyRead read);
    std::any valueForKey(const std::string& key);
    void setValueForKey(const std::any& value, const std::string& key);
    virtual std::any valueForUndefinedKey(const std::string& key);
    virtual void setValueForUndefinedKey(const std::any& value, const std::string& key);
    virtual void setNilValueForKey(const std::string& key);

    template <class T>
    std::shared_ptr<T> self_as() { return std::dynamic_pointer_cast<T>(shared_from_this()); }

private:
    struct Extras;
    mutable std::mutex extrasMutex_;
    std::unique_ptr<Extras> extras_;
    Extras& extras() const;
};

namespace objc {

template <class C, class R, class... A>
void Class::addMethod(const SEL& sel, R (C::*member)(A...)) {
    addInstanceMethod(sel, IMP::of<R(A...)>([member](NSObject* self, A... args) -> R {
        return (dynamic_cast<C&>(*self).*member)(std::forward<A>(args)...);
    }));
}
template <class C, class R, class... A>
void Class::addMethod(const SEL& sel, R (C::*member)(A...) const) {
    addInstanceMethod(sel, IMP::of<R(A...)>([member](NSObject* self, A... args) -> R {
        return (dynamic_cast<const C&>(*self).*member)(std::forward<A>(args)...);
    }));
}

}  // namespace objc

// Declares the runtime class of a C++ class; place inside the class body.
#define OBJC_CLASS(Name, Super)                                                              \
public:                                                                                      \
    static ::objc::Class* class_() {                                                         \
        static ::objc::Class* const cls = ::objc::Class::named(#Name, Super::class_());      \
        return cls;                                                                          \
    }                                                                                        \
    ::objc::Class* isa() const override { return class_(); }                                 \
                                                                                             \
private:
