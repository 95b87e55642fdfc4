/*
 * Builds the handlers' replies and reads page parameters as optionals, so that a handler can tell
 * a missing value from a zero and choose its own default or error.
 */
#include "QVWebBridge/QVWebBridgeReply.h"

#include "JQFoundation/JQJSONField.h"
#include "JQFoundation/NSObject+JQTypedValue.h"

nlohmann::json QVBridgeReply(int64_t code, const std::optional<std::string>& message) {
    nlohmann::json reply = {{"qv_code", code}};
    // Without a message the key is absent altogether, whereas an empty message still sends qv_msg
    // as "".
    if (message) reply["qv_msg"] = *message;
    return reply;
}

void QVBridgeAnswer(const JQNativeBridgeHandlerResponse& callback, const nlohmann::json& value) {
    if (callback) callback(value, nullptr);
}

std::optional<int64_t> QVBridgeInteger(const nlohmann::json& data, const char* key) {
    const nlohmann::json* value = jqfield::member(data, key);
    // A text without digits is still a value the page sent: it reads 0.
    if (value && value->is_string()) return jqfield::integerOfText(value->get_ref<const std::string&>());
    return jqfield::integerIfAny(data, key);
}

std::optional<double> QVBridgeDouble(const nlohmann::json& data, const char* key) {
    const nlohmann::json* value = jqfield::member(data, key);
    if (!value) return std::nullopt;
    // Booleans are settled before the numeric reading: true gives 1.0 and false 0.0. Null, arrays
    // and objects fall through to missing.
    if (value->is_boolean()) return value->get<bool>() ? 1.0 : 0.0;
    // Text such as "inf" or "nan" reads 0: it would poison every distance after it.
    if (value->is_number() || value->is_string()) return jqfield::real(data, key);
    return std::nullopt;
}

std::optional<std::string> QVBridgeText(const nlohmann::json& data, const char* key) {
    const nlohmann::json* value = jq_stringValue(jqfield::member(data, key));
    if (!value) return std::nullopt;
    return value->get<std::string>();
}
