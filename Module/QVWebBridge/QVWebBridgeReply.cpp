#include "QVWebBridge/QVWebBridgeReply.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

nlohmann::json QVBridgeReply(int64_t code, const std::optional<std::string>& message) {
    nlohmann::json reply = {{"qv_code", code}};
    if (message) reply["qv_msg"] = *message;
    return reply;
}

void QVBridgeAnswer(const JQNativeBridgeHandlerResponse& callback, const nlohmann::json& value) {
    if (callback) callback(value, nullptr);
}

namespace {

const nlohmann::json* member(const nlohmann::json& data, const char* key) {
    if (!data.is_object()) return nullptr;
    auto it = data.find(key);
    return it == data.end() ? nullptr : &*it;
}

int64_t leadingInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        int digit = text[i] - '0';
        // Saturates as the platform does instead of overflowing.
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) {
            return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

}  // namespace

std::optional<int64_t> QVBridgeInteger(const nlohmann::json& data, const char* key) {
    const nlohmann::json* value = member(data, key);
    if (!value) return std::nullopt;
    if (value->is_string()) return leadingInteger(value->get<std::string>());
    if (value->is_number_integer()) return value->get<int64_t>();
    if (value->is_number_float()) {
        double d = value->get<double>();
        if (!(d == d)) return 0;
        if (d >= 9.2e18) return std::numeric_limits<int64_t>::max();
        if (d <= -9.2e18) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(d);
    }
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    return std::nullopt;
}

std::optional<double> QVBridgeDouble(const nlohmann::json& data, const char* key) {
    const nlohmann::json* value = member(data, key);
    if (!value) return std::nullopt;
    if (value->is_string()) {
        const std::string text = value->get<std::string>();
        char* end = nullptr;
        double d = std::strtod(text.c_str(), &end);
        // Text such as "inf" or "nan" would poison every distance after it.
        return end == text.c_str() || !std::isfinite(d) ? 0.0 : d;
    }
    if (value->is_number()) return value->get<double>();
    if (value->is_boolean()) return value->get<bool>() ? 1.0 : 0.0;
    return std::nullopt;
}

std::optional<std::string> QVBridgeText(const nlohmann::json& data, const char* key) {
    const nlohmann::json* value = member(data, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}
