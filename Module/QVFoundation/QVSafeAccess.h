// The app modules' guarded collection and string calls. Each forwards to the
// plain operation when its guard holds; otherwise it does nothing and
// answers a neutral result. Nothing is reported and nothing throws.
//
// Arrays are std::vector<T> or JSON arrays; dictionaries are JSON objects or
// std::map / std::unordered_map with string keys; sets are std::set or
// std::unordered_set. An object argument is nil when it is std::nullopt or
// holds an empty pointer; a JSON null is the null object, not nil. String
// arguments may come from JSON: nil, the null object and any value that is
// not a string are refused. Text indexes and ranges count UTF-16 code units.
// A range fits when location <= count and location + length <= count.
//
// Equality is the element type's ==; identity is the same test (shared
// pointers compare by address, plain values have no identity of their own).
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
#include "Foundation/NSString.h"
#include "Foundation/NSUserDefaults.h"
#include "JQFoundation/SafeCollection.h"

// A string argument as the platform's methods receive one.
class QVStringArgument {
public:
    QVStringArgument(const std::string& value) : value_(value) {}
    QVStringArgument(const char* value) {
        if (value) value_ = value;
    }
    QVStringArgument(std::nullptr_t) {}
    QVStringArgument(std::nullopt_t) {}
    QVStringArgument(const std::optional<std::string>& value) : value_(value) {}
    QVStringArgument(const nlohmann::json& value) {
        if (value.is_string()) value_ = value.get<std::string>();
    }
    QVStringArgument(const nlohmann::json* value) {
        if (value && value->is_string()) value_ = value->get<std::string>();
    }
    // The text; nullptr when the argument is unusable.
    const std::string* get() const { return value_ ? &*value_ : nullptr; }

private:
    std::optional<std::string> value_;
};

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

// ------------------------------------------------------------------ NSArray

// The element at the index; nil when index >= count.
template <QVArray Array>
const QVElement<Array>* qv_safe_objectAtIndex(const Array& array, size_t index) {
    if (!qv_safe_detail::isArray(array) || index >= array.size()) return nullptr;
    return &array[index];
}
template <QVArray Array>
    requires(!std::is_lvalue_reference_v<Array>)
const QVElement<Array>* qv_safe_objectAtIndex(Array&& array, size_t index) = delete;

namespace qv_safe_detail {
template <class Array>
size_t indexIn(const Array& array, const QVElement<Array>& object, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        if (array[i] == object) return i;
    }
    return NSNotFound;
}
}  // namespace qv_safe_detail

// The index of the first equal element, NSNotFound when absent; 0 when refused.
template <QVArray Array>
size_t qv_safe_indexOfObject(const Array& array, const std::optional<QVElement<Array>>& object) {
    if (qv_safe_detail::isNilObject(object) || !qv_safe_detail::isArray(array)) return 0;
    return qv_safe_detail::indexIn(array, *object, 0, array.size());
}
template <QVArray Array>
size_t qv_safe_indexOfObjectInRange(const Array& array, const std::optional<QVElement<Array>>& object, NSRange range) {
    if (qv_safe_detail::isNilObject(object) || !qv_safe_detail::isArray(array) || range.length == 0 ||
        !qv_safe_detail::fits(range, array.size())) {
        return 0;
    }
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
    array.push_back(std::move(*object));
}

template <QVArray Array>
void qv_safe_insertObject(Array& array, std::optional<QVElement<Array>> object, size_t index) {
    if (qv_safe_detail::isNilObject(object) || !qv_safe_detail::isArray(array) || index > array.size()) return;
    array.insert(array.begin() + static_cast<std::ptrdiff_t>(index), std::move(*object));
}

