#pragma once

#include <functional>
#include <memory>
#include <type_traits>

#include "Runtime/Class.h"
#include "Runtime/NSObject.h"

namespace objc {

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

#define OBJC_CONCAT_(a, b) a##b
#define OBJC_CONCAT(a, b) OBJC_CONCAT_(a, b)
// Registers Name at load time (in a .cpp), optionally running a setup block
// (protocols, method table) on its class: OBJC_REGISTER(Name, [](objc::Class* c){...})
// The registrar is named by __COUNTER__, not __LINE__: the build compiles
// several sources as one unit, where two registrations may share a line number.
#define OBJC_REGISTER(Name, ...) \
    static const ::objc::ClassRegistrar<Name> OBJC_CONCAT(kv_objc_registrar_, __COUNTER__){__VA_ARGS__}
