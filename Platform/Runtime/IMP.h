#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "Runtime/ObjCTypes.h"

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

}  // namespace objc
