// Reading model fields out of server dictionaries the way the app's model
// mapper does: a field of the wrong JSON type reads as unset (or, for
// numbers, converts where the mapper would), and nothing raises. The cart,
// the recommendation feed and the invoice models share it.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace qvfields {

inline const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// A string (a number as its decimal text, as the mapper gives a string
// property); nullopt for anything else.
inline std::optional<std::string> optText(const nlohmann::json& object, const char* key) {
    const auto* v = member(object, key);
    if (!v) return std::nullopt;
    if (v->is_string()) return v->get<std::string>();
    if (v->is_number_integer()) return v->dump();
    if (v->is_number_float()) return v->dump();
    return std::nullopt;
}
inline std::string text(const nlohmann::json& object, const char* key) { return optText(object, key).value_or(""); }

// A double taken to a 64-bit integer, saturating instead of overflowing.
inline int64_t clampedInteger(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (value <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Leading decimal digits of a text (with an optional sign) as a 64-bit
// integer, saturating: "99999999999999999999" reads as INT64_MAX, never as
// a wrapped negative number.
inline int64_t integerOfText(const std::string& text) {
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int64_t>(value);  // strtoll saturates and sets ERANGE
}

// A number, a boolean (0/1) or a numeric string; 0 for anything else.
inline int64_t integer(const nlohmann::json& object, const char* key) {
    const auto* v = member(object, key);
    if (!v) return 0;
    if (v->is_number_integer()) {
        if (v->is_number_unsigned()) {
            const auto u = v->get<uint64_t>();
            return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                                  : static_cast<int64_t>(u);
        }
        return v->get<int64_t>();
    }
    if (v->is_number_float()) return clampedInteger(v->get<double>());
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_string()) return integerOfText(v->get_ref<const std::string&>());
    return 0;
}

// A boolean, a number other than 0, or a string the platform reads as true
// (first character one of "YyTt" or a digit 1-9).
inline bool boolean(const nlohmann::json& object, const char* key) {
    const auto* v = member(object, key);
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    if (v->is_string()) {
        const auto& s = v->get_ref<const std::string&>();
        return !s.empty() && (s[0] == 'Y' || s[0] == 'y' || s[0] == 'T' || s[0] == 't' || (s[0] >= '1' && s[0] <= '9'));
    }
    return false;
}

// The array under the key, or nullptr when the value is not an array.
inline const nlohmann::json* array(const nlohmann::json& object, const char* key) {
    const auto* v = member(object, key);
    return v && v->is_array() ? v : nullptr;
}

}  // namespace qvfields
