// Internal to QVReservation: lenient readers of server JSON. A value of
// another kind reads as absent, so a document with a wrong field still maps.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace qvreservation {

inline std::optional<std::string> str(const nlohmann::json& o, const char* key) {
    if (!o.is_object()) return std::nullopt;
    auto it = o.find(key);
    if (it == o.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    // Ids sometimes arrive as numbers; they are texts to the app.
    if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
    return std::nullopt;
}

inline int64_t int64(const nlohmann::json& o, const char* key) {
    if (!o.is_object()) return 0;
    auto it = o.find(key);
    if (it == o.end()) return 0;
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_number_float()) {
        const double d = it->get<double>();
        return std::isfinite(d) ? static_cast<int64_t>(d) : 0;
    }
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    if (it->is_string()) {
        try {
            size_t used = 0;
            const std::string s = it->get<std::string>();
            const long long v = std::stoll(s, &used);
            return used ? v : 0;
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

inline double number(const nlohmann::json& o, const char* key) {
    if (!o.is_object()) return 0;
    auto it = o.find(key);
    if (it == o.end()) return 0;
    if (it->is_number()) {
        const double d = it->get<double>();
        return std::isfinite(d) ? d : 0;
    }
    if (it->is_string()) {
        try {
            return std::stod(it->get<std::string>());
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

inline bool boolean(const nlohmann::json& o, const char* key) { return int64(o, key) != 0; }

inline const nlohmann::json& array(const nlohmann::json& o, const char* key) {
    static const nlohmann::json empty = nlohmann::json::array();
    if (!o.is_object()) return empty;
    auto it = o.find(key);
    return (it != o.end() && it->is_array()) ? *it : empty;
}

inline const nlohmann::json& object(const nlohmann::json& o, const char* key) {
    static const nlohmann::json null;
    if (!o.is_object()) return null;
    auto it = o.find(key);
    return (it != o.end() && it->is_object()) ? *it : null;
}

inline void put(nlohmann::json& o, const char* key, const std::optional<std::string>& v) {
    if (v) o[key] = *v;
}

}  // namespace qvreservation
