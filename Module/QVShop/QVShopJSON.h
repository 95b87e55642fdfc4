// Internal to QVShop: reading values of server and page dictionaries and of
// the shops file with a type test, so a malformed value never raises.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

namespace qvshop {

inline const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A string, else "".
inline std::string text(const nlohmann::json& object, const char* key) {
    const auto* v = member(object, key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

// A string, or a number as its decimal text (what a mapper gives a string
// property from a JSON number), else "".
inline std::string textOrNumber(const nlohmann::json& object, const char* key) {
    const auto* v = member(object, key);
    if (!v) return {};
    if (v->is_string()) return v->get<std::string>();
    if (v->is_number_integer()) return std::to_string(v->get<int64_t>());
    if (v->is_number()) return v->dump();
    return {};
}

// A number, or the leading digits of a string; else 0.
inline int64_t integer(const nlohmann::json& object, const char* key) {
    const auto* v = member(object, key);
    if (!v) return 0;
    if (v->is_number_integer()) return v->get<int64_t>();
    if (v->is_number_float()) return static_cast<int64_t>(v->get<double>());
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_string()) return std::strtoll(v->get_ref<const std::string&>().c_str(), nullptr, 10);
    return 0;
}

inline double real(const nlohmann::json& object, const char* key) {
    const auto* v = member(object, key);
    if (!v) return 0;
    if (v->is_number()) return v->get<double>();
    if (v->is_string()) return std::strtod(v->get_ref<const std::string&>().c_str(), nullptr);
    return 0;
}

// A boolean, a number other than 0, or a string whose first character is
// one of "YyTt" or a digit 1-9 (the platform's reading of text).
inline bool boolean(const nlohmann::json& object, const char* key) {
    const auto* v = member(object, key);
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    if (v->is_string()) {
        const auto& s = v->get_ref<const std::string&>();
        size_t i = s.find_first_not_of(" \t\n");
        if (i == std::string::npos) return false;
        const char c = s[i];
        if (c == '+' || c == '-') ++i;
        i = s.find_first_not_of('0', i);
        if (i == std::string::npos) return false;
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (s[i] >= '1' && s[i] <= '9');
    }
    return false;
}

inline bool isValidString(const nlohmann::json* v) { return v && v->is_string() && !v->get_ref<const std::string&>().empty(); }

}  // namespace qvshop
