// Guarded set calls: a nil object is refused. Sets are std::set or
// std::unordered_set.
#pragma once

#include <optional>

#include "QVFoundation/QVSafeAccessDetail.h"

// ------------------------------------------------------------------ NSMutableSet

template <QVSet Set>
void qv_safe_addObject(Set& set, std::optional<typename Set::value_type> object) {
    if (qv_safe_detail::isNilObject(object)) return;
    set.insert(std::move(*object));
}

template <QVSet Set>
void qv_safe_removeObject(Set& set, const std::optional<typename Set::value_type>& object) {
    if (qv_safe_detail::isNilObject(object)) return;
    set.erase(*object);
}
