// Safe collection operations: a wrong index, a nil object or an unusable key
// never brings the app down. A refused operation leaves the collection as it
// was and hands a report in the style of the platform's crash report
// (reason and call stack) to the foundation log hook (JQFAdditionalLogger,
// level 1, prefix "JQF"); nothing is thrown.
//
// Arrays are std::vector<T> or JSON arrays; dictionaries are JSON objects or
// std::map<std::string, V>. "Nil" is an empty pointer or optional for element
// types that can be empty (see jq_isNil) and nullptr / std::nullopt for JSON
// values; a JSON null is the null object, not nil. A JSON receiver of another
// kind (null, a number, ...) is left alone and answers nil, as a message to
// nil would. C++ containers carry mutability in their constness, so the
// mutable and immutable builders are one function each.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

// ------------------------------------------------------------------ nil

namespace jq_safe_detail {
template <class T>
struct NilTraits {
    static bool isNil(const T&) { return false; }
};
template <class T>
struct NilTraits<std::shared_ptr<T>> {
    static bool isNil(const std::shared_ptr<T>& v) { return !v; }
};
template <class T>
struct NilTraits<T*> {
    static bool isNil(T* v) { return v == nullptr; }
};
template <class T>
struct NilTraits<std::optional<T>> {
    static bool isNil(const std::optional<T>& v) { return !v.has_value(); }
};
template <class R, class... A>
struct NilTraits<std::function<R(A...)>> {
    static bool isNil(const std::function<R(A...)>& v) { return !v; }
};

// Builds the misuse report for the reason and hands it to the log hook.
void reportMisuse(const std::string& reason);
// The report text itself (three lines: header, reason, call stack).
std::string misuseReport(const std::string& reason, const std::string& callStack);
// The calling thread's stack symbols in the printed form of an array.
std::string callStackSymbols();

void reportIndexBeyondBound(const char* operation, uint64_t index, uint64_t count);
}  // namespace jq_safe_detail

// True for an empty shared pointer, raw pointer, optional or function.
template <class T>
bool jq_isNil(const T& value) {
    return jq_safe_detail::NilTraits<T>::isNil(value);
}

// ------------------------------------------------------------------ NSArray

// The element at the index, or nil (reported) when index >= count.
template <class T>
const T* at(const std::vector<T>& array, uint64_t index) {
    if (index < array.size()) return &array[index];
    jq_safe_detail::reportIndexBeyondBound("NSArray objectAtIndex", index, array.size());
    return nullptr;
}
template <class T>
T* at(std::vector<T>& array, uint64_t index) {
    return const_cast<T*>(at(static_cast<const std::vector<T>&>(array), index));
}
const nlohmann::json* at(const nlohmann::json& array, uint64_t index);
nlohmann::json* at(nlohmann::json& array, uint64_t index);
const nlohmann::json* at(const nlohmann::json* array, uint64_t index);
const nlohmann::json* at(nlohmann::json&& array, uint64_t index) = delete;

// Appends the object unless it is nil.
template <class T>
void add(std::vector<T>& array, std::type_identity_t<T> object) {
    if (jq_isNil(object)) {
        jq_safe_detail::reportMisuse("NSMutableArray added a nil object!");
        return;
    }
    array.push_back(std::move(object));
}
void add(nlohmann::json& array, const nlohmann::json* object);
void add(nlohmann::json& array, nlohmann::json object);
void add(nlohmann::json& array, std::nullptr_t);

// Inserts the object at the index (index == count appends). A nil object is
// refused first, then an index beyond the count.
template <class T>
void insert(std::vector<T>& array, std::type_identity_t<T> object, uint64_t index) {
    if (jq_isNil(object)) {
        jq_safe_detail::reportMisuse("NSMutableArray inserted a nil object!");
        return;
    }
    if (index > array.size()) {
        jq_safe_detail::reportIndexBeyondBound("NSArray insertObject:atIndex:", index, array.size());
        return;
    }
    array.insert(array.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
}
void insert(nlohmann::json& array, const nlohmann::json* object, uint64_t index);
void insert(nlohmann::json& array, nlohmann::json object, uint64_t index);
void insert(nlohmann::json& array, std::nullptr_t, uint64_t index);

// Removes the element at the index when index < count.
template <class T>
void removeAt(std::vector<T>& array, uint64_t index) {
    if (index >= array.size()) {
        jq_safe_detail::reportIndexBeyondBound("NSArray removeObjectAtIndex", index, array.size());
        return;
    }
    array.erase(array.begin() + static_cast<std::ptrdiff_t>(index));
}
void removeAt(nlohmann::json& array, uint64_t index);

// The first n elements: the whole array when n == count, nil (not reported)
// when n > count.
template <class T>
std::optional<std::vector<T>> subArrayToIndex(const std::vector<T>& array, uint64_t n) {
    if (n > array.size()) return std::nullopt;
    if (n == array.size()) return array;
    std::vector<T> result;
    result.reserve(n);
    for (uint64_t i = 0; i < n; ++i) {
        if (const T* element = at(array, i)) add(result, *element);
    }
    return result;
}
std::optional<nlohmann::json> subArrayToIndex(const nlohmann::json& array, uint64_t n);

// An array of the objects before the first nil one.
template <class T>
std::vector<T> NSArray_create(std::initializer_list<T> objects) {
    std::vector<T> result;
    for (const T& object : objects) {
        if (jq_isNil(object)) break;
        add(result, object);
    }
    return result;
}
nlohmann::json NSArray_create(std::initializer_list<std::optional<nlohmann::json>> objects);

// ------------------------------------------------------------------ NSDictionary

// Stores the value under the key; a nil value removes the key (not
// reported); a nil key is refused: "key (null) is invalid!".
void key(nlohmann::json& dictionary, const std::optional<std::string>& key, std::optional<nlohmann::json> value);

template <class V>
void key(std::map<std::string, V>& dictionary, const std::optional<std::string>& key,
         std::optional<std::type_identity_t<V>> value) {
    if (!key) {
        jq_safe_detail::reportMisuse("NSMutableDictionary setObject:forKey:, key (null) is invalid!");
        return;
    }
    if (!value || jq_isNil(*value)) {
        dictionary.erase(*key);
        return;
    }
    dictionary.insert_or_assign(*key, std::move(*value));
}

// Keys at odd positions (first, third, ...), each followed by its value,
// stored with key:value: until the first nil; a key whose value would be nil
// is dropped with the rest. A key that is not a string cannot key a JSON
// object and is refused as an invalid key, with its description.
nlohmann::json NSDictionary_kv(std::initializer_list<std::optional<nlohmann::json>> keysAndValues);
