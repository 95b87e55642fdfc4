// The little object runtime the system relies on: classes found by name,
// protocol conformance, per-class tables of dynamic methods that replaceable
// and forwardable methods dispatch through, associated values and observation
// of declared properties.
//
// Ordinary calls stay ordinary C++ calls. Only what must be looked up, replaced
// or forwarded at run time goes through a class's method table.
#pragma once

#include <any>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

class NSObject;
using id = std::shared_ptr<NSObject>;
using SEL = std::string;

namespace objc {

class Class;

// A method implementation: a type-erased std::function<R(NSObject*, A...)>
// (instance methods) or std::function<R(Class*, A...)> (class methods),
// tagged with its signature R(A...).
struct IMP {
    std::shared_ptr<const void> fn;
    std::type_index signature = typeid(void);
    std::type_index selfType = typeid(void);

    explicit operator bool() const { return fn != nullptr; }
    bool operator==(const IMP& o) const { return fn == o.fn; }

    // Wraps a callable taking (Self, A...) as an implementation of Sig = R(A...).
    template <class Sig, class Self = NSObject*, class F>
    static IMP of(F&& f);

    template <class Sig, class Self = NSObject*>
    const auto* target() const;
};

namespace detail {
template <class Sig, class Self>
struct FnOf;
template <class R, class... A, class Self>
struct FnOf<R(A...), Self> {
    using type = std::function<R(Self, A...)>;
};
}  // namespace detail

template <class Sig, class Self, class F>
IMP IMP::of(F&& f) {
    using Fn = typename detail::FnOf<Sig, Self>::type;
    IMP imp;
    imp.fn = std::make_shared<const Fn>(std::forward<F>(f));
    imp.signature = typeid(Sig);
    imp.selfType = typeid(Self);
    return imp;
}

template <class Sig, class Self>
const auto* IMP::target() const {
    using Fn = typename detail::FnOf<Sig, Self>::type;
    if (!fn || signature != typeid(Sig) || selfType != typeid(Self)) return static_cast<const Fn*>(nullptr);
    return static_cast<const Fn*>(fn.get());
}

// Raised for a message no class in the chain answers and no forwarding took,
// and for a message sent with the wrong signature.
class NSException : public std::runtime_error {
public:
    NSException(std::string name, std::string reason, std::map<std::string, std::any> userInfo = {})
        : std::runtime_error(name + ": " + reason), name_(std::move(name)), reason_(std::move(reason)),
          userInfo_(std::move(userInfo)) {}
    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }
    const std::map<std::string, std::any>& userInfo() const { return userInfo_; }

private:
    std::string name_, reason_;
    std::map<std::string, std::any> userInfo_;
};

inline const char* const NSInvalidArgumentException = "NSInvalidArgumentException";

// A class of the runtime. Created once per name; lives for the process.
class Class {
public:
    const std::string& name() const { return name_; }
    Class* superclass() const { return superclass_; }
    bool isSubclassOfClass(const Class* other) const;

    // Conformance is inherited from superclasses and from protocols a
    // protocol inherits (see registerProtocol).
    void addProtocol(const std::string& protocol);
    bool conformsToProtocol(const std::string& protocol) const;

    // Declared properties: the names of the properties this class itself
    // declares, kept in declaration order (a name declared again keeps its
    // first place). Subclasses do not see their superclasses' names here.
    // Classes declare them in their OBJC_REGISTER setup block.
    void addProperty(const std::string& name);
    void addProperties(std::initializer_list<std::string> names);
    std::vector<std::string> propertyList() const;

    // A new instance (alloc + init), or nullptr when the class has no factory.
    id createInstance() const;
    void setFactory(std::function<id()> factory);
    bool hasFactory() const;

    // Method tables. Lookups search the superclass chain.
    void addInstanceMethod(const SEL& sel, IMP imp);
    void addClassMethod(const SEL& sel, IMP imp);
    IMP instanceMethod(const SEL& sel) const;  // empty when none
    IMP classMethod(const SEL& sel) const;
    // The class in the chain whose own table holds sel, or nullptr.
    Class* instanceMethodOwner(const SEL& sel) const;
    Class* classMethodOwner(const SEL& sel) const;
    // Replaces the implementation in `owner`'s own table; answers the old one.
    IMP replaceInstanceMethodInOwnTable(const SEL& sel, IMP imp);
    IMP replaceClassMethodInOwnTable(const SEL& sel, IMP imp);

    bool instancesRespondToSelector(const SEL& sel) const { return static_cast<bool>(instanceMethod(sel)); }
    bool respondsToSelector(const SEL& sel) const { return static_cast<bool>(classMethod(sel)); }

    // Convenience: registers a member function as the implementation of sel.
    template <class C, class R, class... A>
    void addMethod(const SEL& sel, R (C::*member)(A...));
    template <class C, class R, class... A>
    void addMethod(const SEL& sel, R (C::*member)(A...) const);