template <QVArray Array>
void qv_safe_removeObjectAtIndex(Array& array, size_t index) {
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
    size_t i = from;
    while (i < to) {
        if (array[i] == object) {
            array.erase(array.begin() + static_cast<std::ptrdiff_t>(i));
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
    qv_safe_detail::removeEqual(array, *object, 0, array.size());
}
template <QVArray Array>
void qv_safe_removeObjectInRange(Array& array, const std::optional<QVElement<Array>>& object, NSRange range) {
    if (qv_safe_detail::isNilObject(object) || !qv_safe_detail::isArray(array) || range.length == 0 ||
        !qv_safe_detail::fits(range, array.size())) {
        return;
    }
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
    array.erase(array.begin() + static_cast<std::ptrdiff_t>(range.location),
                array.begin() + static_cast<std::ptrdiff_t>(NSMaxRange(range)));
}

// ------------------------------------------------------------------ NSDictionary

namespace qv_safe_detail {
template <class Dictionary>
struct ValueOf {
    using type = typename Dictionary::mapped_type;
};
template <>
struct ValueOf<nlohmann::json> {
    using type = nlohmann::json;
};
}  // namespace qv_safe_detail

template <QVDictionary Dictionary>
using QVValue = typename qv_safe_detail::ValueOf<std::remove_cvref_t<Dictionary>>::type;

// The value for the key; nil for a nil key or a missing one.
template <QVDictionary Dictionary>
const QVValue<Dictionary>* qv_safe_objectForKey(const Dictionary& dictionary, const std::optional<std::string>& key) {
    if (!key || !qv_safe_detail::isDictionary(dictionary)) return nullptr;
    auto it = dictionary.find(*key);
    if (it == dictionary.end()) return nullptr;
    if constexpr (std::is_same_v<Dictionary, nlohmann::json>) return &*it;
    else return &it->second;
}
template <QVDictionary Dictionary>
    requires(!std::is_lvalue_reference_v<Dictionary>)
const QVValue<Dictionary>* qv_safe_objectForKey(Dictionary&& dictionary, const std::optional<std::string>& key) = delete;

// The keys whose value equals the object; nil for a nil object.
template <QVDictionary Dictionary>
std::optional<std::vector<std::string>> qv_safe_allKeysForObject(const Dictionary& dictionary,
                                                                 const std::optional<QVValue<Dictionary>>& object) {
    if (qv_safe_detail::isNilObject(object)) return std::nullopt;
    std::vector<std::string> keys;
    if (!qv_safe_detail::isDictionary(dictionary)) return keys;
    if constexpr (std::is_same_v<Dictionary, nlohmann::json>) {
        for (const auto& [name, value] : dictionary.items()) {
            if (value == *object) keys.push_back(name);
        }
    } else {
        for (const auto& [name, value] : dictionary) {
            if (value == *object) keys.push_back(name);
        }
    }
    return keys;
}

template <QVDictionary Dictionary>
bool qv_safe_containKey(const Dictionary& dictionary, const std::optional<std::string>& key) {
    return key && qv_safe_detail::isDictionary(dictionary) && dictionary.find(*key) != dictionary.end();
}

// ------------------------------------------------------------------ NSMutableDictionary

template <QVDictionary Dictionary>
void qv_safe_setObject(Dictionary& dictionary, std::optional<QVValue<Dictionary>> object,
                       const std::optional<std::string>& key) {
    if (qv_safe_detail::isNilObject(object) || !key || !qv_safe_detail::isDictionary(dictionary)) return;
    dictionary[*key] = std::move(*object);
}

template <QVDictionary Dictionary>
void qv_safe_removeObjectForKey(Dictionary& dictionary, const std::optional<std::string>& key) {
    if (!key || !qv_safe_detail::isDictionary(dictionary)) return;
    dictionary.erase(*key);
}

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

// ------------------------------------------------------------------ NSString

// The UTF-16 unit at the index; 0 when index >= length.
char16_t qv_safe_characterAtIndex(const std::string& text, size_t index);
// Both refuse index == length (nil), unlike the plain calls.
std::optional<std::string> qv_safe_substringFromIndex(const std::string& text, size_t index);
std::optional<std::string> qv_safe_substringToIndex(const std::string& text, size_t index);
std::optional<std::string> qv_safe_substringWithRange(const std::string& text, NSRange range);
bool qv_safe_hasPrefix(const std::string& text, const QVStringArgument& prefix);
bool qv_safe_hasSuffix(const std::string& text, const QVStringArgument& suffix);
// {NSNotFound, 0} when absent; {0, 0} when refused.
NSRange qv_safe_rangeOfString(const std::string& text, const QVStringArgument& other);
// The text itself when refused.
std::string qv_safe_stringByAppendingString(const std::string& text, const QVStringArgument& other);

// ------------------------------------------------------------------ NSMutableString

void qv_safe_replaceCharactersInRange(std::string& text, NSRange range, const QVStringArgument& replacement);
void qv_safe_insertString(std::string& text, const QVStringArgument& inserted, size_t index);
// An empty range that fits is passed on (and changes nothing).
void qv_safe_deleteCharactersInRange(std::string& text, NSRange range);
void qv_safe_appendString(std::string& text, const QVStringArgument& appended);
void qv_safe_setString(std::string& text, const QVStringArgument& replacement);

// ------------------------------------------------------------------ NSUserDefaults

// The stored value (null when absent); null when the key is not a string.
nlohmann::json qv_safe_objectForKey(const NSUserDefaults& defaults, const QVStringArgument& key);
void qv_safe_setObject(NSUserDefaults& defaults, const std::optional<nlohmann::json>& object,
                       const QVStringArgument& key);
void qv_safe_removeObjectForKey(NSUserDefaults& defaults, const QVStringArgument& key);
