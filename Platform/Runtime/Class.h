#pragma once

#include <functional>
#include <initializer_list>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/IMP.h"
#include "Runtime/ObjCTypes.h"

namespace objc {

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
    // The selectors of the instance methods this class itself defines (not
    // its superclasses'), as class_copyMethodList; in no particular order.
    std::vector<SEL> instanceMethodList() const;
    Class* classMethodOwner(const SEL& sel) const;
    // Replaces the implementation in `owner`'s own table; answers the old one.
    IMP replaceInstanceMethodInOwnTable(const SEL& sel, IMP imp);
    IMP replaceClassMethodInOwnTable(const SEL& sel, IMP imp);

    bool instancesRespondToSelector(const SEL& sel) const { return static_cast<bool>(instanceMethod(sel)); }
    bool respondsToSelector(const SEL& sel) const { return static_cast<bool>(classMethod(sel)); }

    // Convenience: registers a member function as the implementation of sel
    // (defined in NSObject.h, which the classes of such members include).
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

}  // namespace objc
