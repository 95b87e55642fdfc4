// Guarded dictionary calls: each forwards to the plain operation when its
// guard holds; otherwise it does nothing and answers a neutral result.
// Dictionaries are JSON objects or std::map / std::unordered_map with string
// keys.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "QVFoundation/QVSafeAccessDetail.h"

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
