// Internal to the order screens' models: reading server fields with a type
// test. A text counts only when it is a string; a number is a JSON number or
// the value of a numeric string, clamped to the 64-bit range; anything else
// reads as empty or 0 and never raises.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace qvorder {

inline const nlohmann::json* field(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

inline std::string text(const nlohmann::json& object, const char* key) {
    const auto* v = field(object, key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

inline std::optional<double> number(const nlohmann::json* v) {
    if (!v) return std::nullopt;
    if (v->is_number()) return v->get<double>();
    if (v->is_string()) {
        try {
            size_t used = 0;
            const std::string s = v->get<std::string>();
            const double d = std::stod(s, &used);
            if (used == 0) return std::nullopt;
            return d;
        } catch (...) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// A whole number within the 64-bit range (fractions cut toward zero).
inline int64_t clampToInt64(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9.2e18) return std::numeric_limits<int64_t>::max() / 2;
    if (d <= -9.2e18) return std::numeric_limits<int64_t>::min() / 2;
    return static_cast<int64_t>(d);
}

inline std::optional<int64_t> integerIfAny(const nlohmann::json& object, const char* key) {
    const auto* v = field(object, key);
    if (v && v->is_number_integer()) return v->get<int64_t>();
    if (auto d = number(v)) return clampToInt64(*d);
    return std::nullopt;
}

inline int64_t integer(const nlohmann::json& object, const char* key) { return integerIfAny(object, key).value_or(0); }

inline double real(const nlohmann::json& object, const char* key) {
    auto d = number(field(object, key));
    return d && std::isfinite(*d) ? *d : 0;
}

inline bool boolean(const nlohmann::json& object, const char* key) {
    const auto* v = field(object, key);
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    if (v->is_string()) {
        const std::string t = v->get<std::string>();
        return t == "1" || t == "true" || t == "YES" || t == "yes";
    }
    return false;
}

}  // namespace qvorder
