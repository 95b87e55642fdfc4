// What the guarded collection calls share: which types count as arrays,
// dictionaries and sets, and the guards themselves. An object argument is
// nil when it is std::nullopt or holds an empty pointer; a JSON null is the
// null object, not nil. A range fits when location <= count and
// location + length <= count.
#pragma once

#include <concepts>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "Graphics/NSRange.h"
#include "JQFoundation/SafeCollection.h"

namespace qv_safe_detail {
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class V, class C, class A>
struct IsStringMap<std::map<std::string, V, C, A>> : std::true_type {};
template <class V, class H, class E, class A>
struct IsStringMap<std::unordered_map<std::string, V, H, E, A>> : std::true_type {};
template <class T>
struct IsSet : std::false_type {};
template <class T, class C, class A>
struct IsSet<std::set<T, C, A>> : std::true_type {};
template <class T, class H, class E, class A>
struct IsSet<std::unordered_set<T, H, E, A>> : std::true_type {};

template <class T>
bool isArray(const T& array) {
    if constexpr (std::is_same_v<T, nlohmann::json>) return array.is_array();
    else return true;
}
template <class T>
bool isDictionary(const T& dictionary) {
    if constexpr (std::is_same_v<T, nlohmann::json>) return dictionary.is_object();
    else return true;
}
template <class T>
bool isNilObject(const std::optional<T>& object) {
    return !object || jq_isNil(*object);
}
inline bool fits(NSRange range, size_t count) { return range.location <= count && range.length <= count - range.location; }
}  // namespace qv_safe_detail

template <class T>
concept QVArray = qv_safe_detail::IsVector<std::remove_cvref_t<T>>::value || std::same_as<std::remove_cvref_t<T>, nlohmann::json>;
template <class T>
concept QVDictionary =
    qv_safe_detail::IsStringMap<std::remove_cvref_t<T>>::value || std::same_as<std::remove_cvref_t<T>, nlohmann::json>;
template <class T>
concept QVSet = qv_safe_detail::IsSet<std::remove_cvref_t<T>>::value;

template <class Array>
using QVElement = typename std::remove_cvref_t<Array>::value_type;
