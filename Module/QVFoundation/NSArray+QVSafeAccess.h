// Guarded array calls: each forwards to the plain operation when its guard
// holds; otherwise it does nothing and answers a neutral result. Arrays are
// std::vector<T> or JSON arrays. Equality is the element type's ==; identity
// is the same test (shared pointers compare by address, plain values have no
// identity of their own).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/NSString.h"
#include "Graphics/NSRange.h"
#include "QVFoundation/QVSafeAccessDetail.h"

// ------------------------------------------------------------------ NSArray

// The element at the index; nil when index >= count.
template <QVArray Array>
const QVElement<Array>* qv_safe_objectAtIndex(const Array& array, size_t index) {
    // The type test comes first because a JSON number or string also reports a size of 1, so index
    // 0 would pass the bounds test alone. The pointer returned refers into the array and is good
    // only until the array changes or goes away.
    if (!qv_safe_detail::isArray(array) || index >= array.size()) return nullptr;
    return &array[index];
}
// Rejects temporaries at compile time, as the pointer would outlive the array it points into. The
// requires clause keeps this overload away from named arrays, which would otherwise match a
// forwarding reference too.
template <QVArray Array>
    requires(!std::is_lvalue_reference_v<Array>)
const QVElement<Array>* qv_safe_objectAtIndex(Array&& array, size_t index) = delete;

namespace qv_safe_detail {
template <class Array>
size_t indexIn(const Array& array, const QVElement<Array>& object, size_t from, size_t to) {
    // The end is exclusive, and the result counts from the start of the array, not from the start
    // of the range.
    for (size_t i = from; i < to; ++i) {
        if (array[i] == object) return i;
    }
    return NSNotFound;
}
}  // namespace qv_safe_detail

// The index of the first equal element, NSNotFound when absent; 0 when refused.
template <QVArray Array>
size_t qv_safe_indexOfObject(const Array& array, const std::optional<QVElement<Array>>& object) {
    // A 0 can thus mean a match at the front or a refused call; a search that ran without a match
    // gives NSNotFound.
    if (qv_safe_detail::isNilObject(object) || !qv_safe_detail::isArray(array)) return 0;
    return qv_safe_detail::indexIn(array, *object, 0, array.size());
}
template <QVArray Array>
size_t qv_safe_indexOfObjectInRange(const Array& array, const std::optional<QVElement<Array>>& object, NSRange range) {
    if (qv_safe_detail::isNilObject(object) || !qv_safe_detail::isArray(array) || range.length == 0 ||
        !qv_safe_detail::fits(range, array.size())) {
        return 0;
    }
    // With location 2 and length 3 the indexes 2, 3 and 4 are searched, and a match at 3 returns
    // 3, not 1.
    return qv_safe_detail::indexIn(array, *object, range.location, NSMaxRange(range));
}
template <QVArray Array>
size_t qv_safe_indexOfObjectIdenticalTo(const Array& array, const std::optional<QVElement<Array>>& object) {
    return qv_safe_indexOfObject(array, object);
}
template <QVArray Array>
size_t qv_safe_indexOfObjectIdenticalToInRange(const Array& array, const std::optional<QVElement<Array>>& object,
                                               NSRange range) {
    return qv_safe_indexOfObjectInRange(array, object, range);
}

// ------------------------------------------------------------------ NSMutableArray

template <QVArray Array>
void qv_safe_addObject(Array& array, std::optional<QVElement<Array>> object) {
    if (qv_safe_detail::isNilObject(object) || !qv_safe_detail::isArray(array)) return;
    // The optional owns its object, so adding an element of the same array works even when the
    // vector reallocates.
    array.push_back(std::move(*object));
}

template <QVArray Array>
void qv_safe_insertObject(Array& array, std::optional<QVElement<Array>> object, size_t index) {
    // An index equal to the size is allowed and appends: with 3 elements, 3 adds at the end and 4
    // does nothing.
    if (qv_safe_detail::isNilObject(object) || !qv_safe_detail::isArray(array) || index > array.size()) return;
    array.insert(array.begin() + static_cast<std::ptrdiff_t>(index), std::move(*object));
}

template <QVArray Array>
void qv_safe_removeObjectAtIndex(Array& array, size_t index) {
    // Here the size itself is already out of range, unlike in the insert above.
    if (!qv_safe_detail::isArray(array) || index >= array.size()) return;
    array.erase(array.begin() + static_cast<std::ptrdiff_t>(index));
}

template <QVArray Array>
void qv_safe_replaceObjectAtIndex(Array& array, size_t index, std::optional<QVElement<Array>> object) {
    if (qv_safe_detail::isNilObject(object) || !qv_safe_detail::isArray(array) || index >= array.size()) return;
    array[index] = std::move(*object);
}

namespace qv_safe_detail {
// Removes every element equal to the object within [from, to).
template <class Array>
void removeEqual(Array& array, const QVElement<Array>& object, size_t from, size_t to) {
    // After an erase the next element slides into position i, so i stays and only the end moves.
    // Removing b from [a, b, b, c] erases twice at index 1 and then steps over c; moving on after
    // the first erase would miss the second b.
    size_t i = from;
    while (i < to) {
        if (array[i] == object) {
            array.erase(array.begin() + static_cast<std::ptrdiff_t>(i));
            // The range shrinks with the array. Otherwise elements from behind the range would
            // slide in and be removed, or the loop would run past the end.
            --to;
        } else {
            ++i;
        }
    }
}
}  // namespace qv_safe_detail

// Removes every equal element (in the range).
template <QVArray Array>
void qv_safe_removeObject(Array& array, const std::optional<QVElement<Array>>& object) {
    if (qv_safe_detail::isNilObject(object) || !qv_safe_detail::isArray(array)) return;
    // The object lives in the optional, apart from the array, so the erasing does not disturb the
    // value being compared.
    qv_safe_detail::removeEqual(array, *object, 0, array.size());
}
template <QVArray Array>
void qv_safe_removeObjectInRange(Array& array, const std::optional<QVElement<Array>>& object, NSRange range) {
    if (qv_safe_detail::isNilObject(object) || !qv_safe_detail::isArray(array) || range.length == 0 ||
        !qv_safe_detail::fits(range, array.size())) {
        return;
    }
    // Equal elements outside the range stay: removing b from [b, b, a, b] with location 1 and
    // length 2 leaves [b, a, b].
    qv_safe_detail::removeEqual(array, *object, range.location, NSMaxRange(range));
}
template <QVArray Array>
void qv_safe_removeObjectIdenticalTo(Array& array, const std::optional<QVElement<Array>>& object) {
    qv_safe_removeObject(array, object);
}
template <QVArray Array>
void qv_safe_removeObjectIdenticalToInRange(Array& array, const std::optional<QVElement<Array>>& object, NSRange range) {
    qv_safe_removeObjectInRange(array, object, range);
}

template <QVArray Array>
void qv_safe_removeObjectsInRange(Array& array, NSRange range) {
    if (!qv_safe_detail::isArray(array) || range.length == 0 || !qv_safe_detail::fits(range, array.size())) return;
    // NSMaxRange is location plus length and is itself not erased: location 1 and length 2 remove
    // the indexes 1 and 2.
    array.erase(array.begin() + static_cast<std::ptrdiff_t>(range.location),
                array.begin() + static_cast<std::ptrdiff_t>(NSMaxRange(range)));
}
