// Shared pointers from the raw back-pointers of the view and controller
// hierarchies.
#pragma once

#include <memory>

// A shared pointer to an object the caller only has a raw pointer to: the
// owning one once the object is held by a shared_ptr, or, while it is still
// being constructed (no owner yet), one that does not own it. Hierarchy
// links (superviews, parents) are raw back-pointers so that constructors
// can build subviews and children; they hand out pointers made here.
template <class T>
std::shared_ptr<T> KVSharedFromRaw(const T* p) {
    if (!p) return nullptr;
    if (auto s = const_cast<T*>(p)->weak_from_this().lock()) return std::static_pointer_cast<T>(s);
    return std::shared_ptr<T>(std::shared_ptr<void>(), const_cast<T*>(p));
}
