// Internal to QVReservation: the nested lists and objects of server JSON as
// references, so a model maps its children with a plain loop, and the writer
// of optional texts. A value of another kind reads as empty. Scalar fields
// are read with JQFoundation's jqfield.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace qvreservation {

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