    // Registers (once) and answers the class of that name. Used by
    // OBJC_CLASS; superclass may be nullptr only for root classes.
    static Class* named(const std::string& name, Class* superclass);

private:
    Class(std::string name, Class* superclass) : name_(std::move(name)), superclass_(superclass) {}
    std::string name_;
    Class* superclass_;
    mutable std::shared_mutex mutex_;
    std::vector<std::string> protocols_;
    std::vector<std::string> properties_;
    std::unordered_map<SEL, IMP> instanceMethods_;
    std::unordered_map<SEL, IMP> classMethods_;
    std::function<id()> factory_;
};

// Class lookup by name, as NSClassFromString.
Class* lookUpClass(const std::string& name);
std::vector<Class*> allClasses();

// Protocol inheritance: `protocol` inherits every name in `parents`.
void registerProtocol(const std::string& protocol, std::vector<std::string> parents = {});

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

// Called for a message nobody answers: answers true when the installed
// unrecognised-selector handler swallowed it (the send then answers R{}),
// otherwise raises NSInvalidArgumentException.
bool doesNotRecognizeSelector(const NSObject* receiver, const SEL& sel);
[[noreturn]] void signatureMismatch(const NSObject* receiver, const SEL& sel);

// Sends sel to an object through its class's method table, as objc_msgSend
// does. Sig is the method's declared signature R(A...); arguments convert to
// A. An unknown selector is offered to forwardingTargetForSelector, then
// raises NSInvalidArgumentException (the crash guard may intercept it).
// Sending to nullptr answers R{}.
template <class Sig, class... P>
auto send(NSObject* self, const SEL& sel, P&&... args) -> typename std::function<Sig>::result_type;

template <class R, class... A, class... P>
R sendImpl(R (*)(A...), NSObject* self, const SEL& sel, P&&... args) {
    if (!self) {
        if constexpr (std::is_void_v<R>) return;
        else return R{};
    }
    IMP imp = self->isa()->instanceMethod(sel);
    if (!imp) {
        if (id target = self->forwardingTargetForSelector(sel); target && target.get() != self)
            return sendImpl<R, A...>(static_cast<R (*)(A...)>(nullptr), target.get(), sel, std::forward<P>(args)...);
        doesNotRecognizeSelector(self, sel);
        if constexpr (std::is_void_v<R>) return;
        else return R{};
    }
    auto* fn = imp.target<R(A...), NSObject*>();
    if (!fn) signatureMismatch(self, sel);
    return (*fn)(self, std::forward<P>(args)...);
}

template <class Sig, class... P>
auto send(NSObject* self, const SEL& sel, P&&... args) -> typename std::function<Sig>::result_type {
    return sendImpl(static_cast<Sig*>(nullptr), self, sel, std::forward<P>(args)...);
}

template <class Sig, class... P>
auto send(const id& self, const SEL& sel, P&&... args) -> typename std::function<Sig>::result_type {
    return send<Sig>(self.get(), sel, std::forward<P>(args)...);
}

// Calls an implementation directly (an IMP kept from a replacement).
template <class Sig, class... P>
auto callIMP(const IMP& imp, NSObject* self, P&&... args) -> typename std::function<Sig>::result_type {
    auto* fn = imp.target<Sig, NSObject*>();
    if (!fn) throw NSException(NSInvalidArgumentException, "implementation called with another signature");
    return (*fn)(self, std::forward<P>(args)...);
}

// Sends a class method.
template <class Sig, class... P>
auto sendClass(Class* cls, const SEL& sel, P&&... args) -> typename std::function<Sig>::result_type {
    IMP imp = cls ? cls->classMethod(sel) : IMP{};
    auto* fn = imp.target<Sig, Class*>();
    if (!fn) {
        throw NSException(NSInvalidArgumentException,
                          "+[" + (cls ? cls->name() : std::string("nil")) + " " + sel + "]: unrecognized selector sent to class");
    }
    return (*fn)(cls, std::forward<P>(args)...);
}

// Hook the crash guard installs to see unknown selectors before they raise.
// Returns true when it handled (swallowed) the message.
using UnrecognizedSelectorHandler = std::function<bool(const NSObject* receiver, const SEL& sel)>;
void setUnrecognizedSelectorHandler(UnrecognizedSelectorHandler handler);

// Registers C's factory and makes the class known by name at load time.
template <class C>
struct ClassRegistrar {
    explicit ClassRegistrar(std::function<void(Class*)> setup = {}) {
        Class* cls = C::class_();
        if constexpr (std::is_default_constructible_v<C>) {
            cls->setFactory([] { return std::static_pointer_cast<NSObject>(std::make_shared<C>()); });
        }
        if (setup) setup(cls);
    }
};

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

#define OBJC_CONCAT_(a, b) a##b
#define OBJC_CONCAT(a, b) OBJC_CONCAT_(a, b)
// Registers Name at load time (in a .cpp), optionally running a setup block
// (protocols, method table) on its class: OBJC_REGISTER(Name, [](objc::Class* c){...})
#define OBJC_REGISTER(Name, ...) \
    static const ::objc::ClassRegistrar<Name> OBJC_CONCAT(kv_objc_registrar_, __LINE__){__VA_ARGS__}
