// Internal to the Dispatch library: included by its source files only.
#pragma once

#include <cstddef>
#include <new>

namespace kv::dispatch {

// Storage for an object that is never destroyed.
template <class T>
class NoDestroy {
public:
    NoDestroy() { ::new (static_cast<void*>(storage_)) T(); }
    NoDestroy(const NoDestroy&) = delete;
    NoDestroy& operator=(const NoDestroy&) = delete;
    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) std::byte storage_[sizeof(T)];
};

}  // namespace kv::dispatch
